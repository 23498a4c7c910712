// Parallel jobs against the peers' sequential loops, in one run: `sonavert-cli --jobs J` converting a
// batch of long WAV files to MP3 (128 kbit/s CBR), Ogg Vorbis (quality 3), FLAC (level 5) and Opus
// (128 kbit/s VBR), against a loop of `lame -q 9 -b 128 --cbr`, `oggenc -q 3`, `flac -5` and
// `opusenc --bitrate 128` over the same files.
//
//   bench_jobs [files] [seconds]   generates the files (8 of 60 s by default), runs everything, prints
//                                  the table
//
// Each command runs in a child process, taking turns with its peer; the best of three runs of each.
// Targets on a machine with two or more cores: J = 2 at most 0.56 times the peer loop, J = 1 at most
// 1.05 times it.
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRepeats = 3;

struct Row {
    const char* name;
    QStringList options; // sonavert-cli's output options
    QString peerLoop;    // the body of the peer's shell loop, over "$f" into "$out"
    int jobs;
    double target;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 8;
    const int seconds = args.size() > 2 ? args[2].toInt() : 60;
    if (count < 1 || seconds < 1 || seconds % 60 != 0) {
        std::fprintf(stderr, "usage: bench_jobs [files] [seconds, a multiple of 60]\n");
        return 2;
    }
    QTemporaryDir dir;
    // The command line reads no Config.ini of the user's: every setting comes from its options.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QStringList files;
    const QString source = dir.filePath(QStringLiteral("source.wav"));
    if (!WriteToneWav(source, seconds / 60, 44100)) {
        std::fprintf(stderr, "cannot write the source\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        files.append(dir.filePath(QStringLiteral("in/%1.wav").arg(i)));
        QDir().mkpath(dir.filePath(QStringLiteral("in")));
        if (!QFile::copy(source, files.last())) {
            std::fprintf(stderr, "cannot copy the source\n");
            return 1;
        }
    }

    const QString mp3Loop =
        QStringLiteral("lame --quiet -q 9 -b 128 --cbr \"$f\" \"$out/$(basename \"$f\" .wav).mp3\"");
    const QString oggLoop = QStringLiteral("oggenc -Q -q 3 -o \"$out/$(basename \"$f\" .wav).ogg\" \"$f\"");
    const QStringList toMp3 = {QStringLiteral("--format"), QStringLiteral("mp3"), QStringLiteral("--bitrate"),
                               QStringLiteral("128")};
    const QStringList toOgg = {QStringLiteral("--format"), QStringLiteral("ogg"), QStringLiteral("--quality"),
                               QStringLiteral("3")};
    const QString flacLoop = QStringLiteral("flac -s -5 -o \"$out/$(basename \"$f\" .wav).flac\" \"$f\"");
    const QString opusLoop =
        QStringLiteral("opusenc --quiet --bitrate 128 \"$f\" \"$out/$(basename \"$f\" .wav).opus\"");
    const QStringList toFlac = {QStringLiteral("--format"), QStringLiteral("flac"),
                                QStringLiteral("--compression"), QStringLiteral("5")};
    const QStringList toOpus = {QStringLiteral("--format"), QStringLiteral("opus"),
                                QStringLiteral("--bitrate"), QStringLiteral("128")};
    const Row rows[] = {{"MP3 128 kbit/s, J = 1", toMp3, mp3Loop, 1, 1.05},
                        {"MP3 128 kbit/s, J = 2", toMp3, mp3Loop, 2, 0.56},
                        {"Ogg Vorbis q3, J = 1", toOgg, oggLoop, 1, 1.05},
                        {"Ogg Vorbis q3, J = 2", toOgg, oggLoop, 2, 0.56},
                        {"FLAC 5, J = 1", toFlac, flacLoop, 1, 1.05},
                        {"FLAC 5, J = 2", toFlac, flacLoop, 2, 0.56},
                        {"Opus 128 kbit/s, J = 1", toOpus, opusLoop, 1, 1.05},
                        {"Opus 128 kbit/s, J = 2", toOpus, opusLoop, 2, 0.56}};

    const QString cli = app.applicationDirPath() + QStringLiteral("/sonavert-cli");
    const QString ourOut = dir.filePath(QStringLiteral("ours"));
    const QString peerOut = dir.filePath(QStringLiteral("peer"));
    std::printf("%d WAV files of %d s, 44.1 kHz stereo; best of %d runs each, taking turns\n", count, seconds,
                kRepeats);
    std::printf("%-24s %10s %9s %7s %13s %9s  %s\n", "conversion", "sonavert s", "peer s", "ratio",
                "sonavert MiB", "peer MiB", "target");
    double jobsOne = 0;
    bool allMet = true;
    for (const Row& row : rows) {
        const Command ours{cli,
                           QStringList{QStringLiteral("--quiet"), QStringLiteral("--jobs"),
                                       QString::number(row.jobs), QStringLiteral("--out"), ourOut} +
                               row.options + files,
                           ourOut};
        const QString script =
            QStringLiteral("out=\"$0\"; mkdir -p \"$out\"; for f in \"$@\"; do %1 || exit 1; done")
                .arg(row.peerLoop);
        const Command peer{QStringLiteral("sh"), QStringList{QStringLiteral("-c"), script, peerOut} + files,
                           peerOut};
        const SideBySide result = BestOfInTurns(kRepeats, ours, peer);
        if (!result.ok()) {
            std::fprintf(stderr, "a run of \"%s\" failed\n", row.name);
            return 1;
        }
        const double ratio = result.ours.seconds / result.peer.seconds;
        const bool met = ratio <= row.target;
        allMet &= met;
        std::printf("%-24s %10.2f %9.2f %7.2f %13.1f %9.1f  <= %.2f %s\n", row.name, result.ours.seconds,
                    result.peer.seconds, ratio, result.ours.peakMiB, result.peer.peakMiB, row.target,
                    met ? "met" : "MISSED");
        if (row.jobs == 1)
            jobsOne = result.ours.seconds;
        else
            std::printf("%-24s %.2fx faster than J = 1\n", "", jobsOne / result.ours.seconds);
    }
    return allMet ? 0 : 3;
}
