// What measuring loudness costs, in one run: a 600 s conversion with ReplayGain tags against the same
// conversion without (WAV to MP3, FLAC to Opus), and `sonavert-cli --info --loudness` over the file
// against `ffmpeg -af ebur128 -f null -`, which prints the same integrated loudness and range but no
// true peak, and against ffmpeg with its true peak as well (`ebur128=peak=true`).
//
//   bench_loudness   generates the file (10 minutes of stereo 44.1 kHz tones), runs every pair in turn,
//                    best of three each, prints the table
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRepeats = 3;
constexpr double kTagsTarget = 1.10; // converting with the measure against without
constexpr double kInfoTarget = 1.5;  // --info --loudness against ffmpeg's ebur128 filter

void PrintRow(const char* what, const SideBySide& run, double target) {
    const double ratio = run.ours.seconds / run.peer.seconds;
    if (target > 0)
        std::printf("%-34s %8.3f %8.3f   %5.2f  <= %.2f: %s\n", what, run.ours.seconds, run.peer.seconds,
                    ratio, target, ratio <= target ? "met" : "MISSED");
    else
        std::printf("%-34s %8.3f %8.3f   %5.2f\n", what, run.ours.seconds, run.peer.seconds, ratio);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The user's own settings play no part.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString wav = dir.filePath(QStringLiteral("long.wav"));
    const QString flac = dir.filePath(QStringLiteral("long.flac"));
    if (!WriteToneWav(wav, 10, 44100) || !RunChild(QStringLiteral("sox"), {wav, flac}).ok) {
        std::fprintf(stderr, "cannot generate the files\n");
        return 1;
    }
    const QString cli = app.applicationDirPath() + QStringLiteral("/sonavert-cli");
    const QString out = dir.filePath(QStringLiteral("out"));
    const auto convert = [&](const QString& source, const QString& format, bool tags) {
        QStringList arguments{QStringLiteral("--quiet"), QStringLiteral("--format"), format,
                              QStringLiteral("--out"), out};
        if (tags)
            arguments << QStringLiteral("--replaygain") << QStringLiteral("track");
        return Command{cli, arguments << source, out};
    };
    const auto ffmpeg = [](const QString& source, const QString& filter) {
        return Command{QStringLiteral("ffmpeg"),
                       {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
                        source, QStringLiteral("-af"), filter, QStringLiteral("-f"), QStringLiteral("null"),
                        QStringLiteral("-")},
                       {}};
    };

    std::printf("600 s of stereo 44.1 kHz, best of %d runs each, taken in turns\n", kRepeats);
    std::printf("%-34s %8s %8s   %5s\n", "", "ours s", "peer s", "ratio");
    PrintRow("WAV to MP3, tags / without",
             BestOfInTurns(kRepeats, convert(wav, QStringLiteral("mp3"), true),
                           convert(wav, QStringLiteral("mp3"), false)),
             kTagsTarget);
    PrintRow("FLAC to Opus, tags / without",
             BestOfInTurns(kRepeats, convert(flac, QStringLiteral("opus"), true),
                           convert(flac, QStringLiteral("opus"), false)),
             kTagsTarget);
    for (const QString& source : {wav, flac}) {
        const Command info{cli, {QStringLiteral("--info"), QStringLiteral("--loudness"), source}, {}};
        const QByteArray kind = source.endsWith(QStringLiteral(".wav")) ? "WAV" : "FLAC";
        PrintRow(("--info --loudness " + kind + " / ebur128").constData(),
                 BestOfInTurns(kRepeats, info, ffmpeg(source, QStringLiteral("ebur128"))), kInfoTarget);
        PrintRow(("--info --loudness " + kind + " / peak=true").constData(),
                 BestOfInTurns(kRepeats, info, ffmpeg(source, QStringLiteral("ebur128=peak=true"))), 0);
    }
    return 0;
}
