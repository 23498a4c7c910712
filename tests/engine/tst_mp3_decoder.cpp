// MP3 to WAV through the threaded pipeline: fidelity against an independent decoder, formats mpg123
// cannot deliver, damaged and foreign sources, and the life of the shared decoding handle.
#include "engine/formats/mp3/mp3_codec.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/pipeline/pipeline.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mpg123.h>
#include <optional>
#include <sndfile.h>
#include <thread>
#include <unistd.h>

using namespace fixture;

namespace {

constexpr double kToneHz = 997.0;
constexpr double kToneLevel = 0.5;
// One MPEG-1 layer III frame: the granularity at which decoders may disagree about where a stream ends.
constexpr int64_t kFrameSamples = 1152;

// A task as the task builder makes it from a file-list entry: the listed rate, channels and length.
CConversionTask MakeMp3Task(const QString& source, const QString& destination, uint32_t rate,
                            uint32_t channels, uint64_t totalSamples) {
    CConversionTask task;
    task.sourcePath = source;
    task.destinationPath = destination;
    task.sourceFormat = AudioFormat::Mp3;
    task.sourceSampleRate = rate;
    task.sourceChannels = channels;
    DeriveTaskOutput(task, WavSettings(), totalSamples);
    return task;
}

// ffmpeg is the independent tool that makes the MP3 fixtures and decodes them for reference.
class Ffmpeg {
public:
    bool found() const { return !m_program.isEmpty(); }

    // Runs ffmpeg quietly to completion, overwriting its outputs.
    bool run(const QStringList& arguments) const {
        return RunTool(m_program, QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                              QStringLiteral("-nostdin"), QStringLiteral("-y")} +
                                      arguments);
    }

    bool encodeMp3(const QString& wav, const QString& mp3, int kbps) const {
        return run({QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                    QStringLiteral("-b:a"), QStringLiteral("%1k").arg(kbps), mp3});
    }

    // What ffmpeg's own MP3 decoder gets out of a file, as full-scale 32-bit samples.
    bool decode(const QString& mp3, std::vector<int32_t>& samples) const {
        const QString raw = mp3 + QStringLiteral(".s32");
        if (!run({QStringLiteral("-i"), mp3, QStringLiteral("-f"), QStringLiteral("s32le"), raw}))
            return false;
        QFile file(raw);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray pcm = file.readAll();
        samples.resize(size_t(pcm.size()) / sizeof(int32_t));
        std::memcpy(samples.data(), pcm.constData(), samples.size() * sizeof(int32_t));
        return !samples.empty();
    }
    // Samples (all channels) that ffmpeg decodes from a file; -1 when it fails.
    int64_t decodedSamples(const QString& mp3) const {
        std::vector<int32_t> samples;
        return decode(mp3, samples) ? int64_t(samples.size()) : -1;
    }

private:
    QString m_program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
};

// Frequency of a steady tone on one channel from its rising zero crossings, away from the edges.
double ToneFrequency(const std::vector<int32_t>& samples, int channels, int channel, int sampleRate) {
    const size_t frames = samples.size() / size_t(channels);
    size_t first = 0, last = 0, crossings = 0;
    for (size_t f = frames / 10 + 1; f < frames - frames / 10; ++f) {
        if (samples[(f - 1) * size_t(channels) + size_t(channel)] < 0 &&
            samples[f * size_t(channels) + size_t(channel)] >= 0) {
            if (crossings == 0)
                first = f;
            last = f;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : double(crossings - 1) * sampleRate / double(last - first);
}

// Root-mean-square level of one channel as a fraction of full scale, away from the edges.
double RmsLevel(const std::vector<int32_t>& samples, int channels, int channel) {
    const size_t frames = samples.size() / size_t(channels);
    double sum = 0;
    for (size_t f = frames / 10; f < frames - frames / 10; ++f) {
        const double v = samples[f * size_t(channels) + size_t(channel)] / 2147483648.0;
        sum += v * v;
    }
    return std::sqrt(sum / double(frames - frames / 10 * 2));
}

int64_t Frames(const WavContent& content) {
    return int64_t(content.samples.size()) / content.channels;
}

} // namespace

class TestMp3Decoder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Ffmpeg m_ffmpeg;
    // Created once, as the main window does at start-up; some tests take it away for a while.
    std::optional<Mpg123Library> m_mpg123;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A tone WAV encoded to MP3 by ffmpeg; returns the MP3's path, or an empty string on failure.
    QString makeToneMp3(const QString& name, int rate, int channels, int64_t frames, int kbps) {
        const QString wav = path(name + QStringLiteral(".src.wav"));
        const QString mp3 = path(name + QStringLiteral(".mp3"));
        if (!WriteToneWav(wav, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames, kToneHz, kToneLevel))
            return {};
        return m_ffmpeg.encodeMp3(wav, mp3, kbps) ? mp3 : QString();
    }

    static QByteArray readAll(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool writeAll(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    // A run with its own batch state, for tests that drive ConvertTask on a thread of their own.
    static std::shared_ptr<TaskRun> makeRun(const CConversionTask& task,
                                            std::shared_ptr<HeadlessObserver> observer) {
        auto run = std::make_shared<TaskRun>();
        run->task = task;
        run->control = MakeBatch({}, WavSettings(), std::move(observer))->control;
        run->control->samplesTotal = task.totalOutputSamples;
        run->control->running = true;
        run->control->buffers->reset();
        return run;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_ffmpeg.found(), "ffmpeg is not on the PATH; scripts/setup.sh installs it");
        m_mpg123.emplace();
        QVERIFY2(m_mpg123->isReady(), qPrintable(m_mpg123->startError()));
    }

    void decodesToneAtTheListedRateAndChannels_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("kbps");
        QTest::newRow("44100 stereo") << 44100 << 2 << 128;
        QTest::newRow("48000 stereo") << 48000 << 2 << 160;
        QTest::newRow("22050 mono") << 22050 << 1 << 64;
        QTest::newRow("32000 mono") << 32000 << 1 << 64;
    }
    void decodesToneAtTheListedRateAndChannels() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, kbps);

        const QString name = QStringLiteral("tone%1x%2").arg(rate).arg(channels);
        // Not a whole number of MPEG frames, so the encoder's padding has to be trimmed again.
        const QString mp3 = makeToneMp3(name, rate, channels, int64_t(rate) * 2 + 777, kbps);
        QVERIFY(!mp3.isEmpty());
        std::vector<int32_t> independent;
        QVERIFY(m_ffmpeg.decode(mp3, independent));
        const auto reference = int64_t(independent.size());

        const QString output = path(name + QStringLiteral(".out.wav"));
        const CConversionTask task =
            MakeMp3Task(mp3, output, uint32_t(rate), uint32_t(channels), uint64_t(reference));
        QCOMPARE(task.needsResampling, 0);
        const TaskResult result = RunTask(task, WavSettings());
        QCOMPARE(result.result, 1);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(result.observer->errors().isEmpty());

        WavContent out;
        QVERIFY(ReadWav(output, out));
        QCOMPARE(out.sampleRate, rate);
        QCOMPARE(out.channels, channels);
        const int64_t decoded = int64_t(out.samples.size());
        QVERIFY2(std::llabs(decoded - reference) <= kFrameSamples * channels,
                 qPrintable(QStringLiteral("mpg123 %1, ffmpeg %2").arg(decoded).arg(reference)));

        // Full-scale 32-bit samples in the stream's own channel order: sample for sample what the
        // independent decoder makes of the file, to the output's last bit, and so the same tone.
        int64_t worst = 0;
        for (size_t i = 0; i < std::min(out.samples.size(), independent.size()); ++i)
            worst = std::max<int64_t>(worst,
                                      std::llabs((int64_t(out.samples[i]) >> 16) - (independent[i] >> 16)));
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        for (int c = 0; c < channels; ++c) {
            const double hz = ToneFrequency(out.samples, channels, c, rate);
            QVERIFY2(std::abs(hz - kToneHz) < 1.0, qPrintable(QString::number(hz)));
            const double dB =
                20.0 * std::log10(RmsLevel(out.samples, channels, c) / RmsLevel(independent, channels, c));
            QVERIFY2(std::abs(dB) < 0.05, qPrintable(QString::number(dB)));
        }

        const auto progress = result.observer->progress();
        QVERIFY(!progress.empty() && progress.back().final);
    }

    void listedFormatMpg123CannotDeliverFailsBeforeOpening_data() {
        QTest::addColumn<uint>("rate");
        QTest::addColumn<uint>("channels");
        QTest::newRow("96000 Hz") << 96000u << 2u;
        QTest::newRow("44000 Hz") << 44000u << 1u;
        QTest::newRow("six channels") << 44100u << 6u;
        QTest::newRow("never filled in") << 0xFFFFFFFFu << 0xFFFFFFFFu;
    }
    void listedFormatMpg123CannotDeliverFailsBeforeOpening() {
        QFETCH(uint, rate);
        QFETCH(uint, channels);
        // Not MP3 at all: had the decoder opened it, the error would be mpg123's, not the format's.
        const QString source = path(QStringLiteral("format%1x%2.mp3").arg(rate).arg(channels));
        QVERIFY(writeAll(source, QByteArray(4000, 'x')));

        CConversionTask task = MakeMp3Task(source, source + QStringLiteral(".out.wav"), 44100, 2, 1000);
        task.sourceSampleRate = rate;
        task.sourceChannels = channels;
        const TaskResult result = RunTask(task, WavSettings());
        QCOMPARE(result.result, 0);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(), QStringList{QStringLiteral("Invalid Format!")});
    }

    void streamUnlikeItsListingIsConvertedNotMisread_data() {
        QTest::addColumn<int>("streamRate");
        QTest::addColumn<int>("streamChannels");
        QTest::addColumn<int>("listedRate");
        QTest::addColumn<int>("listedChannels");
        QTest::newRow("48000 stream listed as 44100") << 48000 << 2 << 44100 << 2;
        QTest::newRow("mono stream listed as stereo") << 22050 << 1 << 22050 << 2;
        QTest::newRow("stereo stream listed as mono") << 44100 << 2 << 44100 << 1;
    }
    void streamUnlikeItsListingIsConvertedNotMisread() {
        QFETCH(int, streamRate);
        QFETCH(int, streamChannels);
        QFETCH(int, listedRate);
        QFETCH(int, listedChannels);

        // The file changed since it was listed. mpg123 is allowed the listed format only, so it
        // converts the stream into it; read as anything else the tone would change pitch or length.
        const QString name = QStringLiteral("unlike%1x%2").arg(streamRate).arg(streamChannels);
        const int64_t frames = int64_t(streamRate) * 2;
        const QString mp3 = makeToneMp3(name, streamRate, streamChannels, frames, 128);
        QVERIFY(!mp3.isEmpty());
        const double seconds = double(frames) / streamRate;
        const auto listedTotal = uint64_t(seconds * listedRate) * uint64_t(listedChannels);

        const QString output = path(name + QStringLiteral(".out.wav"));
        const CConversionTask task =
            MakeMp3Task(mp3, output, uint32_t(listedRate), uint32_t(listedChannels), listedTotal);
        QCOMPARE(task.needsResampling, 0);
        const TaskResult result = RunTask(task, WavSettings());
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));

        WavContent out;
        QVERIFY(ReadWav(output, out));
        QCOMPARE(out.sampleRate, listedRate);
        QCOMPARE(out.channels, listedChannels);
        QVERIFY2(std::abs(double(Frames(out)) / listedRate - seconds) < double(kFrameSamples) / streamRate,
                 qPrintable(QString::number(double(Frames(out)) / listedRate)));
        for (int c = 0; c < listedChannels; ++c) {
            const double hz = ToneFrequency(out.samples, listedChannels, c, listedRate);
            QVERIFY2(std::abs(hz - kToneHz) < 2.0, qPrintable(QString::number(hz)));
        }
    }

    void damagedStreamConvertsUpToTheDamage_data() {
        QTest::addColumn<bool>("junkInTheMiddle");
        QTest::newRow("cut off in the middle of a frame") << false;
        QTest::newRow("junk in the middle") << true;
    }
    void damagedStreamConvertsUpToTheDamage() {
        QFETCH(bool, junkInTheMiddle);
        const QString name = QStringLiteral("damaged%1").arg(junkInTheMiddle);
        const QString intact = makeToneMp3(name, 44100, 2, 44100 * 4, 128);
        QVERIFY(!intact.isEmpty());
        const QByteArray bytes = readAll(intact);
        const qsizetype cut = bytes.size() * 55 / 100 + 7;

        // What an independent decoder makes of the part before the damage.
        const QString head = path(name + QStringLiteral(".head.mp3"));
        QVERIFY(writeAll(head, bytes.left(cut)));
        const int64_t reference = m_ffmpeg.decodedSamples(head);
        QVERIFY(reference > 0);

        // Longer than mpg123 searches for the next frame, so it cannot resynchronise past it.
        const QString damaged = path(name + QStringLiteral(".damaged.mp3"));
        QVERIFY(writeAll(damaged, junkInTheMiddle ? bytes.left(cut) + QByteArray(8000, ' ') + bytes.mid(cut)
                                                  : bytes.left(cut)));

        const QString output = path(name + QStringLiteral(".out.wav"));
        const TaskResult result =
            RunTask(MakeMp3Task(damaged, output, 44100, 2, 44100 * 4 * 2), WavSettings());
        QCOMPARE(result.result, 1);
        QVERIFY(result.running);
        QVERIFY(result.observer->errors().isEmpty());

        WavContent out;
        QVERIFY(ReadWav(output, out));
        const int64_t decoded = int64_t(out.samples.size());
        QVERIFY2(std::llabs(decoded - reference) <= 2 * kFrameSamples * 2,
                 qPrintable(QStringLiteral("mpg123 %1, ffmpeg %2").arg(decoded).arg(reference)));
        QVERIFY(std::abs(ToneFrequency(out.samples, 2, 0, 44100) - kToneHz) < 1.0);
    }

    void unusableSourceFailsWithItsText_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // a pattern for the one error line
        const QString trouble = QStringLiteral("^Trouble with mpg123: \\S.*$");
        QTest::newRow("missing file")
            << QStringLiteral("missing") << QStringLiteral("^File Error: No such file or directory$");
        QTest::newRow("text named .mp3") << QStringLiteral("text") << trouble;
        QTest::newRow("Ogg Vorbis named .mp3") << QStringLiteral("ogg") << trouble;
        // A file of no bytes is refused before mpg123 sees it, whatever the previous task left in it.
        QTest::newRow("empty file named .mp3")
            << QStringLiteral("empty") << QStringLiteral("^File Error: The file is empty$");
        QTest::newRow("no mpg123 library")
            << QStringLiteral("nolibrary")
            << QStringLiteral("^%1$").arg(QRegularExpression::escape(
                   QStringLiteral("Trouble with mpg123: %1")
                       .arg(QString::fromLatin1(mpg123_plain_strerror(MPG123_BAD_HANDLE)))));
    }
    void unusableSourceFailsWithItsText() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);

        const QString source = path(kind + QStringLiteral(".mp3"));
        if (kind == QStringLiteral("text"))
            QVERIFY(writeAll(source, QByteArray("Shopping list:\n- milk\n- bread\n").repeated(100)));
        if (kind == QStringLiteral("empty"))
            QVERIFY(writeAll(source, {}));
        if (kind == QStringLiteral("ogg"))
            QVERIFY(m_ffmpeg.run({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1"),
                                  QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-f"),
                                  QStringLiteral("ogg"), source}));
        if (kind == QStringLiteral("nolibrary")) {
            QVERIFY(!makeToneMp3(kind, 44100, 2, 44100, 128).isEmpty());
            m_mpg123.reset();
        }

        const TaskResult result = RunTask(
            MakeMp3Task(source, path(kind + QStringLiteral(".out.wav")), 44100, 2, 88200), WavSettings());
        if (kind == QStringLiteral("nolibrary"))
            m_mpg123.emplace();

        QCOMPARE(result.result, 0);
        QVERIFY(!result.running);
        const QStringList errors = result.observer->errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(QRegularExpression(expected).match(errors.front()).hasMatch(), qPrintable(errors.front()));
    }

    // A decode whose owner's handle is held elsewhere (a parallel task, or the decode of an abandoned
    // batch) decodes with a handle of its own instead of waiting for it.
    void decodeWhileTheOwnersHandleIsHeld() {
        const QString mp3 = makeToneMp3(QStringLiteral("held"), 44100, 2, 44100, 128);
        QVERIFY(!mp3.isEmpty());
        const int64_t reference = m_ffmpeg.decodedSamples(mp3);

        QString error;
        Mpg123DecodingLease held = AcquireMpg123Decoder(error);
        QVERIFY2(held, qPrintable(error));

        const QString output = path(QStringLiteral("held.out.wav"));
        const TaskResult result =
            RunTask(MakeMp3Task(mp3, output, 44100, 2, uint64_t(reference)), WavSettings());
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));
        WavContent out;
        QVERIFY(ReadWav(output, out));
        QVERIFY(std::llabs(int64_t(out.samples.size()) - reference) <= kFrameSamples * 2);

        // The owner's handle is still the held one, and free again once given back.
        Mpg123DecodingLease second = AcquireMpg123Decoder(error);
        QVERIFY(second && second.handle() != held.handle());
        const mpg123_handle* owners = held.handle();
        held.release();
        second.release();
        QCOMPARE(AcquireMpg123Decoder(error).handle(), owners);
    }

    // A handle given back after a decode serves the next holder as a fresh one would: a reader of
    // another file's properties sees that file's own rate and channels, not the last task's format.
    void aHandleGivenBackReadsAnyFormat() {
        const QString stereo = makeToneMp3(QStringLiteral("given-back"), 44100, 2, 44100, 128);
        const QString mono = makeToneMp3(QStringLiteral("next-holder"), 22050, 1, 22050, 64);
        QVERIFY(!stereo.isEmpty() && !mono.isEmpty());
        const auto reference = uint64_t(m_ffmpeg.decodedSamples(stereo));
        const TaskResult result =
            RunTask(MakeMp3Task(stereo, path(QStringLiteral("given-back.out.wav")), 44100, 2, reference),
                    WavSettings());
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));

        QString error;
        const Mpg123DecodingLease lease = AcquireMpg123Decoder(error);
        QVERIFY2(lease, qPrintable(error));
        QCOMPARE(mpg123_open(lease.handle(), QFile::encodeName(mono).constData()), MPG123_OK);
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        QCOMPARE(mpg123_getformat(lease.handle(), &rate, &channels, &encoding), MPG123_OK);
        mpg123_close(lease.handle());
        QCOMPARE(rate, 22050L);
        QCOMPARE(channels, 1);
    }

    void decodeOutlivesTheLibraryOwner() {
        // More than the decoded buffer holds, so the decode is still reading when the owner goes.
        const QString mp3 = makeToneMp3(QStringLiteral("outlive"), 44100, 2, 44100 * 20, 128);
        QVERIFY(!mp3.isEmpty());
        const int64_t reference = m_ffmpeg.decodedSamples(mp3);
        auto observer = std::make_shared<HeadlessObserver>();
        const QString output = path(QStringLiteral("outlive.out.wav"));
        auto run = makeRun(MakeMp3Task(mp3, output, 44100, 2, uint64_t(reference)), observer);
        run->control->paused = true;

        std::thread worker([run] { ConvertTask(run); });
        const auto cleanup = qScopeGuard([&] {
            run->control->paused = false;
            if (worker.joinable())
                worker.join();
            if (!m_mpg123)
                m_mpg123.emplace();
        });
        QTRY_VERIFY_WITH_TIMEOUT(run->decodedBuffer().FreeSpace() < 4096, 10000);
        m_mpg123.reset();
        run->control->paused = false;
        worker.join();
        auto encoder = run->control->encoderThread.take();
        QVERIFY(encoder && encoder->waitFor(std::chrono::seconds(10)));

        QVERIFY(run->control->isRunning());
        QVERIFY(observer->errors().isEmpty());
        WavContent out;
        QVERIFY(ReadWav(output, out));
        QVERIFY(std::llabs(int64_t(out.samples.size()) - reference) <= kFrameSamples * 2);
    }
};

QTEST_GUILESS_MAIN(TestMp3Decoder)
#include "tst_mp3_decoder.moc"
