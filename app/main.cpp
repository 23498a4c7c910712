// Sonavert's program entry: the settings, the engine's process-wide objects and their start-up
// messages, then the main window.
#include "engine_owner.h"
#include "main_toolbar.h"
#include "main_window.h"
#include "settings_store.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
    QApplication::setApplicationName(QStringLiteral("Sonavert"));
    QApplication::setWindowIcon(ApplicationIcon());

    ConverterSettings settings = InitialiseSettings(
        [](const QString& text) { QMessageBox::critical(nullptr, QStringLiteral("Sonavert"), text); });

    EngineOwner engine;
    if (!CheckEngineStartup(engine))
        return 1;
    if (IsKoreanLocale(QLocale::system()))
        engine.buffers.release();

    CKESTODlg window(engine, settings);
    window.showWithStoredPlacement();
    return app.exec();
}
