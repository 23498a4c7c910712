#include "app/engine_owner.h"

#include "engine/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>

bool CheckEngineStartup(EngineOwner& engine, QWidget* parent) {
    if (!engine.mpg123.isReady()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Fatal Error"),
                        QStringLiteral("Trouble with mpg123: %1").arg(engine.mpg123.startError()),
                        QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    // One box per instance that could not be created, then one that ends the program.
    for (qsizetype i = 0; i < engine.wma.creationErrors().size(); ++i) {
        QMessageBox::critical(
            parent, QStringLiteral("Error !"),
            QStringLiteral("Error on CreateInstance ActiveX WMAFile2!\nRun \"mendkit\" to fix it."));
    }
    if (!engine.wma.isReady()) {
        QMessageBox::critical(
            parent, QStringLiteral("Sonavert"),
            QStringLiteral("Error on Initializing ActiveX Controls!\nRun \"mendkit\" to fix it."));
        return false;
    }

    const QString profiles = ProgramFolder() + QStringLiteral("/Sonavert.prx");
    if (QFileInfo(profiles).isFile())
        engine.wma.setProfileFile(profiles);
    else
        QMessageBox::critical(parent, QStringLiteral("Sonavert"),
                              QStringLiteral("Warning: WMA profile file %1 not found!")
                                  .arg(QDir::toNativeSeparators(profiles)));
    return true;
}

bool IsKoreanLocale(const QLocale& locale) {
    return locale.language() == QLocale::Korean && locale.territory() == QLocale::SouthKorea;
}
