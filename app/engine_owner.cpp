#include "app/engine_owner.h"

#include "controls/text/message_box.h"
#include "engine/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

bool CheckEngineStartup(EngineOwner& engine, QWidget* parent) {
    if (!engine.mpg123.isReady()) {
        ShowMessageBox(parent,
                       {.icon = QMessageBox::Critical,
                        .title = QStringLiteral("Fatal Error"),
                        .text = QStringLiteral("Trouble with mpg123: %1").arg(engine.mpg123.startError())});
    }
    // One box per instance that could not be created, then one that ends the program.
    for (qsizetype i = 0; i < engine.wma.creationErrors().size(); ++i) {
        ShowMessageBox(parent,
                       {.icon = QMessageBox::Critical,
                        .title = QStringLiteral("Error !"),
                        .text = QStringLiteral(
                            "Error on CreateInstance ActiveX WMAFile2!\nRun \"mendkit\" to fix it.")});
    }
    if (!engine.wma.isReady()) {
        ShowMessageBox(parent, {.icon = QMessageBox::Critical,
                                .text = QStringLiteral(
                                    "Error on Initializing ActiveX Controls!\nRun \"mendkit\" to fix it.")});
        return false;
    }

    const QString profiles = ProgramFolder() + QStringLiteral("/Sonavert.prx");
    if (QFileInfo(profiles).isFile())
        engine.wma.setProfileFile(profiles);
    else
        ShowMessageBox(parent, {.icon = QMessageBox::Critical,
                                .text = QStringLiteral("Warning: WMA profile file %1 not found!")
                                            .arg(QDir::toNativeSeparators(profiles))});
    return true;
}

bool IsKoreanLocale(const QLocale& locale) {
    return locale.language() == QLocale::Korean && locale.territory() == QLocale::SouthKorea;
}
