// The WMA component library against ffmpeg, in one run: 16-bit WAV to WMA with profile 47 (128 kbit/s,
// 44.1 kHz stereo) against ffmpeg's wmav2 at 128k, and that WMA back to a 16-bit WAV against ffmpeg's
// decode of the same file.
//
//   bench_wma [minutes]               generates the source, runs both sides, prints the table
//   bench_wma --encode IN.wav OUT.wma (internal) WAV through the component, as the encoder stage feeds it
//   bench_wma --decode IN.wma OUT.wav RATE CHANNELS
//                                     (internal) the component's ReadSamples loop into libsndfile
//   bench_wma --pipeline FORMAT IN OUT RATE CHANNELS
//                                     (internal) the whole conversion through ConvertTask, with the
//                                     component created through the component registry
//
// The component is measured twice: driven directly, the way the pipeline's WMA stages call it
// (one-second chunks in, 128-frame reads out), and through the whole pipeline. Each side runs in a
// child process, so each peak memory figure is that conversion's own.
#include "bench/bench_support.h"
#include "engine/formats/wma/wma_components.h"
#include "platform/wma_component/wma_file_interface.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <cstdio>
#include <sndfile.h>
#include <vector>

namespace {

constexpr int kRepeats = 3;
constexpr double kTimeTarget = 1.1; // at most this many times ffmpeg's wall time
constexpr int kDefaultProfile = 47;
constexpr int kReadFrames = 128;

const char16_t* Wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The component from the program folder, where the build puts this benchmark too.
wmafile::IWmaFile2* CreateComponent() {
    static QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/NCTWMAFile2.dll"));
    const auto create = reinterpret_cast<ComponentCreateFunction>(library.resolve(kComponentCreateSymbol));
    void* instance = nullptr;
    if (!create || create(wmafile::kClassId, wmafile::kInterfaceId, &instance) != wmafile::kOk)
        return nullptr;
    return static_cast<wmafile::IWmaFile2*>(instance);
}

int Encode(const QString& in, const QString& out) {
    SF_INFO info{};
    SNDFILE* wav = sf_open(QFile::encodeName(in).constData(), SFM_READ, &info);
    wmafile::IWmaFile2* wma = CreateComponent();
    if (!wav || !wma)
        return 2;
    const QString profiles = QCoreApplication::applicationDirPath() + QStringLiteral("/Sonavert.prx");
    bool ok = wma->SetProfileFile(Wide(profiles)) == wmafile::kOk &&
              wma->SetProfileIndex(kDefaultProfile) == wmafile::kOk &&
              wma->SetFormat(info.samplerate, info.channels) == wmafile::kOk &&
              wma->OpenWrite(Wide(out)) == wmafile::kOk;
    // One second per call, as the encoder loop hands over its chunks.
    std::vector<int16_t> chunk(size_t(info.samplerate) * size_t(info.channels));
    while (ok) {
        const sf_count_t frames = sf_readf_short(wav, chunk.data(), info.samplerate);
        if (frames <= 0)
            break;
        ok = wma->WriteSamples(chunk.data(), int32_t(frames * info.channels)) == wmafile::kOk;
    }
    ok = wma->Close() == wmafile::kOk && ok;
    wma->Release();
    sf_close(wav);
    return ok ? 0 : 1;
}

int Decode(const QString& in, const QString& out, int rate, int channels) {
    wmafile::IWmaFile2* wma = CreateComponent();
    if (!wma)
        return 2;
    bool ok = wma->SetFormat(rate, channels) == wmafile::kOk && wma->OpenRead(Wide(in)) == wmafile::kOk;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* wav = ok ? sf_open(QFile::encodeName(out).constData(), SFM_WRITE, &info) : nullptr;
    ok = ok && wav;
    // The 128-frame reads gather into larger writes, as the pipeline's buffer gathers them for the WAV
    // writer.
    std::vector<int16_t> gathered;
    gathered.reserve(size_t(rate) * size_t(channels));
    int16_t block[kReadFrames * 8];
    while (ok) {
        int32_t count = 0;
        ok = wma->ReadSamples(kReadFrames, block, kReadFrames * channels, &count) == wmafile::kOk;
        if (ok && count > 0)
            gathered.insert(gathered.end(), block, block + count);
        if (ok && (count == 0 || gathered.size() + size_t(kReadFrames * channels) > gathered.capacity())) {
            ok = sf_write_short(wav, gathered.data(), sf_count_t(gathered.size())) ==
                 sf_count_t(gathered.size());
            gathered.clear();
        }
        if (count == 0)
            break;
    }
    ok = wma->Close() == wmafile::kOk && ok;
    wma->Release();
    if (wav)
        ok = sf_close(wav) == 0 && ok;
    return ok ? 0 : 1;
}

// A WAV to WMA (format 3) or WMA to WAV (format 1) task through the pipeline, as the batch runner runs it.
int PipelineConvert(int format, const QString& in, const QString& out, int rate, int channels) {
    WmaComponents components;
    if (!components.isReady() ||
        !components.setProfileFile(QCoreApplication::applicationDirPath() + QStringLiteral("/Sonavert.prx")))
        return 2;
    OutputSettings settings;
    settings.outputFormat = format;
    settings.wmaProfileIndex = kDefaultProfile;
    CConversionTask task;
    task.sourcePath = in;
    task.destinationPath = out;
    task.sourceFormat = format == AudioFormat::Wma ? AudioFormat::Wav : AudioFormat::Wma;
    task.sourceSampleRate = uint32_t(rate);
    task.sourceChannels = uint32_t(channels);
    DeriveTaskOutput(task, settings, 0);
    return RunConversion(task, settings);
}

struct Comparison {
    const char* name;
    QStringList oursArgs;
    QString ours; // our output, removed before each of our runs
    QStringList peerArgs;
    QString peerOutput;
};

bool Measure(const QString& self, const QString& ffmpeg, const Comparison& comparison) {
    const SideBySide runs = BestOfInTurns(kRepeats, {self, comparison.oursArgs, comparison.ours},
                                          {ffmpeg, comparison.peerArgs, comparison.peerOutput});
    if (!runs.ok()) {
        std::fprintf(stderr, "%s failed (sonavert %d, ffmpeg %d)\n", comparison.name, runs.ours.ok,
                     runs.peer.ok);
        return false;
    }
    const ChildRun& ours = runs.ours;
    const ChildRun& peer = runs.peer;
    const double ratio = ours.seconds / peer.seconds;
    std::printf("%-26s %11.3f %9.3f %7.2f %7.2f %9.2f %13.1f %11.1f  %s\n", comparison.name, ours.seconds,
                peer.seconds, ratio, kTimeTarget, ours.cpuSeconds / peer.cpuSeconds, ours.peakMiB,
                peer.peakMiB, ratio <= kTimeTarget ? "met" : "MISSED");
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QStringLiteral("--encode"))
        return Encode(args[2], args[3]);
    if (args.size() == 6 && args[1] == QStringLiteral("--decode"))
        return Decode(args[2], args[3], args[4].toInt(), args[5].toInt());
    if (args.size() == 7 && args[1] == QStringLiteral("--pipeline"))
        return PipelineConvert(args[2].toInt(), args[3], args[4], args[5].toInt(), args[6].toInt());

    const int minutes = args.size() > 1 ? args[1].toInt() : 10;
    if (minutes < 1) {
        std::fprintf(stderr, "usage: bench_wma [minutes]\n");
        return 2;
    }
    const QString ffmpeg = QStringLiteral("/usr/bin/ffmpeg");
    QTemporaryDir dir;
    const QString self = app.applicationFilePath();
    const QString wav = dir.filePath(QStringLiteral("source.wav"));
    if (!WriteToneWav(wav, minutes, 44100)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(wav));
        return 1;
    }
    // Both decoders read the file our encode leaves behind.
    const QString oursWma = dir.filePath(QStringLiteral("ours.wma"));
    const QString ffmpegWma = dir.filePath(QStringLiteral("ffmpeg.wma"));
    const QString oursWav = dir.filePath(QStringLiteral("ours.wav"));
    const QString ffmpegWav = dir.filePath(QStringLiteral("ffmpeg.wav"));
    const QStringList quiet = {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")};
    const Comparison comparisons[] = {
        {"WAV -> WMA 128k / ffmpeg",
         {QStringLiteral("--encode"), wav, oursWma},
         oursWma,
         quiet + QStringList{QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                             QStringLiteral("-b:a"), QStringLiteral("128k"), ffmpegWma},
         ffmpegWma},
        {"WMA -> WAV 16 / ffmpeg",
         {QStringLiteral("--decode"), oursWma, oursWav, QStringLiteral("44100"), QStringLiteral("2")},
         oursWav,
         quiet + QStringList{QStringLiteral("-i"), oursWma, ffmpegWav},
         ffmpegWav},
        {"pipeline WAV -> WMA 128k",
         {QStringLiteral("--pipeline"), QStringLiteral("3"), wav, oursWma, QStringLiteral("44100"),
          QStringLiteral("2")},
         oursWma,
         quiet + QStringList{QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                             QStringLiteral("-b:a"), QStringLiteral("128k"), ffmpegWma},
         ffmpegWma},
        {"pipeline WMA -> WAV 16",
         {QStringLiteral("--pipeline"), QStringLiteral("1"), oursWma, oursWav, QStringLiteral("44100"),
          QStringLiteral("2")},
         oursWav,
         quiet + QStringList{QStringLiteral("-i"), oursWma, ffmpegWav},
         ffmpegWav},
    };

    std::printf("%d min of 44.1 kHz stereo 16-bit, best of %d runs each; target: <= %.1fx ffmpeg's time\n",
                minutes, kRepeats, kTimeTarget);
    std::printf("%-26s %11s %9s %7s %7s %9s %13s %11s  %s\n", "conversion", "sonavert s", "ffmpeg s", "ratio",
                "target", "cpu ratio", "sonavert MiB", "ffmpeg MiB", "target");
    bool allRan = true;
    for (const Comparison& comparison : comparisons)
        allRan = Measure(self, ffmpeg, comparison) && allRan;
    return allRan ? 0 : 1;
}
