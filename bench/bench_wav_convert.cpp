// WAV to 16-bit WAV through the threaded pipeline, against sox doing the same, in one run: a plain
// copy, a rate change (48000 -> 44100) and a channel change (stereo -> mono).
//
//   bench_wav_convert [minutes]                          generates the sources, runs both tools, prints
//   bench_wav_convert --convert IN OUT RATEINDEX CHANNELS (internal) one conversion through ConvertTask
//
// Each conversion runs in a child process, so each peak memory figure is that conversion's own.
#include "bench/bench_support.h"
#include "engine/output_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sndfile.h>

namespace {

// The child's side of the benchmark; its return value becomes the exit status that RunChild
// checks. It gives 2 when the source cannot be opened, apart from the 1 of a failed conversion.
int ConvertOnce(const QString& source, const QString& destination, int rateIndex, int channels) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(source).constData(), SFM_READ, &info);
    if (!file)
        return 2;
    // Only the header was needed, for the rate, channels and length; the pipeline gets the path,
    // not this handle.
    sf_close(file);

    OutputSettings settings;
    settings.outputFormat = AudioFormat::Wav;
    settings.wavSubFormat = 1;
    settings.wavRateIndex = rateIndex;
    settings.wavChannels = channels;
    CConversionTask task;
    task.sourcePath = source;
    task.destinationPath = destination;
    task.sourceFormat = AudioFormat::Wav;
    task.sourceSampleRate = static_cast<uint32_t>(info.samplerate);
    task.sourceChannels = static_cast<uint32_t>(info.channels);
    // The length is passed in samples over all channels, not frames: one minute of 44.1k stereo is
    // 2,646,000 frames and 5,292,000 samples. The source fields are set before this call, and the
    // task must have its output fields before RunConversion.
    DeriveTaskOutput(task, settings, static_cast<uint64_t>(info.frames * info.channels));
    return RunConversion(task, settings);
}

// `rateIndex` and `channels` steer our side and `soxOptions` the peer, so a changed row must ask
// both for the same result.
struct Scenario {
    const char* name;
    int sourceRate;
    int rateIndex; // into SampleRateTable, 0 automatic
    int channels;  // 0 automatic
    QStringList soxOptions;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program starts itself in this mode, with its own name and five arguments making six.
    // This has to come before the first argument is read as a number of minutes.
    if (args.size() == 6 && args[1] == QStringLiteral("--convert"))
        return ConvertOnce(args[2], args[3], args[4].toInt(), args[5].toInt());

    const int minutes = args.size() > 1 ? args[1].toInt() : 10;
    const Scenario scenarios[] = {
        {"44.1k stereo -> 16-bit", 44100, 0, 0, {QStringLiteral("-b"), QStringLiteral("16")}},
        {"48k stereo -> 44.1k", 48000, 8, 0, {QStringLiteral("-r"), QStringLiteral("44100")}},
        {"44.1k stereo -> mono", 44100, 0, 1, {QStringLiteral("-c"), QStringLiteral("1")}},
    };
    QTemporaryDir dir;
    const QString self = app.applicationFilePath();
    const QString output = dir.filePath(QStringLiteral("out.wav"));
    std::printf("16-bit WAV through the pipeline against sox (best of 3 runs each)\n");
    std::printf("%-24s %7s %11s %8s %7s %13s %8s\n", "conversion", "minutes", "sonavert s", "sox s", "ratio",
                "sonavert MiB", "sox MiB");
    for (const Scenario& scenario : scenarios) {
        for (int length : {1, minutes}) {
            // The name holds rate and length, so the third scenario finds the 44.1k sources of the
            // first and only the missing ones are generated.
            const QString source =
                dir.filePath(QStringLiteral("in%1-%2.wav").arg(scenario.sourceRate).arg(length));
            if (!QFile::exists(source) && !WriteToneWav(source, length, scenario.sourceRate)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
                return 1;
            }
            // Both tools write to the same path, which works because BestOf removes the file
            // before each run.
            const ChildRun ours =
                BestOf(3, self,
                       {QStringLiteral("--convert"), source, output, QString::number(scenario.rateIndex),
                        QString::number(scenario.channels)},
                       output);
            const ChildRun sox =
                BestOf(3, QStringLiteral("sox"),
                       QStringList{source} + scenario.soxOptions + QStringList{output}, output);
            if (!ours.ok || !sox.ok) {
                std::fprintf(stderr, "a conversion failed (sonavert %d, sox %d)\n", ours.ok, sox.ok);
                return 1;
            }
            // A ratio above 1 means that sonavert took longer: 3 s against 2 s prints 1.50.
            std::printf("%-24s %7d %11.3f %8.3f %7.2f %13.1f %8.1f\n", scenario.name, length, ours.seconds,
                        sox.seconds, ours.seconds / sox.seconds, ours.peakMiB, sox.peakMiB);
        }
    }
    return 0;
}
