// Running a library's conversion again: `sonavert-cli --skip-existing` over a folder of tagged files whose
// outputs are all there and up to date, which must finish in under 5 s for 10,000 files and write
// nothing, and of which deciding the names and skips must take under 2 s. The first run, which converts
// everything, is timed too, for comparison.
//
//   bench_second_run [files] [format]   10,000 files and Opus outputs by default
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr double kTargetSeconds = 5.0;
// Deciding every output's name and whether it is up to date.
constexpr double kDecidingTarget = 2.0;
constexpr int kRepeats = 3;

// How many files the output folder holds and the newest modification among them.
struct FolderState {
    int files = 0;
    QDateTime newest;
    bool operator==(const FolderState&) const = default;
};

FolderState StateOf(const QString& folder) {
    FolderState state;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++state.files;
        state.newest = std::max(state.newest, it.fileInfo().lastModified());
    }
    return state;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 10000;
    const QString format = args.size() > 2 ? args[2] : QStringLiteral("opus");
    if (count < 1) {
        std::fprintf(stderr, "usage: bench_second_run [files] [format]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("library"));
    const QString out = dir.filePath(QStringLiteral("out"));
    if (!MakeTaggedFolder(dir.path(), library, count)) {
        std::fprintf(stderr, "cannot generate the files\n");
        return 1;
    }
    // The sources are older than any output, as in a library converted last week.
    QDirIterator sources(library, QDir::Files);
    const QDateTime lastWeek = QDateTime::currentDateTime().addDays(-7);
    while (sources.hasNext()) {
        QFile file(sources.next());
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(lastWeek, QFileDevice::FileModificationTime))
            return 1;
    }

    const QString cli = app.applicationDirPath() + QStringLiteral("/sonavert-cli");
    const QStringList arguments = {QStringLiteral("--format"),
                                   format,
                                   QStringLiteral("--out"),
                                   out,
                                   QStringLiteral("--layout"),
                                   QStringLiteral("tree"),
                                   QStringLiteral("--skip-existing"),
                                   QStringLiteral("--quiet"),
                                   library};
    const ChildRun first = RunChild(cli, arguments);
    const FolderState converted = StateOf(out);
    if (!first.ok || converted.files != count) {
        std::fprintf(stderr, "the first run failed (%d outputs)\n", converted.files);
        return 1;
    }
    ChildRun again;
    for (int i = 0; i < kRepeats; ++i) {
        const ChildRun run = RunChild(cli, arguments);
        if (!run.ok || !(StateOf(out) == converted)) {
            std::fprintf(stderr, "a second run failed or wrote a file\n");
            return 1;
        }
        if (i == 0 || run.seconds < again.seconds)
            again = run;
    }
    // What of the second run is reading the sources, as any run must; the rest decides names and skips.
    const ChildRun reading = RunChild(cli, {QStringLiteral("--info"), library});
    std::printf("%d tagged files (half 2 s MP3, half 2 s Ogg Vorbis) to %s, folder tree kept; target: the "
                "second run under %.1f s, writing nothing\n",
                count, qPrintable(format), kTargetSeconds);
    std::printf("%-36s %9s %9s %9s  %s\n", "run", "wall s", "cpu s", "peak MiB", "target");
    std::printf("%-36s %9.3f %9.3f %9.1f\n", "first (converts every file)", first.seconds, first.cpuSeconds,
                first.peakMiB);
    std::printf("%-36s %9.3f %9.3f %9.1f  %s\n", "second (all up to date), best of 3", again.seconds,
                again.cpuSeconds, again.peakMiB, again.seconds < kTargetSeconds ? "met" : "MISSED");
    const double deciding = again.seconds - reading.seconds;
    std::printf("%-36s %9.3f %9.3f %9.1f\n", "--info over the sources (reading)", reading.seconds,
                reading.cpuSeconds, reading.peakMiB);
    std::printf("%-36s %9.3f %9s %9s  %s\n", "second run less reading (deciding)", deciding, "", "",
                deciding < kDecidingTarget ? "met" : "MISSED");
    return again.seconds < kTargetSeconds && deciding < kDecidingTarget ? 0 : 3;
}
