// Loading a folder into the file list as the window does, against `sonavert-cli --info` reading the
// same folder, in one run, both on as many threads as the Jobs setting gives (one per core). Targets: at
// most 1.1 times the command line's time, the user-interface thread never stalled for more than 100 ms
// while the rows come in, under 200 MiB for the rows.
//
//   bench_file_loading [files]   generates the folder (10,000 files by default), runs both (best of
//                                three each), prints
#include "batch/batch_runner.h"
#include "bench/bench_support.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/formats/wma/wma_components.h"
#include "filelist/file_entries.h"
#include "filelist/view/file_list_view.h"
#include "filelist/view/file_loader.h"
#include "filelist/view/processing_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {
constexpr double kTimeTarget = 1.1;
constexpr double kStallTargetMs = 100;
constexpr double kMemoryTargetMiB = 200;

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("library"));
    if (count < 2 || !MakeEveryFormatFolder(dir.path(), folder, count)) {
        std::fprintf(stderr, "cannot generate the files\n");
        return 1;
    }
    const QString cli = app.applicationDirPath() + QStringLiteral("/sonavert-cli");
    RunChild(cli, {QStringLiteral("--info"), folder}); // the folder is in the page cache for both
    const ChildRun peer = BestOf(3, cli, {QStringLiteral("--info"), folder}, {});

    Mpg123Library mpg123;
    WmaComponents wma;
    const int threads = JobsFor(0);
    LoadRequest request{LoadRequest::Kind::Folder, {folder}, false, FilterExtensions(0xff)};
    request.threads = threads;
    // The reading contexts as the window lends them: leased for the load as its files need them.
    const auto lendContexts = [] { return std::make_unique<ReadingContexts>(); };
    // The same reading in this process without the list, to tell the reading from the list's share.
    QElapsedTimer readingTimer;
    readingTimer.start();
    {
        const std::unique_ptr<ReadingContexts> contexts = lendContexts();
        LoadSink sink;
        sink.progress = [](const QString&) {};
        sink.keepGoing = [] { return true; };
        sink.addRow = [](MediaRow&&) {};
        RunLoad(request, *contexts, sink);
    }
    const double readingSeconds = readingTimer.nsecsElapsed() / 1e9;

    FileListView list;
    list.restoreLayout(std::nullopt, std::nullopt);
    list.resize(1200, 700);
    list.show();
    CProcessing processing(&list);
    FileLoader loader(list, processing, lendContexts);
    QApplication::processEvents();
    const double emptyMiB = ResidentMiB();

    // A 10 ms timer: the longest gap between its ticks is the longest the window could not answer.
    QElapsedTimer sinceTick;
    double longestStallMs = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, sinceTick.nsecsElapsed() / 1e6 - 10);
        sinceTick.restart();
    });

    // Best of three loads, as for the command line; each one empties the list first.
    double seconds = 0;
    double rowsMiB = 0;
    double windowCpu = 0; // the window thread's own time in the best load
    const auto threadCpu = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + now.tv_nsec / 1e9;
    };
    for (int load = 0; load < 3; ++load) {
        QEventLoop done;
        QObject::connect(&loader, &FileLoader::idle, &done, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        ticker.start();
        const double cpuBefore = threadCpu();
        loader.start(request, {true, true, false});
        done.exec();
        const double loadSeconds = timer.nsecsElapsed() / 1e9;
        if (load == 0 || loadSeconds < seconds) {
            seconds = loadSeconds;
            windowCpu = threadCpu() - cpuBefore;
        }
        ticker.stop();
        rowsMiB = std::max(rowsMiB, ResidentMiB() - emptyMiB);
    }
    const double ratio = seconds / peer.seconds;
    std::printf("%d tagged files (2 s each of WAV, MP3, Ogg Vorbis, FLAC, Opus, M4A and WMA in turn), "
                "loaded into the list on %d threads\n",
                list.rowCount(), threads);
    std::printf("  time:            %7.3f s, sonavert-cli --info %7.3f s, ratio %.2f  [<= %.1f] %s\n",
                seconds, peer.seconds, ratio, kTimeTarget, ratio <= kTimeTarget ? "met" : "MISSED");
    std::printf("  reading alone:   %7.3f s in this process, without the list\n", readingSeconds);
    std::printf("  window thread:   %7.3f s of CPU, rows added and sorted\n", windowCpu);
    std::printf("  longest stall:   %7.1f ms  [<= %.0f ms] %s\n", longestStallMs, kStallTargetMs,
                longestStallMs <= kStallTargetMs ? "met" : "MISSED");
    std::printf("  rows' memory:    %7.1f MiB [<= %.0f MiB] %s\n", rowsMiB, kMemoryTargetMiB,
                rowsMiB <= kMemoryTargetMiB ? "met" : "MISSED");
    return 0;
}
