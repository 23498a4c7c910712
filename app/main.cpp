// Sonavert's program entry: the settings, the engine's process-wide objects and their start-up
// messages, then the main window.
#include "app/command_line_files.h"
#include "app/engine_owner.h"
#include "app/main_toolbar.h"
#include "app/main_window.h"
#include "batch/program_end.h"
#include "controls/text/message_box.h"
#include "platform/single_instance/single_instance.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
    QApplication::setApplicationName(QStringLiteral("Sonavert"));
    // Desktops match the window to its menu entry, and so to the entry's name and icon, by this name.
    QApplication::setDesktopFileName(QStringLiteral("sonavert"));
    QApplication::setWindowIcon(ApplicationIcon());

    // A second start hands its files to the running copy, brings it to the front and ends without
    // showing anything.
    // The bytes too: a name that is not valid UTF-8 decodes with U+FFFD, and that text names no file.
    QList<QByteArray> nativeArguments;
    for (int index = 1; index < argc; ++index)
        nativeArguments.append(QByteArray(argv[index]));
    const QStringList arguments = QApplication::arguments().mid(1);
    if (nativeArguments.size() != arguments.size())
        nativeArguments.clear();
    const QStringList files = FilesFromArguments(arguments, QDir::currentPath(), nativeArguments);
    SingleInstance instance;
    switch (instance.claim(files)) {
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::Unavailable:
        // Another user's or a broken runtime folder must not keep Sonavert from starting.
        std::fprintf(stderr, "sonavert: single-instance hand-over is off: %s\n",
                     qUtf8Printable(instance.unavailableReason()));
        break;
    case SingleInstance::Claim::First:
        break;
    }

    ConverterSettings settings = InitialiseSettings(
        [](const QString& text) { ShowMessageBox(nullptr, {.icon = QMessageBox::Critical, .text = text}); });

    EngineOwner engine;
    if (!CheckEngineStartup(engine))
        return 1;
    if (IsKoreanLocale(QLocale::system()))
        engine.buffers.release();

    CKESTODlg window(engine, settings);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&window](const QStringList& paths) {
                         window.bringToFront();
                         window.openFiles(paths);
                     });
    window.showWithStoredPlacement(files);
    QApplication::exec();
    // The window goes before the engine's objects it used, unless a stage left behind by a batch still
    // runs: then nothing is destroyed under it, and the program ends at once. What a stuck conversion
    // leaves on disk is named on standard error and, since that is not where a desktop user looks, in
    // a box, the last thing the program shows.
    return EndProgram(window.exitCode(), [](const QStringList& lines) {
        for (const QString& line : lines)
            std::fprintf(stderr, "sonavert: %s\n", qUtf8Printable(line));
        ShowMessageBox(nullptr, {.icon = QMessageBox::Warning, .text = lines.join(u'\n')});
    });
}
