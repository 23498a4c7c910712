// The media information reader against mediainfo, in one run: `sonavert-cli --info` over a folder of
// short tagged MP3 and Ogg Vorbis files, against `mediainfo` reading the same folder in one process.
//
//   bench_media_info [files]   generates the folder (1000 files by default), runs both, prints the table
//
// Both sides read every file's tags and stream properties and print a report of them; each runs in a
// child process, taking turns, and the folder is read once beforehand so both find it in the page cache.
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRepeats = 5;
constexpr double kTimeTarget = 1.0; // at least as fast as mediainfo

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 1000;
    if (count < 2) {
        std::fprintf(stderr, "usage: bench_media_info [files]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("library"));
    if (!MakeTaggedFolder(dir.path(), folder, count)) {
        std::fprintf(stderr, "cannot generate the files\n");
        return 1;
    }
    const Command ours{
        app.applicationDirPath() + QStringLiteral("/sonavert-cli"), {QStringLiteral("--info"), folder}, {}};
    const Command peer{QStringLiteral("mediainfo"), {folder}, {}};
    RunChild(ours.program, ours.arguments); // both sides find the files in the page cache
    const SideBySide result = BestOfInTurns(kRepeats, ours, peer);
    if (!result.ok()) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double ratio = result.ours.seconds / result.peer.seconds;
    std::printf("%d tagged files (half 2 s MP3 at 128 kbit/s, half 2 s Ogg Vorbis q3), best of %d runs each; "
                "target: ratio <= %.1f\n",
                count, kRepeats, kTimeTarget);
    std::printf("%-32s %11s %11s %7s %13s %9s  %s\n", "reading", "sonavert s", "mediainfo s", "ratio",
                "sonavert MiB", "peer MiB", "target");
    std::printf("%-32s %11.3f %11.3f %7.2f %13.1f %9.1f  %s\n", "--info folder / mediainfo folder",
                result.ours.seconds, result.peer.seconds, ratio, result.ours.peakMiB, result.peer.peakMiB,
                ratio <= kTimeTarget ? "met" : "MISSED");
    return 0;
}
