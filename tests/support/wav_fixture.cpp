/*
 * Makes audio files for tests, reads them back, and runs conversions on them without a window. A
 * test typically writes a source with WriteWav or WriteToneWav, builds a task from it with one of
 * the task makers, which probe the source for its rate, channels and length, and passes it to
 * RunTask or, through MakeBatch, to RunBatchToEnd. Both ways share one set of sample buffers that
 * lasts as long as the process, so conversions started here must not overlap.
 */
#include "tests/support/wav_fixture.h"

#include "engine/formats/format_table.h"
#include "engine/pipeline/pipeline.h"
#include "engine/pipeline/sample_convert.h"
#include "engine/program_folder.h"
#include "platform/component_registry/component_registry.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <numbers>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fixture {

// The name is passed to the system as raw bytes, so it may hold bytes that no QString would encode
// to. An existing file of that name makes the copy fail instead of being overwritten.
bool CopyUnderRawName(const QString& source, const QString& folder, const QByteArray& rawName) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    const QByteArray native = QFile::encodeName(folder) + '/' + rawName;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    // The close stands first so that the descriptor is released even when the write fell short.
    return ::close(fd) == 0 && written;
}

namespace {

// The depth of a lossless source as the properties readers tell it; lossy streams have none.
void SetSourceDepth(CConversionTask& task, int format) {
    // The mask removes the container and byte order bits, so a 16-bit WAV and a 16-bit FLAC take
    // the same case.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        task.sourceBitsPerSample = 8;
        break;
    case SF_FORMAT_PCM_16:
        task.sourceBitsPerSample = 16;
        break;
    case SF_FORMAT_PCM_24:
        task.sourceBitsPerSample = 24;
        break;
    case SF_FORMAT_PCM_32:
        task.sourceBitsPerSample = 32;
        break;
    case SF_FORMAT_FLOAT:
        task.sourceBitsPerSample = 32;
        task.sourceFloatingPoint = true;
        break;
    case SF_FORMAT_DOUBLE:
        task.sourceBitsPerSample = 64;
        task.sourceFloatingPoint = true;
        break;
    default:
        break;
    }
}

SampleBufferOwner& Buffers() {
    static SampleBufferOwner owner; // created once, as the main window does
    return owner;
}

} // namespace

QString RowPath(const QString& folder, const QString& suffix) {
    // Gives each data row of a test its own file: function "decodes" with tag "24 bit/mono"
    // becomes "decodes_24_bit_mono". Tags that differ only in punctuation get the same path.
    QString name = QString::fromLatin1(QTest::currentTestFunction()) + u'_' +
                   QString::fromLatin1(QTest::currentDataTag());
    for (QChar& c : name) {
        if (!c.isLetterOrNumber())
            c = u'_';
    }
    return folder + u'/' + name + suffix;
}

// Calls sample with a frame number and a channel, frame by frame and channel by channel within
// each frame, so a generator that keeps state can rely on that order. Returns false if the file
// cannot be opened, written in full or closed.
bool WriteWav(const QString& path, int sampleRate, int channels, int format, int64_t frames,
              const std::function<double(int64_t, int)>& sample) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Floating formats keep doubles exactly; integer formats get the full-scale integer.
    const bool floating =
        (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT || (format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE;
    constexpr int64_t kChunk = 4096;
    std::vector<double> doubles(static_cast<size_t>(kChunk * channels));
    std::vector<int32_t> ints(doubles.size());
    bool ok = true;
    for (int64_t start = 0; start < frames && ok; start += kChunk) {
        // The last chunk takes what is left: 10000 frames go out as 4096, 4096 and 1808.
        const int64_t count = std::min(kChunk, frames - start);
        for (int64_t f = 0; f < count; ++f) {
            for (int c = 0; c < channels; ++c) {
                const double v = sample(start + f, c);
                doubles[size_t(f * channels + c)] = v;
                ints[size_t(f * channels + c)] = FloatToSample(v);
            }
        }
        // The library counts frames here, not samples. A short count ends the loop.
        ok = floating ? sf_writef_double(file, doubles.data(), count) == count
                      : sf_writef_int(file, ints.data(), count) == count;
    }
    // Closing comes first in the condition, so the file is closed after a failed write as well.
    return sf_close(file) == 0 && ok;
}

bool WriteToneWav(const QString& path, int sampleRate, int channels, int format, int64_t frames, double hz,
                  double level) {
    return WriteWav(path, sampleRate, channels, format, frames, [=](int64_t frame, int channel) {
        // Each channel starts 0.7 radians after the one before, so channels that were swapped or
        // mixed can be told apart: at frame 0, channel 0 is 0 and channel 1 is about 0.64 times
        // the level.
        return level * std::sin(2.0 * std::numbers::pi * hz * double(frame) / sampleRate + channel * 0.7);
    });
}

bool ReadWav(const QString& path, WavContent& content) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return false;
    content.sampleRate = info.samplerate;
    content.channels = info.channels;
    content.format = info.format;
    // Room for what the header promises; the list is cut to what was really read further down.
    const size_t count = static_cast<size_t>(info.frames * info.channels);
    content.samples.assign(count, 0);
    sf_count_t read = 0;
    const int sub = info.format & SF_FORMAT_SUBMASK;
    if (sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE) {
        // libsndfile hands floats to int readers unscaled; take them as doubles instead.
        std::vector<double> doubles(count);
        read = sf_readf_double(file, doubles.data(), info.frames);
        for (size_t i = 0; i < count; ++i)
            content.samples[i] = FloatToSample(doubles[i]);
    } else {
        read = sf_readf_int(file, content.samples.data(), info.frames);
    }
    // If a stereo header promises 1000 frames and 900 can be read, the 2000 samples shrink to
    // 1800, so no padding zeros pass for audio.
    content.samples.resize(static_cast<size_t>(read * info.channels));
    sf_close(file);
    return true;
}

OutputSettings WavSettings(int subFormat) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Wav;
    settings.wavSubFormat = subFormat;
    return settings;
}

CConversionTask MakeWavTask(const QString& source, const QString& destination,
                            const OutputSettings& settings) {
    CConversionTask task;
    task.sourcePath = source;
    task.destinationPath = destination;
    task.sourceFormat = AudioFormat::Wav;
    // Counted over all channels: 44100 stereo frames are 88200 samples. It stays 0 when the length
    // is unknown or the source cannot be opened.
    uint64_t totalSamples = 0;
    SF_INFO info{};
    if (SNDFILE* file = sf_open(QFile::encodeName(source).constData(), SFM_READ, &info)) {
        task.sourceSampleRate = static_cast<uint32_t>(info.samplerate);
        task.sourceChannels = static_cast<uint32_t>(info.channels);
        // libsndfile reports SF_COUNT_MAX frames for a stream whose length it cannot tell (a FLAC
        // file cut off before its STREAMINFO's count): no length, as the list would show none.
        if (info.frames > 0 && info.frames < SF_COUNT_MAX / 1024)
            totalSamples = static_cast<uint64_t>(info.frames) * static_cast<uint64_t>(info.channels);
        SetSourceDepth(task, info.format);
        sf_close(file);
    } else {
        // A source that cannot be opened still gets a task, with a plausible stream and no length,
        // so a test can convert a missing or damaged file and watch the failure.
        task.sourceSampleRate = 44100;
        task.sourceChannels = 2;
    }
    // Comes last in this and the other task makers, once the source's stream fields are filled in.
    DeriveTaskOutput(task, settings, totalSamples);
    return task;
}

CConversionTask MakeTask(const QString& source, const QString& destination, const OutputSettings& settings) {
    // Opus decodes at 48 kHz, not at the rate libsndfile reports, and libsndfile reads no M4A: the
    // format's own reader tells the stream the decoder delivers.
    if (const AudioFormatEntry* format = FormatOfFileName(source);
        format && (format->code == AudioFormat::Opus || format->code == AudioFormat::Aac)) {
        CConversionTask task;
        task.sourcePath = source;
        task.destinationPath = destination;
        task.sourceFormat = format->code;
        MediaProperties read;
        format->readProperties(read, source, nullptr);
        task.sourceSampleRate = read.sampleRate;
        task.sourceChannels = read.channels;
        task.sourceBitsPerSample = read.bitsPerSample;
        task.sourceFloatingPoint = read.floatingPoint;
        DeriveTaskOutput(task, settings, uint64_t(read.totalSamples));
        return task;
    }
    // For other formats libsndfile's details serve whatever the container, and just the format
    // code is replaced. A file name that no format claims stays WAV.
    CConversionTask task = MakeWavTask(source, destination, settings);
    const AudioFormatEntry* format = FormatOfFileName(source);
    task.sourceFormat = format ? format->code : AudioFormat::Wav;
    return task;
}

void SetTaskTexts(CConversionTask& task, const TagTexts& texts) {
    task.artist = texts[TagArtist];
    task.albumArtist = texts[TagAlbumArtist];
    task.album = texts[TagAlbum];
    task.track = texts[TagTrack];
    task.title = texts[TagTitle];
    task.genre = texts[TagGenre];
    task.year = texts[TagDate];
    task.comment = texts[TagComment];
}

CConversionTask MakeWmaTask(const WmaInstance& reader, const QString& source, const QString& destination,
                            const OutputSettings& settings) {
    CConversionTask task;
    task.sourcePath = source;
    task.destinationPath = destination;
    task.sourceFormat = AudioFormat::Wma;
    // These stay 0 when there is no reader or it cannot open the source, so the task then has no
    // rate, channels or length; MakeWavTask falls back to 44100 Hz stereo instead.
    int32_t rate = 0, channels = 0, frames = 0;
    if (reader && reader->OpenRead(ToComponentText(source).c_str()) == wmafile::kOk) {
        reader->GetSampleRate(&rate);
        reader->GetChannels(&channels);
        reader->GetLengthFrames(&frames);
        // The caller lends the reader, so the file is closed again before the task is handed back.
        reader->Close();
    }
    task.sourceSampleRate = uint32_t(rate);
    task.sourceChannels = uint32_t(channels);
    // Both factors are widened before multiplying: 1500000000 stereo frames make 3000000000
    // samples, more than 32 signed bits hold.
    DeriveTaskOutput(task, settings, uint64_t(frames) * uint64_t(channels));
    return task;
}

// Returns null at the first step that fails, with the reason in error; the caller owns the
// components otherwise.
std::unique_ptr<WmaComponents> StartWmaComponents(const QString& configFolder, const QString& library,
                                                  QString& error) {
    // Set before registering, so that whatever looks up the configuration folder from here on
    // finds the test's own. It applies to the whole process and is not put back afterwards.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder));
    if (!ComponentRegistry::Register(library, &error))
        return nullptr;
    auto components = std::make_unique<WmaComponents>();
    if (!components->isReady()) {
        error = components->creationErrors().join(u'\n');
        return nullptr;
    }
    if (!components->setProfileFile(ProgramFolder() + QStringLiteral("/Sonavert.prx"))) {
        error = QStringLiteral("the profile file was refused");
        return nullptr;
    }
    return components;
}

QString BuiltWmaComponent() {
    return ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll");
}

OutputSettings WmaSettings(int profile) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Wma;
    settings.wmaProfileIndex = profile;
    return settings;
}

// Sets up by hand what a run needs and returns when the conversion ends or the wait limit is
// reached. The observer is shared with the result, so the caller can still read it once the run is
// gone.
TaskResult RunTask(const CConversionTask& task, const OutputSettings& settings) {
    TaskResult outcome;
    outcome.observer = std::make_shared<HeadlessObserver>();
    auto run = std::make_shared<TaskRun>();
    run->task = task;
    run->control = std::make_shared<ConversionControl>();
    run->control->observer = outcome.observer;
    run->control->buffers = Buffers().buffers();
    run->control->settings = settings;
    run->control->samplesTotal = task.totalOutputSamples;
    run->control->running = true;
    // The buffers are shared with earlier runs, whose leftover state must be gone before any stage
    // starts.
    run->control->buffers->reset();

    const TaskEnd end = ConvertTaskAndWait(run, kStageWaitLimit);
    outcome.result = end.decoderResult;
    outcome.running = end.converted;
    return outcome;
}

// Makes writing fail partway, as a full disk would. The limit covers the whole process, so other
// files written during the run are bound by it too.
TaskResult RunTaskWithFileSizeLimit(const CConversionTask& task, const OutputSettings& settings,
                                    uint64_t bytes) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The signal's default action would end the process; ignored, it lets the write fail with an
    // error that the encoder can see. This has to precede the limit, and it stays in force after
    // the return.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // Only the soft limit is lowered: an ordinary process may raise that again up to the hard
    // limit, but could not restore a lowered hard limit.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    TaskResult result = RunTask(task, settings);
    setrlimit(RLIMIT_FSIZE, &old);
    return result;
}

std::shared_ptr<ConversionBatch> MakeBatch(std::vector<CConversionTask> tasks, const OutputSettings& settings,
                                           std::shared_ptr<HeadlessObserver> observer) {
    auto batch = std::make_shared<ConversionBatch>();
    // The total is added up before the tasks are moved into the batch, which leaves this list
    // without them.
    for (const CConversionTask& task : tasks)
        batch->control->samplesTotal += task.totalOutputSamples;
    batch->tasks = std::move(tasks);
    batch->control->observer = std::move(observer);
    batch->control->buffers = Buffers().buffers();
    batch->control->settings = settings;
    return batch;
}

// Returns at once if the batch does not start; otherwise the worker thread is taken out of the
// batch and waited for, five minutes at most. Nothing is returned, so a test reads the outcome
// from the batch and its observer.
void RunBatchToEnd(const std::shared_ptr<ConversionBatch>& batch) {
    if (!StartBatch(batch))
        return;
    if (auto worker = batch->workerThread.take())
        worker->waitFor(std::chrono::minutes(5));
}

} // namespace fixture
