// Sonavert's program entry. The main window is not part of this build yet: the program shows what the
// engine in this build can do and exits when the window closes.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
    QApplication::setApplicationName(QStringLiteral("Sonavert"));

    QLabel window(QStringLiteral("Sonavert %1\n\nThe conversion engine and batch runner are built; "
                                 "the main window comes next.")
                      .arg(QStringLiteral(PROJECT_VERSION)));
    window.setTextFormat(Qt::PlainText);
    window.setMargin(24);
    window.setWindowTitle(QStringLiteral("Sonavert"));
    window.show();
    return app.exec();
}
