// A mirror of a large library: `sonavert-cli --mirror` over 10,000 short tagged FLAC files to Opus. The
// first run (which converts every file) is timed against a plain batch of the same files; a run over
// the unchanged mirror must finish in under 2 s, writing nothing; a tag change on one file must be
// carried in under 0.5 s plus that file's tag write. The peers: the plain batch's --skip-existing
// second run over the same outputs, and find(1) stat-ing the library and the mirror, the floor of any
// run that looks at every file.
//
//   bench_mirror [files]   10,000 by default
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr double kUnchangedTarget = 2.0;
constexpr double kTagChangeTarget = 0.5;
constexpr int kRepeats = 3;
constexpr int kFilesPerFolder = 100;

bool Tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Short files, so the library is made and converted quickly: 0.2 s of a tagged tone, copied into
// folders of a hundred.
bool MakeLibrary(const QString& work, const QString& library, int count) {
    const QString tone = work + QStringLiteral("/tone.flac");
    if (!Tool(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
               QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
               QStringLiteral("0.2"), QStringLiteral("sine"), QStringLiteral("440")}) ||
        !Tool(QStringLiteral("metaflac"),
              {QStringLiteral("--set-tag=ARTIST=Bench Artist"), QStringLiteral("--set-tag=ALBUM=Bench Album"),
               QStringLiteral("--set-tag=TITLE=Bench Title"), tone}))
        return false;
    for (int index = 0; index < count; ++index) {
        const QString folder =
            QStringLiteral("%1/%2").arg(library).arg(index / kFilesPerFolder, 3, 10, QLatin1Char('0'));
        if (index % kFilesPerFolder == 0 && !QDir().mkpath(folder))
            return false;
        if (!QFile::copy(tone, QStringLiteral("%1/%2.flac").arg(folder).arg(index, 5, 10, QLatin1Char('0'))))
            return false;
    }
    return true;
}

// How many files a folder holds and the newest modification among them, to see that a run wrote
// nothing.
struct FolderState {
    int files = 0;
    qint64 newest = 0;
    bool operator==(const FolderState&) const = default;
};

FolderState StateOf(const QString& folder) {
    FolderState state;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++state.files;
        state.newest = std::max(state.newest, it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    return state;
}

ChildRun Best(const QString& program, const QStringList& arguments, int repeats,
              const std::function<bool()>& before = {}) {
    ChildRun best;
    for (int i = 0; i < repeats; ++i) {
        if (before && !before())
            return {};
        const ChildRun run = RunChild(program, arguments);
        if (!run.ok)
            return run;
        if (i == 0 || run.seconds < best.seconds)
            best = run;
    }
    return best;
}

void PrintRow(const char* name, const ChildRun& run, const char* target = "") {
    std::printf("%-44s %9.3f %9.3f %9.1f  %s\n", name, run.seconds, run.cpuSeconds, run.peakMiB, target);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 10000;
    if (count < 1) {
        std::fprintf(stderr, "usage: bench_mirror [files]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("library"));
    const QString mirror = dir.filePath(QStringLiteral("mirror"));
    const QString batch = dir.filePath(QStringLiteral("batch"));
    if (!MakeLibrary(dir.path(), library, count) || !QDir().mkpath(mirror)) {
        std::fprintf(stderr, "cannot generate the files\n");
        return 1;
    }
    const QString cli = app.applicationDirPath() + QStringLiteral("/sonavert-cli");
    const QStringList mirrorArguments = {QStringLiteral("--mirror"),
                                         QStringLiteral("--format"),
                                         QStringLiteral("opus"),
                                         QStringLiteral("--quiet"),
                                         QStringLiteral("--out"),
                                         mirror,
                                         library};
    const QStringList batchArguments = {QStringLiteral("--format"),
                                        QStringLiteral("opus"),
                                        QStringLiteral("--layout"),
                                        QStringLiteral("tree"),
                                        QStringLiteral("--recursive"),
                                        QStringLiteral("--skip-existing"),
                                        QStringLiteral("--quiet"),
                                        QStringLiteral("--out"),
                                        batch,
                                        library};

    const ChildRun first = RunChild(cli, mirrorArguments);
    const ChildRun plain = RunChild(cli, batchArguments);
    const FolderState mirrored = StateOf(mirror);
    if (!first.ok || !plain.ok || mirrored.files != count + 1) {
        std::fprintf(stderr, "the first runs failed (%d files in the mirror)\n", mirrored.files);
        return 1;
    }
    const ChildRun unchanged = Best(cli, mirrorArguments, kRepeats);
    if (!unchanged.ok || !(StateOf(mirror) == mirrored)) {
        std::fprintf(stderr, "an unchanged run failed or wrote a file\n");
        return 1;
    }
    const ChildRun skipping = Best(cli, batchArguments, kRepeats);
    const ChildRun find =
        Best(QStringLiteral("find"),
             {library, mirror, QStringLiteral("-printf"), QStringLiteral("%s %T@\\n")}, kRepeats);

    // A different title each time, so every run has a tag to carry; the tag write is timed alone too.
    int edit = 0;
    const QString edited = QStringLiteral("%1/000/00007.flac").arg(library);
    const auto editTag = [&] {
        return Tool(QStringLiteral("metaflac"),
                    {QStringLiteral("--remove-tag=TITLE"),
                     QStringLiteral("--set-tag=TITLE=Edited %1").arg(++edit), edited});
    };
    const ChildRun tagChange = Best(cli, mirrorArguments, kRepeats, editTag);
    const ChildRun tagWrite = Best(
        QStringLiteral("metaflac"),
        {QStringLiteral("--remove-tag=COMMENT"), QStringLiteral("--set-tag=COMMENT=x"), edited}, kRepeats);
    if (!tagChange.ok || !skipping.ok || !find.ok) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const bool unchangedMet = unchanged.seconds < kUnchangedTarget;
    const bool tagMet = tagChange.seconds < kTagChangeTarget + tagWrite.seconds;
    std::printf("%d tagged FLAC files of 0.2 s in folders of %d, mirrored to Opus; targets: unchanged run "
                "under %.1f s, one tag change under %.1f s plus the tag write\n",
                count, kFilesPerFolder, kUnchangedTarget, kTagChangeTarget);
    std::printf("%-44s %9s %9s %9s\n", "run", "wall s", "cpu s", "peak MiB");
    PrintRow("mirror, first run (converts every file)", first);
    PrintRow("plain batch of the same files (peer)", plain);
    PrintRow("mirror, unchanged, best of 3", unchanged, unchangedMet ? "met" : "MISSED");
    PrintRow("plain batch --skip-existing again (peer)", skipping);
    PrintRow("find stat-ing library and mirror (floor)", find);
    PrintRow("mirror, one tag changed, best of 3", tagChange, tagMet ? "met" : "MISSED");
    PrintRow("metaflac writing one tag (the tag write)", tagWrite);
    std::printf("first run / plain batch: %.2f; unchanged / --skip-existing: %.3f; unchanged / find: %.1f\n",
                first.seconds / plain.seconds, unchanged.seconds / skipping.seconds,
                unchanged.seconds / find.seconds);
    return unchangedMet && tagMet ? 0 : 3;
}
