// The media information reader against mediainfo, in one run: `sonavert-cli --info` over a folder of
// short tagged files in every format it reads, on one thread (`--jobs 1`) and on two, against
// `mediainfo` reading the same folder in one process.
//
//   bench_media_info [files]   generates the folder (10,000 files by default), runs all three, prints
//                              the table
//
// Every side reads every file's tags and stream properties and prints a report of them; each runs in a
// child process, taking turns, and the folder is read once beforehand so all find it in the page cache.
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRepeats = 5;
constexpr double kThreadsTarget = 0.55; // two threads against one, on two cores
constexpr double kPeerTarget = 0.4;     // two threads against mediainfo

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 10000;
    if (count < 2) {
        std::fprintf(stderr, "usage: bench_media_info [files]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("library"));
    if (!MakeEveryFormatFolder(dir.path(), folder, count)) {
        std::fprintf(stderr, "cannot generate the files\n");
        return 1;
    }
    const QString cli = app.applicationDirPath() + QStringLiteral("/sonavert-cli");
    const Command one{
        cli, {QStringLiteral("--info"), QStringLiteral("--jobs"), QStringLiteral("1"), folder}, {}};
    const Command two{
        cli, {QStringLiteral("--info"), QStringLiteral("--jobs"), QStringLiteral("2"), folder}, {}};
    const Command peer{QStringLiteral("mediainfo"), {folder}, {}};
    RunChild(one.program, one.arguments); // every side finds the files in the page cache
    // Taking turns, as BestOfInTurns does for two sides.
    ChildRun best[3];
    const Command* commands[3] = {&one, &two, &peer};
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        for (int side = 0; side < 3; ++side) {
            const ChildRun now = BestOf(1, commands[side]->program, commands[side]->arguments, {});
            if (!now.ok) {
                std::fprintf(stderr, "a run failed\n");
                return 1;
            }
            if (!best[side].ok || now.seconds < best[side].seconds)
                best[side] = now;
        }
    }
    const double threadsRatio = best[1].seconds / best[0].seconds;
    const double peerRatio = best[1].seconds / best[2].seconds;
    std::printf("%d tagged files (2 s each of WAV, MP3, Ogg Vorbis, FLAC, Opus, M4A and WMA in turn), best "
                "of %d runs each\n",
                count, kRepeats);
    std::printf("%-34s %9s %7s %9s %9s  %s\n", "reading", "seconds", "CPU s", "peak MiB", "ratio", "target");
    std::printf("%-34s %9.3f %7.2f %9.1f\n", "mediainfo folder", best[2].seconds, best[2].cpuSeconds,
                best[2].peakMiB);
    std::printf("%-34s %9.3f %7.2f %9.1f %9.2f\n", "--info --jobs 1 folder", best[0].seconds,
                best[0].cpuSeconds, best[0].peakMiB, best[0].seconds / best[2].seconds);
    std::printf("%-34s %9.3f %7.2f %9.1f %9.2f  <= %.2f of mediainfo: %s\n", "--info --jobs 2 folder",
                best[1].seconds, best[1].cpuSeconds, best[1].peakMiB, peerRatio, kPeerTarget,
                peerRatio <= kPeerTarget ? "met" : "MISSED");
    std::printf("%-34s %9s %7s %9s %9.2f  <= %.2f: %s\n", "  two threads against one", "", "", "",
                threadsRatio, kThreadsTarget, threadsRatio <= kThreadsTarget ? "met" : "MISSED");
    return 0;
}
