// One long file to MP3 on two cores: `sonavert-cli --jobs 2` encoding a 600 s 44.1 kHz stereo WAV in
// chunks (the default) against `lame` at the same settings, which uses one core, and against our own
// single stream (`--chunked off`), in the same run, everything pinned to two cores (taskset -c 0,1).
//
//   bench_chunked_mp3 [seconds]   generates the source (600 s by default), runs everything, prints the
//                                 table
//
// Each command runs in a child process, taking turns with its peer; the best of three runs of each.
// Target: chunked at most 0.6 times lame's time (two cores bound it at 0.5).
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRepeats = 3;

struct Row {
    const char* name;
    QStringList options; // sonavert-cli's output options
    QStringList lame;    // lame's, for the same encoding
    bool chunked;
    double target; // against lame; 0: none
};

// The command on cores 0 and 1 only, whatever the machine has.
Command Pinned(const QString& program, const QStringList& arguments, const QString& output) {
    return Command{QStringLiteral("taskset"),
                   QStringList{QStringLiteral("-c"), QStringLiteral("0,1"), program} + arguments, output};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? args[1].toInt() : 600;
    if (seconds < 60 || seconds % 60 != 0) {
        std::fprintf(stderr, "usage: bench_chunked_mp3 [seconds, a multiple of 60]\n");
        return 2;
    }
    QTemporaryDir dir;
    // The command line reads no Config.ini of the user's: every setting comes from its options.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    const QString source = dir.filePath(QStringLiteral("source.wav"));
    if (!WriteToneWav(source, seconds / 60, 44100)) {
        std::fprintf(stderr, "cannot write the source\n");
        return 1;
    }
    const QStringList cbr = {QStringLiteral("--format"), QStringLiteral("mp3"),   QStringLiteral("--bitrate"),
                             QStringLiteral("128"),      QStringLiteral("--vbr"), QStringLiteral("off")};
    const QStringList vbr = {QStringLiteral("--format"), QStringLiteral("mp3"),       QStringLiteral("--vbr"),
                             QStringLiteral("on"),       QStringLiteral("--quality"), QStringLiteral("2")};
    const QStringList lameCbr = {QStringLiteral("--quiet"), QStringLiteral("-q"),  QStringLiteral("9"),
                                 QStringLiteral("-b"),      QStringLiteral("128"), QStringLiteral("--cbr")};
    const QStringList lameVbr = {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("2"),
                                 QStringLiteral("--noreplaygain")};
    const Row rows[] = {{"MP3 128 kbit/s, chunked", cbr, lameCbr, true, 0.6},
                        {"MP3 128 kbit/s, one stream", cbr, lameCbr, false, 0},
                        {"MP3 V2, chunked", vbr, lameVbr, true, 0.6},
                        {"MP3 V2, one stream", vbr, lameVbr, false, 0}};

    const QString cli = app.applicationDirPath() + QStringLiteral("/sonavert-cli");
    const QString ourOut = dir.filePath(QStringLiteral("ours"));
    const QString peerOut = dir.filePath(QStringLiteral("peer.mp3"));
    std::printf(
        "one WAV file of %d s, 44.1 kHz stereo, on cores 0 and 1; best of %d runs each, taking turns\n",
        seconds, kRepeats);
    std::printf("%-28s %10s %9s %7s %13s  %s\n", "conversion", "sonavert s", "lame s", "ratio",
                "sonavert MiB", "target");
    bool allMet = true;
    for (const Row& row : rows) {
        const QStringList options = QStringList{QStringLiteral("--quiet"),
                                                QStringLiteral("--jobs"),
                                                QStringLiteral("2"),
                                                QStringLiteral("--chunked"),
                                                row.chunked ? QStringLiteral("on") : QStringLiteral("off"),
                                                QStringLiteral("--out"),
                                                ourOut} +
                                    row.options + QStringList{source};
        const SideBySide result =
            BestOfInTurns(kRepeats, Pinned(cli, options, ourOut),
                          Pinned(QStringLiteral("lame"), row.lame + QStringList{source, peerOut}, peerOut));
        if (!result.ok()) {
            std::fprintf(stderr, "a run of \"%s\" failed\n", row.name);
            return 1;
        }
        const double ratio = result.ours.seconds / result.peer.seconds;
        const bool met = row.target == 0 || ratio <= row.target;
        allMet &= met;
        std::printf("%-28s %10.2f %9.2f %7.2f %13.1f  ", row.name, result.ours.seconds, result.peer.seconds,
                    ratio, result.ours.peakMiB);
        if (row.target == 0)
            std::printf("(for comparison)\n");
        else
            std::printf("<= %.2f %s\n", row.target, met ? "met" : "MISSED");
    }
    return allMet ? 0 : 3;
}
