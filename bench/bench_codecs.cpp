// The codec stages through the threaded pipeline against the reference command-line tools, in one run:
// WAV to MP3 (128 kbit/s CBR, and VBR V2) against lame, WAV to Ogg Vorbis (quality 3) against oggenc, MP3 to
// 16-bit WAV against mpg123 (decoding the MP3 that lame made), WAV to FLAC (level 5) against flac -5,
// WAV to Opus (128 kbit/s VBR) against opusenc, WAV to AAC (192 kbit/s) against ffmpeg's AAC encoder,
// and FLAC to WAV against flac -d (decoding flac's file).
//
//   bench_codecs [minutes]                  generates the source, runs every tool, prints the table
//   bench_codecs --convert SOURCEFORMAT IN OUT OUTPUTFORMAT RATE CHANNELS TOTAL [vbr]
//                                           (internal) one conversion through ConvertTask; vbr: MP3 V2
//
// Each conversion runs in a child process, so each peak memory figure is that conversion's own. The
// child is handed the source's rate, channels and length, as the file list hands them to a task, so
// neither side's time includes a scan of the source beforehand.
#include "bench/bench_support.h"
#include "engine/formats/mp3/mpg123_library.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <sndfile.h>

namespace {

constexpr int kRepeats = 3;
constexpr double kEncodeTimeTarget = 1.1; // at most this many times the peer's wall time
constexpr double kDecodeTimeTarget = 1.2;
constexpr double kAddedEncodeTimeTarget = 1.05; // MP3 V2, FLAC, Opus and AAC against their reference encoders
constexpr double kPeakMiBTarget = 64.0;         // below this, for every conversion

// The choices the options dialog would hold for each benchmarked output.
OutputSettings SettingsFor(int32_t outputFormat) {
    OutputSettings settings;
    settings.outputFormat = outputFormat;
    switch (outputFormat) {
    case AudioFormat::Mp3:
        settings.mp3BitrateIndex = 11; // 128 kbit/s
        settings.mp3ChannelMode = 0;   // automatic: joint stereo for a stereo source, as lame chooses
        settings.mp3RateIndex = 0;
        settings.mp3Quality = 9; // lame -q 9
        break;
    case AudioFormat::Ogg:
        settings.oggQuality = 3; // oggenc -q 3
        settings.oggChannels = 0;
        settings.oggRateIndex = 0;
        break;
    case AudioFormat::Flac:
        settings.flacCompression = 5; // flac -5
        break;
    case AudioFormat::Opus:
        settings.opusBitrate = 128; // opusenc --bitrate 128, VBR as opusenc defaults
        settings.opusVbr = 1;
        break;
    case AudioFormat::Aac:
        settings.aacBitrate = 192; // ffmpeg -c:a aac -b:a 192k
        settings.aacVbr = 0;
        break;
    default:
        settings.wavSubFormat = 1; // 16-bit, as mpg123 -w writes
        settings.wavRateIndex = 0;
        settings.wavChannels = 0;
        break;
    }
    return settings;
}

int ConvertOnce(const QStringList& args) {
    const int32_t sourceFormat = args[2].toInt();
    OutputSettings settings = SettingsFor(args[5].toInt());
    if (args.size() == 10 && args[9] == QStringLiteral("vbr")) {
        settings.mp3Vbr = 1; // lame -V 2
        settings.mp3VbrQuality = 2;
    }
    // The MP3 decoder borrows its handle from the process-wide owner, which the program creates at
    // start-up; only the processes that decode MP3 pay for it.
    std::optional<Mpg123Library> mpg123;
    if (sourceFormat == AudioFormat::Mp3) {
        mpg123.emplace();
        if (!mpg123->isReady()) {
            std::fprintf(stderr, "mpg123: %s\n", qPrintable(mpg123->startError()));
            return 2;
        }
    }

    CConversionTask task;
    task.sourcePath = args[3];
    task.destinationPath = args[4];
    task.sourceFormat = sourceFormat;
    task.sourceSampleRate = args[6].toUInt();
    task.sourceChannels = args[7].toUInt();
    task.sourceBitsPerSample = 16; // the generated tone, and what flac and lame keep of it
    DeriveTaskOutput(task, settings, args[8].toULongLong());
    return RunConversion(task, settings);
}

// What the file list records for a source: rate, channels and all-channel sample count. libsndfile
// reads MP3 through libmpg123, so one reader serves both source kinds.
struct SourceInfo {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    qint64 totalSamples = 0;
};

SourceInfo ReadSourceInfo(const QString& path) {
    SourceInfo result;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return result;
    sf_close(file);
    result.ok = info.frames > 0;
    result.rate = info.samplerate;
    result.channels = info.channels;
    result.totalSamples = info.frames * info.channels;
    return result;
}

struct Comparison {
    const char* name;
    int32_t sourceFormat;
    int32_t outputFormat;
    QString source;
    QString ours; // our output
    QString peer; // the peer's program
    QStringList peerArgs;
    QString peerOutput; // removed before each of the peer's runs
    double timeTarget;
    const char* variant = nullptr; // handed to the child after the source's figures
};

bool Measure(const QString& self, const Comparison& comparison) {
    const SourceInfo info = ReadSourceInfo(comparison.source);
    if (!info.ok) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(comparison.source));
        return false;
    }
    QStringList oursArgs = {QStringLiteral("--convert"),
                            QString::number(comparison.sourceFormat),
                            comparison.source,
                            comparison.ours,
                            QString::number(comparison.outputFormat),
                            QString::number(info.rate),
                            QString::number(info.channels),
                            QString::number(info.totalSamples)};
    if (comparison.variant)
        oursArgs << QLatin1String(comparison.variant);
    const SideBySide runs = BestOfInTurns(kRepeats, {self, oursArgs, comparison.ours},
                                          {comparison.peer, comparison.peerArgs, comparison.peerOutput});
    const ChildRun& ours = runs.ours;
    const ChildRun& peer = runs.peer;
    if (!ours.ok || !peer.ok) {
        std::fprintf(stderr, "%s failed (sonavert %d, %s %d)\n", comparison.name, ours.ok,
                     qPrintable(comparison.peer), peer.ok);
        return false;
    }
    const double ratio = ours.seconds / peer.seconds;
    const bool met = ratio <= comparison.timeTarget && ours.peakMiB < kPeakMiBTarget;
    // The CPU ratio tells work the pipeline adds from time lost to a busy machine or to waiting.
    std::printf("%-24s %11.3f %8.3f %7.2f %7.2f %9.2f %13.1f %9.1f  %s\n", comparison.name, ours.seconds,
                peer.seconds, ratio, comparison.timeTarget, ours.cpuSeconds / peer.cpuSeconds, ours.peakMiB,
                peer.peakMiB, met ? "met" : "MISSED");
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if ((args.size() == 9 || args.size() == 10) && args[1] == QStringLiteral("--convert"))
        return ConvertOnce(args);

    const int minutes = args.size() > 1 ? args[1].toInt() : 10;
    if (minutes < 1) {
        std::fprintf(stderr, "usage: bench_codecs [minutes]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString self = app.applicationFilePath();
    const QString wav = dir.filePath(QStringLiteral("source.wav"));
    if (!WriteToneWav(wav, minutes, 44100)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(wav));
        return 1;
    }
    // The MP3 decode reads lame's file, which the first comparison leaves behind.
    const QString lameMp3 = dir.filePath(QStringLiteral("lame.mp3"));
    const QString lameV2Mp3 = dir.filePath(QStringLiteral("lame-v2.mp3"));
    const QString oggencOgg = dir.filePath(QStringLiteral("oggenc.ogg"));
    const QString mpg123Wav = dir.filePath(QStringLiteral("mpg123.wav"));
    // The FLAC decode reads flac's file, which the FLAC encode comparison leaves behind.
    const QString flacFlac = dir.filePath(QStringLiteral("flac.flac"));
    const QString opusencOpus = dir.filePath(QStringLiteral("opusenc.opus"));
    const QString flacWav = dir.filePath(QStringLiteral("flac-d.wav"));
    const QString ffmpegM4a = dir.filePath(QStringLiteral("ffmpeg.m4a"));
    const Comparison comparisons[] = {
        {"WAV -> MP3 128k / lame",
         AudioFormat::Wav,
         AudioFormat::Mp3,
         wav,
         dir.filePath(QStringLiteral("ours.mp3")),
         QStringLiteral("lame"),
         {QStringLiteral("--quiet"), QStringLiteral("-q"), QStringLiteral("9"), QStringLiteral("-b"),
          QStringLiteral("128"), QStringLiteral("--cbr"), wav, lameMp3},
         lameMp3,
         kEncodeTimeTarget},
        {"WAV -> MP3 V2 / lame -V2",
         AudioFormat::Wav,
         AudioFormat::Mp3,
         wav,
         dir.filePath(QStringLiteral("ours-v2.mp3")),
         QStringLiteral("lame"),
         {QStringLiteral("--quiet"), QStringLiteral("-V2"), wav, lameV2Mp3},
         lameV2Mp3,
         kAddedEncodeTimeTarget,
         "vbr"},
        {"WAV -> Ogg q3 / oggenc",
         AudioFormat::Wav,
         AudioFormat::Ogg,
         wav,
         dir.filePath(QStringLiteral("ours.ogg")),
         QStringLiteral("oggenc"),
         {QStringLiteral("-q"), QStringLiteral("3"), QStringLiteral("-Q"), QStringLiteral("-o"), oggencOgg,
          wav},
         oggencOgg,
         kEncodeTimeTarget},
        {"MP3 -> WAV 16 / mpg123",
         AudioFormat::Mp3,
         AudioFormat::Wav,
         lameMp3,
         dir.filePath(QStringLiteral("ours.wav")),
         QStringLiteral("mpg123"),
         {QStringLiteral("-q"), QStringLiteral("-w"), mpg123Wav, lameMp3},
         mpg123Wav,
         kDecodeTimeTarget},
        {"WAV -> FLAC 5 / flac",
         AudioFormat::Wav,
         AudioFormat::Flac,
         wav,
         dir.filePath(QStringLiteral("ours.flac")),
         QStringLiteral("flac"),
         {QStringLiteral("-s"), QStringLiteral("-5"), QStringLiteral("-o"), flacFlac, wav},
         flacFlac,
         kAddedEncodeTimeTarget},
        {"WAV -> Opus 128k / opusenc",
         AudioFormat::Wav,
         AudioFormat::Opus,
         wav,
         dir.filePath(QStringLiteral("ours.opus")),
         QStringLiteral("opusenc"),
         {QStringLiteral("--quiet"), QStringLiteral("--bitrate"), QStringLiteral("128"), wav, opusencOpus},
         opusencOpus,
         kAddedEncodeTimeTarget},
        {"WAV -> AAC 192k / ffmpeg",
         AudioFormat::Wav,
         AudioFormat::Aac,
         wav,
         dir.filePath(QStringLiteral("ours.m4a")),
         QStringLiteral("ffmpeg"),
         {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
          QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
          QStringLiteral("192k"), ffmpegM4a},
         ffmpegM4a,
         kAddedEncodeTimeTarget},
        {"FLAC -> WAV 16 / flac -d",
         AudioFormat::Flac,
         AudioFormat::Wav,
         flacFlac,
         dir.filePath(QStringLiteral("ours-flac.wav")),
         QStringLiteral("flac"),
         {QStringLiteral("-s"), QStringLiteral("-d"), QStringLiteral("-o"), flacWav, flacFlac},
         flacWav,
         kDecodeTimeTarget},
    };

    std::printf(
        "%d min of 44.1 kHz stereo 16-bit, best of %d runs each; targets: encodes <= %.2fx the peer's "
        "time (MP3 V2, FLAC, Opus, AAC <= %.2fx), decodes <= %.1fx, peak memory < %.0f MiB\n",
        minutes, kRepeats, kEncodeTimeTarget, kAddedEncodeTimeTarget, kDecodeTimeTarget, kPeakMiBTarget);
    std::printf("%-24s %11s %8s %7s %7s %9s %13s %9s  %s\n", "conversion", "sonavert s", "peer s", "ratio",
                "target", "cpu ratio", "sonavert MiB", "peer MiB", "targets");
    bool allRan = true;
    for (const Comparison& comparison : comparisons)
        allRan = Measure(self, comparison) && allRan;
    return allRan ? 0 : 1;
}
