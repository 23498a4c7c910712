// WAV to 16-bit WAV through the threaded pipeline, against sox doing the same, in one run.
//
//   bench_wav_convert [minutes]            generates the sources, runs both tools, prints the figures
//   bench_wav_convert --convert IN OUT     (internal) one conversion through ConvertTask
//
// Each conversion runs in a child process, so each peak memory figure is that conversion's own.
#include "bench_support.h"
#include "conversion_observer.h"
#include "output_settings.h"
#include "pipeline.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sndfile.h>

namespace {

class SilentObserver : public ConversionObserver {
public:
    void postLog(const QString& line, LogSeverity severity) override {
        if (severity == LOG_ERROR)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    void ReportProgress(float, float, bool) override {}
    void setTitle(const QString&) override {}
    void setSourceText(const QString&) override {}
    void setDestinationText(const QString&) override {}
    void postDone() override {}
    void showErrorBox(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

int ConvertOnce(const QString& source, const QString& destination) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(source).constData(), SFM_READ, &info);
    if (!file)
        return 2;
    sf_close(file);

    OutputSettings settings;
    settings.outputFormat = AudioFormat::Wav;
    settings.wavSubFormat = 1;
    auto run = std::make_shared<TaskRun>();
    run->task.sourcePath = source;
    run->task.destinationPath = destination;
    run->task.sourceFormat = AudioFormat::Wav;
    run->task.sourceSampleRate = static_cast<uint32_t>(info.samplerate);
    run->task.sourceChannels = static_cast<uint32_t>(info.channels);
    DeriveTaskOutput(run->task, settings, static_cast<uint64_t>(info.frames * info.channels));

    SampleBufferOwner buffers;
    run->control = std::make_shared<ConversionControl>();
    run->control->buffers = buffers.buffers();
    run->control->observer = std::make_shared<SilentObserver>();
    run->control->settings = settings;
    run->control->samplesTotal = run->task.totalOutputSamples;
    run->control->running = 1;

    const int result = ConvertTask(run);
    if (auto encoder = run->control->encoderThread.take())
        encoder->waitFor(std::chrono::seconds(60));
    return result == 1 && run->control->isRunning() ? 0 : 1;
}

bool WriteSource(const QString& path, int minutes) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> block(2 * 44100);
    for (int second = 0; second < minutes * 60; ++second) {
        for (int i = 0; i < 44100; ++i) {
            const double t = double(second * 44100 + i) / 44100.0;
            block[size_t(2 * i)] = short(12000 * std::sin(2 * std::numbers::pi * 440 * t));
            block[size_t(2 * i + 1)] = short(9000 * std::sin(2 * std::numbers::pi * 554.37 * t));
        }
        sf_writef_short(file, block.data(), 44100);
    }
    return sf_close(file) == 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QStringLiteral("--convert"))
        return ConvertOnce(args[2], args[3]);

    const int minutes = args.size() > 1 ? args[1].toInt() : 10;
    QTemporaryDir dir;
    const QString self = app.applicationFilePath();
    std::printf("WAV 44.1 kHz stereo 16-bit -> WAV 16-bit (best of 3 runs each)\n");
    std::printf("%8s %12s %12s %8s %14s %14s\n", "minutes", "sonavert s", "sox s", "ratio", "sonavert MiB",
                "sox MiB");
    for (int length : {1, minutes}) {
        const QString source = dir.filePath(QStringLiteral("in%1.wav").arg(length));
        if (!WriteSource(source, length)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
            return 1;
        }
        int counter = 0;
        auto output = [&] { return dir.filePath(QStringLiteral("out%1.wav").arg(++counter)); };
        const ChildRun ours = BestOf(3, self, {QStringLiteral("--convert"), source, output()});
        const ChildRun sox =
            BestOf(3, QStringLiteral("sox"), {source, QStringLiteral("-b"), QStringLiteral("16"), output()});
        if (!ours.ok || !sox.ok) {
            std::fprintf(stderr, "a conversion failed (sonavert %d, sox %d)\n", ours.ok, sox.ok);
            return 1;
        }
        std::printf("%8d %12.3f %12.3f %8.2f %14.1f %14.1f\n", length, ours.seconds, sox.seconds,
                    ours.seconds / sox.seconds, ours.peakMiB, sox.peakMiB);
        for (int i = 1; i <= counter; ++i)
            QFile::remove(dir.filePath(QStringLiteral("out%1.wav").arg(i)));
    }
    return 0;
}
