// The other audio that Sonavert reads through FFmpeg, against its peers in one run:
//   - `sonavert-cli --info` over a folder of one-second files of those kinds (WavPack, TTA, AIFF,
//     Musepack, Matroska FLAC, WebM Opus, MP4 AAC, AC-3, CAF ALAC, W64, AU in turn) against `mediainfo`
//     reading the same folder (target: at most 0.5 of its time);
//   - decoding a WavPack file to WAV with `sonavert-cli --format wav` against `ffmpeg -i x.wv x.wav`
//     (target: at most 1.2 of its time). APE is measured too where Monkey's Audio's `mac` is installed
//     to make the file; no Debian archive has it.
//
//   bench_other_audio [files] [minutes]   1,000 files and a 5-minute file by default
//
// The files are made with the peer tools (ffmpeg, wavpack, mpcenc, sox) before anything is timed; each
// side runs in a child process, taking turns, and the folder is read once first so all find it cached.
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRepeats = 3;
constexpr int kDecodeRepeats = 5; // a short run, so more of them against the machine's other load
constexpr double kInfoTarget = 0.5;
constexpr double kDecodeTarget = 1.2;

bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QStringList Ffmpeg(const QString& in, const QStringList& codec, const QString& out) {
    return QStringList{QStringLiteral("-nostdin"),  QStringLiteral("-v"),
                       QStringLiteral("error"),     QStringLiteral("-y"),
                       QStringLiteral("-i"),        in,
                       QStringLiteral("-metadata"), QStringLiteral("artist=Bench"),
                       QStringLiteral("-metadata"), QStringLiteral("title=Tone")} +
           codec + QStringList{out};
}

// One template of each kind, one second long, made from `tone`; their paths, or none when a tool failed.
QStringList MakeTemplates(const QString& work, const QString& tone) {
    const auto at = [&](const char* name) { return work + u'/' + QLatin1String(name); };
    struct Made {
        const char* name;
        QString program;
        QStringList arguments;
    };
    const QString ffmpeg = QStringLiteral("ffmpeg");
    const std::vector<Made> made = {
        {"t.wv",
         QStringLiteral("wavpack"),
         {QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("Artist=Bench"), tone,
          QStringLiteral("-o"), at("t.wv")}},
        {"t.tta", ffmpeg, Ffmpeg(tone, {QStringLiteral("-c:a"), QStringLiteral("tta")}, at("t.tta"))},
        {"t.aiff", ffmpeg, Ffmpeg(tone, {QStringLiteral("-write_id3v2"), QStringLiteral("1")}, at("t.aiff"))},
        {"t.mpc", QStringLiteral("mpcenc"), {QStringLiteral("--silent"), tone, at("t.mpc")}},
        {"t.mka", ffmpeg, Ffmpeg(tone, {QStringLiteral("-c:a"), QStringLiteral("flac")}, at("t.mka"))},
        {"t.webm", ffmpeg, Ffmpeg(tone, {QStringLiteral("-c:a"), QStringLiteral("libopus")}, at("t.webm"))},
        {"t.mp4", ffmpeg, Ffmpeg(tone, {QStringLiteral("-c:a"), QStringLiteral("aac")}, at("t.mp4"))},
        {"t.ac3", ffmpeg, Ffmpeg(tone, {QStringLiteral("-c:a"), QStringLiteral("ac3")}, at("t.ac3"))},
        {"t.caf", ffmpeg, Ffmpeg(tone, {QStringLiteral("-c:a"), QStringLiteral("alac")}, at("t.caf"))},
        {"t.w64", ffmpeg, Ffmpeg(tone, {}, at("t.w64"))},
        {"t.au", QStringLiteral("sox"), {tone, at("t.au")}},
    };
    QStringList templates;
    for (const Made& one : made) {
        if (!Run(one.program, one.arguments)) {
            std::fprintf(stderr, "%s could not make %s\n", qPrintable(one.program), one.name);
            return {};
        }
        templates << at(one.name);
    }
    return templates;
}

bool FillFolder(const QStringList& templates, const QString& folder, int count) {
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString& from = templates[i % templates.size()];
        const QString name = QStringLiteral("%1.%2").arg(i, 5, 10, QChar(u'0')).arg(QFileInfo(from).suffix());
        if (!QFile::copy(from, folder + u'/' + name))
            return false;
    }
    return true;
}

void PrintRow(const char* what, const ChildRun& run, double ratio, double target) {
    if (target > 0)
        std::printf("%-40s %9.3f %7.2f %9.1f %7.2f  <= %.2f: %s\n", what, run.seconds, run.cpuSeconds,
                    run.peakMiB, ratio, target, ratio <= target ? "met" : "MISSED");
    else
        std::printf("%-40s %9.3f %7.2f %9.1f\n", what, run.seconds, run.cpuSeconds, run.peakMiB);
}

// Our decoding of `source` to WAV against ffmpeg's, taking turns.
bool CompareDecoding(const QString& cli, const QString& work, const QString& source, const char* what) {
    const QString ours = work + QStringLiteral("/ours");
    const QString theirs = work + QStringLiteral("/theirs.wav");
    const Command sonavert{cli,
                           {QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--quiet"),
                            QStringLiteral("--out"), ours, source},
                           ours};
    const Command peer{QStringLiteral("ffmpeg"),
                       {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                        QStringLiteral("-i"), source, theirs},
                       theirs};
    const SideBySide best = BestOfInTurns(kDecodeRepeats, sonavert, peer);
    if (!best.ok())
        return false;
    const double ratio = best.ours.seconds / best.peer.seconds;
    PrintRow(qPrintable(QStringLiteral("ffmpeg -i x.%1 x.wav").arg(QLatin1String(what))), best.peer, 0, 0);
    PrintRow(qPrintable(QStringLiteral("sonavert-cli --format wav x.%1").arg(QLatin1String(what))), best.ours,
             ratio, kDecodeTarget);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 1000;
    const int minutes = args.size() > 2 ? args[2].toInt() : 5;
    if (count < 11 || minutes < 1) {
        std::fprintf(stderr, "usage: bench_other_audio [files (11 or more)] [minutes]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString work = dir.path();
    const QString tone = work + QStringLiteral("/tone.wav");
    const QString longTone = work + QStringLiteral("/long.wav");
    if (!Run(QStringLiteral("sox"),
             {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
              QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
              QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("440")}) ||
        !WriteToneWav(longTone, minutes, 44100)) {
        std::fprintf(stderr, "cannot write the tones\n");
        return 1;
    }
    const QStringList templates = MakeTemplates(work, tone);
    const QString folder = work + QStringLiteral("/library");
    if (templates.isEmpty() || !FillFolder(templates, folder, count)) {
        std::fprintf(stderr, "cannot generate the files\n");
        return 1;
    }
    const QString cli = app.applicationDirPath() + QStringLiteral("/sonavert-cli");
    const Command info{
        cli, {QStringLiteral("--info"), QStringLiteral("--jobs"), QStringLiteral("2"), folder}, {}};
    const Command mediainfo{QStringLiteral("mediainfo"), {folder}, {}};
    RunChild(info.program, info.arguments); // both find the files in the page cache
    const SideBySide reading = BestOfInTurns(kRepeats, info, mediainfo);
    if (!reading.ok()) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    std::printf("%d one-second files of %lld kinds in turn; best of %d runs each, taking turns\n", count,
                static_cast<long long>(templates.size()), kRepeats);
    std::printf("%-40s %9s %7s %9s %7s  %s\n", "run", "seconds", "CPU s", "peak MiB", "ratio", "target");
    PrintRow("mediainfo folder", reading.peer, 0, 0);
    PrintRow("sonavert-cli --info --jobs 2 folder", reading.ours, reading.ours.seconds / reading.peer.seconds,
             kInfoTarget);

    std::printf("\na %d-minute stereo 16-bit file decoded to WAV, best of %d runs each\n", minutes,
                kDecodeRepeats);
    const QString wavpack = work + QStringLiteral("/long.wv");
    if (!Run(QStringLiteral("wavpack"), {QStringLiteral("-q"), longTone, QStringLiteral("-o"), wavpack}) ||
        !CompareDecoding(cli, work, wavpack, "wv")) {
        std::fprintf(stderr, "the WavPack decoding runs failed\n");
        return 1;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("mac")).isEmpty()) {
        std::printf("APE: Monkey's Audio's mac is not installed, so no APE file can be made here\n");
    } else {
        const QString ape = work + QStringLiteral("/long.ape");
        if (!Run(QStringLiteral("mac"), {longTone, ape, QStringLiteral("-c2000")}) ||
            !CompareDecoding(cli, work, ape, "ape")) {
            std::fprintf(stderr, "the APE decoding runs failed\n");
            return 1;
        }
    }
    return 0;
}
