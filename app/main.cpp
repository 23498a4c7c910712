// Sonavert's program entry. It creates the engine's process-wide objects as the main window will; the
// main window itself is not part of this build yet, so a small window says so.
#include "engine_owner.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
    QApplication::setApplicationName(QStringLiteral("Sonavert"));

    EngineOwner engine;
    if (!CheckEngineStartup(engine))
        return 1;

    QLabel window(QStringLiteral("Sonavert %1\n\nThe conversion engine and batch runner are built; "
                                 "the main window comes next.")
                      .arg(QStringLiteral(PROJECT_VERSION)));
    window.setTextFormat(Qt::PlainText);
    window.setMargin(24);
    window.setWindowTitle(QStringLiteral("Sonavert"));
    window.show();
    return app.exec();
}
