// Converting from the window against converting from the terminal: a batch of long WAV files to MP3
// (128 kbit/s CBR) started with Convert in the main window and run in the progress window, against
// `sonavert-cli` with the same settings and number of jobs. Also the share of a core that the window's
// thread spends on the batch's reports (progress, log, titles), from that thread's CPU time.
//
//   bench_window_convert [files] [seconds] [jobs]   8 files of 60 s by default; jobs 0 = one per core
//
// Runs on the offscreen platform unless another is chosen. The best of three runs of each side, taking
// turns. Targets: at most 1.05 times the command line; the window's thread at most 2 % of a core.
#include "app/conversion_commands.h"
#include "app/engine_owner.h"
#include "app/loading_triggers.h"
#include "app/main_commands.h"
#include "app/main_window.h"
#include "batch/view/conversion_progress_window.h"
#include "bench/bench_support.h"
#include "engine/program_folder.h"
#include "filelist/view/file_list_view.h"
#include "filelist/view/file_loader.h"
#include "platform/component_registry/component_registry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kRepeats = 3;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct WindowRun {
    bool ok = false;
    double seconds = 0;
    double guiCpuSeconds = 0; // the whole run, the window's creation and first painting included
    // From the second task's title to the end: the reports alone, after the window's first layout and
    // painting.
    double updateSeconds = 0;
    double updateCpuSeconds = 0;
};

// Convert in the main window, from the command to the end of the batch; Finish is pressed afterwards.
WindowRun ConvertInWindow(CKESTODlg& window) {
    WindowRun run;
    QElapsedTimer clock;
    double cpuStart = 0;
    double updatesStart = 0;
    double updatesCpuStart = 0;
    const auto created = QObject::connect(
        &window.conversions(), &ConversionCommands::progressWindowCreated, [&](CConvProg* progress) {
            QObject::connect(progress, &QWidget::windowTitleChanged, progress, [&](const QString& title) {
                if (updatesStart == 0 && title.startsWith(QStringLiteral("Converting 2/"))) {
                    updatesStart = double(clock.nsecsElapsed()) / 1e9;
                    updatesCpuStart = ThreadCpuSeconds();
                }
            });
            QObject::connect(progress, &CConvProg::batchEnded, progress, [&, progress](bool completed) {
                run.seconds = double(clock.nsecsElapsed()) / 1e9;
                run.guiCpuSeconds = ThreadCpuSeconds() - cpuStart;
                run.updateSeconds = run.seconds - updatesStart;
                run.updateCpuSeconds = ThreadCpuSeconds() - updatesCpuStart;
                run.ok = completed;
                QTimer::singleShot(0, progress, [progress] {
                    for (QPushButton* button : progress->findChildren<QPushButton*>())
                        if (button->text() == QStringLiteral("Finish"))
                            button->click();
                });
            });
        });
    clock.start();
    cpuStart = ThreadCpuSeconds();
    window.commands().action(ID_CONVERT)->trigger();
    QObject::disconnect(created);
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
    QApplication::setApplicationName(QStringLiteral("Sonavert"));
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 8;
    const int seconds = args.size() > 2 ? args[2].toInt() : 60;
    const int jobsSetting = args.size() > 3 ? args[3].toInt() : 0;
    if (count < 1 || seconds < 60 || seconds % 60 != 0) {
        std::fprintf(stderr, "usage: bench_window_convert [files] [seconds, a multiple of 60] [jobs]\n");
        return 2;
    }

    const QString source = dir.filePath(QStringLiteral("source.wav"));
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    QStringList files;
    if (!WriteToneWav(source, seconds / 60, 44100)) {
        std::fprintf(stderr, "cannot write the source\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        files << dir.filePath(QStringLiteral("in/%1.wav").arg(i));
        if (!QFile::copy(source, files.last())) {
            std::fprintf(stderr, "cannot copy the source\n");
            return 1;
        }
    }

    QString error;
    if (!ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll"), &error)) {
        std::fprintf(stderr, "cannot register the WMA component: %s\n", qPrintable(error));
        return 1;
    }
    InitialiseSettings([](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    EngineOwner engine;
    if (!CheckEngineStartup(engine))
        return 1;
    const QString windowOut = dir.filePath(QStringLiteral("window"));
    const QString cliOut = dir.filePath(QStringLiteral("cli"));
    ConverterSettings settings = DefaultSettings(); // MP3, 128 kbit/s CBR, automatic rate and channels
    settings.sameAsSource = false;
    settings.OutputFolder = windowOut + u'/';
    settings.jobs = jobsSetting;
    CKESTODlg window(engine, settings);
    window.openFiles(files);
    if (!QTest::qWaitFor(
            [&] { return window.fileList().rowCount() == count && !window.loading().loader().isLoading(); },
            60000)) {
        std::fprintf(stderr, "the files did not load\n");
        return 1;
    }

    const QString cli = app.applicationDirPath() + QStringLiteral("/sonavert-cli");
    const QStringList cliArguments = QStringList{QStringLiteral("--quiet"),
                                                 QStringLiteral("--jobs"),
                                                 QString::number(JobsFor(jobsSetting)),
                                                 QStringLiteral("--out"),
                                                 cliOut,
                                                 QStringLiteral("--format"),
                                                 QStringLiteral("mp3"),
                                                 QStringLiteral("--bitrate"),
                                                 QStringLiteral("128")} +
                                     files;

    WindowRun bestWindow;
    ChildRun bestCli;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        QDir(windowOut).removeRecursively();
        const WindowRun ours = ConvertInWindow(window);
        const ChildRun peer = BestOf(1, cli, cliArguments, cliOut);
        if (!ours.ok || !peer.ok) {
            std::fprintf(stderr, "a run failed (window %d, command line %d)\n", ours.ok, peer.ok);
            return 1;
        }
        if (repeat == 0 || ours.seconds < bestWindow.seconds)
            bestWindow = ours;
        if (repeat == 0 || peer.seconds < bestCli.seconds)
            bestCli = peer;
    }

    const double ratio = bestWindow.seconds / bestCli.seconds;
    const double guiShare = 100.0 * bestWindow.updateCpuSeconds / bestWindow.updateSeconds;
    const double wholeShare = 100.0 * bestWindow.guiCpuSeconds / bestWindow.seconds;
    std::printf("%d WAV files of %d s to MP3 128 kbit/s, %d jobs; best of %d runs each, taking turns\n",
                count, seconds, JobsFor(jobsSetting), kRepeats);
    std::printf("%-28s %8.2f s\n", "window (Convert to the end)", bestWindow.seconds);
    std::printf("%-28s %8.2f s\n", "sonavert-cli", bestCli.seconds);
    const bool ratioMet = ratio <= 1.05;
    const bool shareMet = guiShare <= 2.0;
    std::printf("%-28s %8.3f   <= 1.05 %s\n", "ratio", ratio, ratioMet ? "met" : "MISSED");
    std::printf("%-28s %7.2f %%   <= 2 %% %s (%.3f s of CPU in %.2f s of reports)\n",
                "window thread, share of a core", guiShare, shareMet ? "met" : "MISSED",
                bestWindow.updateCpuSeconds, bestWindow.updateSeconds);
    std::printf("%-28s %7.2f %%   (%.3f s of CPU: the window's creation and first painting included)\n",
                "  whole run", wholeShare, bestWindow.guiCpuSeconds);
    return ratioMet && shareMet ? 0 : 3;
}
