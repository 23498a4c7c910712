// The WMA component library (NCTWMAFile2.dll) on its own, loaded from the program folder and called
// through its interface as the converter calls it: files made by ffmpeg read back with their real
// properties, files it writes read back by ffprobe/ffmpeg and by itself, every profile producing what
// its description says, and every failure answered with a status.
#include "platform/wma_component/wma_file_interface.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/tool_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLibrary>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <numbers>
#include <sys/resource.h>
#include <vector>

using namespace wmafile;

namespace {

// A request for one frame more is answered with kInvalidArgument (see answersMisuseWithAStatus),
// so this is also the largest read the component takes. For stereo a full read fills 256 samples.
constexpr int kReadFrames = 128; // what the converter asks for per call

// The pointer leads into the string's own buffer and lives no longer than it does. A temporary may
// be passed inside a call, as in OpenRead(Wide(path(...))), but the result must not be stored from
// one.
const char16_t* Wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Instances come from inside the library and go back through their own Release, not through
// delete. unique_ptr skips the deleter for null, so an empty Instance can stand for a failed
// creation.
struct ReleaseInstance {
    void operator()(IWmaFile2* instance) const { instance->Release(); }
};
using Instance = std::unique_ptr<IWmaFile2, ReleaseInstance>;

// Everything one ReadSamples loop produced, and how it ended.
struct Decoded {
    Status status = kOk; // kOk when the stream ended with an empty read
    std::vector<int16_t> samples;
    // Counted in samples over all channels, not in frames: 128 stereo frames count as 256.
    int largestCount = 0;
    bool wholeFrames = true;
};

// Reads until an empty read or the first status other than kOk. The caller passes the channel
// count that ReadSamples delivers: the one given to SetFormat, or the file's own if no format was
// set. It sizes the buffer and decides what a whole frame is.
Decoded ReadToEnd(IWmaFile2& wma, int channels) {
    Decoded result;
    std::vector<int16_t> buffer(size_t(kReadFrames * channels));
    for (;;) {
        int32_t count = -1;
        result.status = wma.ReadSamples(kReadFrames, buffer.data(), int32_t(buffer.size()), &count);
        if (result.status != kOk || count == 0)
            return result;
        result.largestCount = std::max(result.largestCount, int(count));
        result.wholeFrames = result.wholeFrames && count % channels == 0;
        // The buffer is reused for each call, so only the first count samples belong to this read;
        // the rest may be left over from the one before.
        result.samples.insert(result.samples.end(), buffer.begin(), buffer.begin() + count);
    }
}

// Moves 16-bit samples to the top of the 32-bit range that the analysis helpers take. The lowest
// sample still fits exactly: -32768 * 65536 = -2147483648.
std::vector<int32_t> Widen(const std::vector<int16_t>& samples) {
    std::vector<int32_t> wide(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        wide[i] = int32_t(samples[i]) * 65536;
    return wide;
}

// A tone of `hz` at half scale on every channel, interleaved.
std::vector<int16_t> Tone(int rate, int channels, double seconds, double hz) {
    const auto frames = size_t(seconds * rate);
    std::vector<int16_t> samples(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f) {
        // The peak of 16384 is half of full scale, which gives an RMS of 0.5 / sqrt(2) = 0.354.
        // writesWhatFfmpegReads compares against that number, so the two must change together.
        const auto value =
            int16_t(std::lround(16384.0 * std::sin(2 * std::numbers::pi * hz * double(f) / rate)));
        for (int c = 0; c < channels; ++c)
            samples[f * size_t(channels) + size_t(c)] = value;
    }
    return samples;
}

// Writes samples in one-second chunks, as the encoder stage does.
Status WriteInChunks(IWmaFile2& wma, const std::vector<int16_t>& samples, int rate, int channels) {
    // Samples for one second over all channels, always a whole number of frames: 44100 Hz stereo
    // gives 88200. The last chunk is cut to what is left, and an empty input makes no call and
    // returns kOk.
    const size_t chunk = size_t(rate * channels);
    for (size_t at = 0; at < samples.size(); at += chunk) {
        const Status status =
            wma.WriteSamples(samples.data() + at, int32_t(std::min(chunk, samples.size() - at)));
        // The first failure ends the loop, so the caller sees the status that broke the stream and
        // not the answer to a later write.
        if (status != kOk)
            return status;
    }
    return kOk;
}

// Returns an empty string on a match and a message otherwise; the three outputs are written only
// on a match. The pattern demands "CBR;" right after the channel word, so a description with "Low
// Delay CBR;" is an error here although the list below holds such texts.
QString ParseDescriptionError(const QString& description, int* kbps, int* rate, int* channels) {
    static const QRegularExpression format(
        QStringLiteral("^ WMA 9\\.2 +(\\d+)kbps; +(\\d+) Hz; +(Mono|Stereo); CBR;$"));
    const QRegularExpressionMatch match = format.match(description);
    if (!match.hasMatch())
        return QStringLiteral("unexpected description \"%1\"").arg(description);
    *kbps = match.captured(1).toInt();
    *rate = match.captured(2).toInt();
    *channels = match.captured(3) == QStringLiteral("Mono") ? 1 : 2;
    return {};
}

// The texts the options list shows for profiles 12 to 55: the rate, channels and bit rate each profile
// must produce.
const char* const kPresetTexts[] = {
    " WMA 9.2    0kbps;  8000 Hz;   Mono; CBR;",
    " WMA 9.2    5kbps;  8000 Hz;   Mono; CBR;",
    " WMA 9.2    6kbps;  8000 Hz;   Mono; CBR;",
    " WMA 9.2    8kbps;  8000 Hz;   Mono; CBR;",
    " WMA 9.2    8kbps; 11025 Hz;   Mono; CBR;",
    " WMA 9.2   10kbps; 11025 Hz;   Mono; CBR;",
    " WMA 9.2   10kbps; 16000 Hz;   Mono; CBR;",
    " WMA 9.2   12kbps; 16000 Hz;   Mono; CBR;",
    " WMA 9.2   12kbps;  8000 Hz; Stereo; CBR;",
    " WMA 9.2   16kbps; 16000 Hz;   Mono; CBR;",
    " WMA 9.2   16kbps; 22050 Hz;   Mono; CBR;",
    " WMA 9.2   16kbps; 16000 Hz; Stereo; CBR;",
    " WMA 9.2   20kbps; 22050 Hz;   Mono; CBR;",
    " WMA 9.2   20kbps; 32000 Hz;   Mono; CBR;",
    " WMA 9.2   20kbps; 44100 Hz;   Mono; CBR;",
    " WMA 9.2   20kbps; 16000 Hz; Stereo; CBR;",
    " WMA 9.2   20kbps; 22050 Hz; Stereo; CBR;",
    " WMA 9.2   22kbps; 22050 Hz; Stereo; CBR;",
    " WMA 9.2   24kbps; 32000 Hz; Stereo; CBR;",
    " WMA 9.2   32kbps; 44100 Hz;   Mono; CBR;",
    " WMA 9.2   32kbps; 22050 Hz; Stereo; CBR;",
    " WMA 9.2   32kbps; 32000 Hz; Stereo; CBR;",
    " WMA 9.2   32kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2   40kbps; 32000 Hz; Stereo; CBR;",
    " WMA 9.2   48kbps; 44100 Hz;   Mono; CBR;",
    " WMA 9.2   48kbps; 32000 Hz; Stereo; CBR;",
    " WMA 9.2   48kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2   63kbps; 48000 Hz; Stereo; Low Delay CBR;",
    " WMA 9.2   64kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2   64kbps; 48000 Hz; Stereo; CBR;",
    " WMA 9.2   80kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2   95kbps; 48000 Hz; Stereo; Low Delay CBR;",
    " WMA 9.2   96kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2   96kbps; 48000 Hz; Stereo; CBR;",
    " WMA 9.2  127kbps; 48000 Hz; Stereo; Low Delay CBR;",
    " WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2  128kbps; 48000 Hz; Stereo; CBR;",
    " WMA 9.2  160kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2  160kbps; 48000 Hz; Stereo; CBR;",
    " WMA 9.2  191kbps; 48000 Hz; Stereo; Low Delay CBR;",
    " WMA 9.2  192kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2  192kbps; 48000 Hz; Stereo; CBR;",
    " WMA 9.2  256kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2  320kbps; 44100 Hz; Stereo; CBR;",
};
// Entry i of kPresetTexts belongs to profile 12 + i: entry 35 is profile 47, and the last of the
// 44 entries is profile 55. Adding or removing a line in the middle shifts all the profiles after
// it.
constexpr int kFirstProfile = 12;

} // namespace

// The tests share the loaded library, the tool paths and one temporary folder, but make their own
// component instances. Files stay in the folder until the whole run ends, and OpenWrite refuses a
// path that exists, so each test and each data row needs file names of its own.
class TestWmaComponent : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // m_create and the code of every live instance lie inside this library, so it has to stay
    // loaded as long as either is in use.
    QLibrary m_library;
    ComponentCreateFunction m_create = nullptr;
    QString m_ffmpeg;
    QString m_ffprobe;
    QString m_profileFile;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Gives an empty Instance when the component refuses. The cast from void* is right only
    // because kInterfaceId was asked for, so the id and the type must be changed together.
    Instance create() {
        void* instance = nullptr;
        if (m_create(kClassId, kInterfaceId, &instance) != kOk)
            return nullptr;
        return Instance(static_cast<IWmaFile2*>(instance));
    }

    // A writing instance with the shipped profiles, as the main window prepares it.
    Instance writer(int profile, int rate, int channels) {
        // The order matters: SetProfileIndex answers kNoProfile until a profile file is loaded,
        // and SetFormat is refused once a file is open. Rate and channels describe the samples
        // handed in, not the file: writer(41, 44100, 2) takes 44100 Hz and produces a 48000 Hz
        // file. The first refusal gives an empty Instance.
        Instance wma = create();
        if (!wma || wma->SetProfileFile(Wide(m_profileFile)) != kOk ||
            wma->SetProfileIndex(int16_t(profile)) != kOk || wma->SetFormat(rate, channels) != kOk)
            return nullptr;
        return wma;
    }

    // ffmpeg generates the sine itself, spreads it to the wanted channels and picks the container
    // from the extension of the output name. No overwrite flag is passed, so the name should be a
    // new one. False means that ffmpeg refused or failed, which the profile checks use as an
    // answer.
    bool ffmpegTone(const QString& out, const QString& codec, int rate, int channels, double seconds,
                    double hz, int kbps = 128) {
        // Quiet: refusals of a bit rate are expected answers in the profile checks.
        return RunTool(
            m_ffmpeg,
            {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(hz).arg(rate).arg(seconds),
             QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-c:a"), codec,
             QStringLiteral("-b:a"), QStringLiteral("%1k").arg(kbps), out});
    }

    // ffmpeg's own decode of a file, as interleaved 16-bit samples in the file's format.
    std::vector<int16_t> ffmpegDecode(const QString& in) {
        const QString raw = in + QStringLiteral(".raw");
        // Takes away the result of an earlier decode, so ffmpeg does not meet an existing file and
        // old samples cannot pass for new ones.
        QFile::remove(raw);
        // The output has no header and keeps the rate and channels of the source, as neither is
        // given here. Failure returns an empty vector, the same as a file without audio, so
        // callers check for that before they compare.
        if (!RunTool(m_ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), in,
                                QStringLiteral("-f"), QStringLiteral("s16le"), raw}))
            return {};
        QFile file(raw);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        // Halving the byte count drops an odd last byte, and the copy below takes its length from
        // this vector, so it cannot run past either buffer. The copy keeps the byte order, which
        // fits s16le on a little-endian machine.
        std::vector<int16_t> samples(size_t(bytes.size()) / 2);
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

    // The audio stream's fields as ffprobe reports them ("codec_name", "sample_rate", "duration", ...).
    QHash<QString, QString> probe(const QString& in) {
        const QString report = in + QStringLiteral(".probe");
        QFile::remove(report);
        QHash<QString, QString> fields;
        if (!RunTool(m_ffprobe,
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                      QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                      QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate,duration"),
                      QStringLiteral("-of"), QStringLiteral("default=nw=1"), QStringLiteral("-o"), report,
                      in}))
            return fields;
        QFile file(report);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return fields;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // A line such as "sample_rate=44100" is split at its first equals sign. Requiring a
            // position above 0 skips the empty piece after the last line break and anything
            // without a key.
            const int equals = line.indexOf('=');
            if (equals > 0)
                fields.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        return fields;
    }

private slots:
    // Qt Test runs this once before the other tests, and a failure or a skip here keeps them all
    // from running. A library that does not load is a failure, while missing ffmpeg tools only
    // skip the run, which is why the tools are looked up last.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_library.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/NCTWMAFile2.dll"));
        QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
        m_create = reinterpret_cast<ComponentCreateFunction>(m_library.resolve(kComponentCreateSymbol));
        const auto classes =
            reinterpret_cast<ComponentClassesFunction>(m_library.resolve(kComponentClassesSymbol));
        // resolve gives null for a symbol the library does not export, so both pointers are
        // checked before the first call through either.
        QVERIFY(m_create && classes);
        // Wrapped in QByteArray so that the texts are compared; two plain char pointers would be
        // compared differently from library to program.
        QCOMPARE(QByteArray(classes()), QByteArray(kClassId));
        m_profileFile = QCoreApplication::applicationDirPath() + QStringLiteral("/Sonavert.prx");
        QVERIFY(QFile::exists(m_profileFile));
        m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        m_ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        if (m_ffmpeg.isEmpty() || m_ffprobe.isEmpty())
            QSKIP("ffmpeg and ffprobe are needed to make and check WMA files");
    }

    void createsOnlyItsClassAndInterface() {
        // Starts as a non-null pointer, its own address, so the null check after the refused call
        // proves that the component cleared the output itself.
        void* instance = &instance;
        QCOMPARE(m_create("{00000000-0000-0000-0000-000000000000}", kInterfaceId, &instance), kNoClass);
        QCOMPARE(instance, nullptr);
        QCOMPARE(m_create(kClassId, "{00000000-0000-0000-0000-000000000000}", &instance), kNoInterface);
        QCOMPARE(m_create(kClassId, kInterfaceId, nullptr), kInvalidArgument);
        // The class id has to be accepted in lower case as well. The QByteArray made in the next
        // line lives until the end of that statement, which covers the call.
        QString lower = QString::fromLatin1(kClassId).toLower();
        QCOMPARE(m_create(lower.toLatin1().constData(), kInterfaceId, &instance), kOk);
        // This pointer never went into an Instance, so the one successful creation is released by
        // hand.
        static_cast<IWmaFile2*>(instance)->Release();
    }

    // Both codec versions, mono and stereo. Rows must keep to one or two channels, because the
    // test's last reads use a buffer for two.
    void readsFilesMadeByFfmpeg_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("wmav2 44100 stereo") << QStringLiteral("wmav2") << 44100 << 2;
        QTest::newRow("wmav1 22050 mono") << QStringLiteral("wmav1") << 22050 << 1;
        QTest::newRow("wmav2 48000 stereo") << QStringLiteral("wmav2") << 48000 << 2;
        QTest::newRow("wmav1 44100 stereo") << QStringLiteral("wmav1") << 44100 << 2;
    }

    void readsFilesMadeByFfmpeg() {
        QFETCH(QString, codec);
        QFETCH(int, rate);
        QFETCH(int, channels);
        const QString file = path(QStringLiteral("%1-%2-%3.wma").arg(codec).arg(rate).arg(channels));
        QVERIFY(ffmpegTone(file, codec, rate, channels, 3.0, 440.0));
        // What ffprobe and ffmpeg say about the file is collected before the component touches it,
        // and serves as the reference for the properties and the samples below.
        const QHash<QString, QString> probed = probe(file);
        const std::vector<int16_t> reference = ffmpegDecode(file);
        QVERIFY(!reference.empty());

        Instance wma = create();
        QVERIFY(wma);
        int16_t open = 1;
        QCOMPARE(wma->IsOpen(&open), kOk);
        QCOMPARE(open, kFalse);
        int32_t value = 0;
        QCOMPARE(wma->GetSampleRate(&value), kNotOpen);
        // Asks for exactly the file's own format, so no conversion takes place. The comparison
        // sample by sample further down depends on that.
        QCOMPARE(wma->SetFormat(rate, channels), kOk);
        QCOMPARE(wma->OpenRead(Wide(file)), kOk);
        QCOMPARE(wma->IsOpen(&open), kOk);
        QCOMPARE(open, kTrue);
        QCOMPARE(wma->GetSampleRate(&value), kOk);
        QCOMPARE(value, rate);
        QCOMPARE(wma->GetChannels(&value), kOk);
        QCOMPARE(value, channels);
        int32_t durationMs = 0;
        QCOMPARE(wma->GetDurationMs(&durationMs), kOk);
        // ffprobe gives seconds with decimals and the component whole milliseconds, so the two may
        // differ by one through rounding.
        QVERIFY(std::abs(durationMs -
                         std::lround(probed.value(QStringLiteral("duration")).toDouble() * 1000)) <= 1);
        int32_t length = 0;
        QCOMPARE(wma->GetLengthFrames(&length), kOk);
        // One millisecond of rounding is worth rate / 1000 frames, 44 at 44100 Hz, plus one for
        // the division. The product is taken in 64 bits because at that rate 32 bits would
        // overflow beyond about 48.7 seconds.
        QVERIFY2(std::abs(int64_t(length) - int64_t(durationMs) * rate / 1000) <= rate / 1000 + 1,
                 qPrintable(QStringLiteral("%1 frames for %2 ms").arg(length).arg(durationMs)));

        const Decoded decoded = ReadToEnd(*wma, channels);
        QCOMPARE(decoded.status, kOk);
        QVERIFY(decoded.wholeFrames);
        // At least one read must fill the whole request: 256 samples for stereo, 128 for mono. A
        // component that handed out only small pieces would pass the other checks.
        QCOMPARE(decoded.largestCount, kReadFrames * channels);
        // The same decoder behind both, so the same samples come out.
        QCOMPARE(decoded.samples.size(), reference.size());
        QVERIFY(decoded.samples == reference);
        // GetLengthFrames may promise slightly more than the decoder delivers, but never less, so
        // a caller can use it as an upper bound.
        QVERIFY(int64_t(decoded.samples.size() / size_t(channels)) <= length);
        // Measures the last channel, so the second one of a stereo file is covered and not just
        // the first.
        QVERIFY(std::abs(analysis::ToneFrequency(Widen(decoded.samples), channels, channels - 1, rate) -
                         440.0) < 1.0);

        // The end stays the end.
        int16_t buffer[kReadFrames * 2];
        // Preset to -1, so the zero expected below must have been written by the call.
        int32_t count = -1;
        QCOMPARE(wma->ReadSamples(kReadFrames, buffer, kReadFrames * channels, &count), kOk);
        QCOMPARE(count, 0);
        QCOMPARE(wma->Close(), kOk);
        QCOMPARE(wma->IsOpen(&open), kOk);
        QCOMPARE(open, kFalse);
        QCOMPARE(wma->GetLengthFrames(&value), kNotOpen);
        QCOMPARE(wma->ReadSamples(kReadFrames, buffer, kReadFrames * channels, &count), kNotOpen);
    }

    // SetFormat decides what ReadSamples delivers; the properties stay the file's own.
    void convertsToTheRequestedFormat_data() {
        // The rows fold two channels into one, spread one to two, and lower the rate strongly. The
        // 440 Hz tone lies well below 4000 Hz, half of the lowest output rate, so it must survive
        // each of them.
        QTest::addColumn<int>("fileRate");
        QTest::addColumn<int>("fileChannels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("48000 stereo as 44100 mono") << 48000 << 2 << 44100 << 1;
        QTest::newRow("22050 mono as 44100 stereo") << 22050 << 1 << 44100 << 2;
        QTest::newRow("44100 stereo as 8000 stereo") << 44100 << 2 << 8000 << 2;
    }

    void convertsToTheRequestedFormat() {
        QFETCH(int, fileRate);
        QFETCH(int, fileChannels);
        QFETCH(int, rate);
        QFETCH(int, channels);
        const QString file = path(QStringLiteral("convert-%1-%2.wma").arg(fileRate).arg(fileChannels));
        QVERIFY(ffmpegTone(file, QStringLiteral("wmav2"), fileRate, fileChannels, 3.0, 440.0));
        // The expected length comes from ffmpeg's decode and not from the nominal 3 seconds,
        // because the codec adds delay and padding of its own.
        const size_t referenceFrames = ffmpegDecode(file).size() / size_t(fileChannels);
        QVERIFY(referenceFrames > 0);

        Instance wma = create();
        // The format is set before the file is opened; an instance with an open file answers
        // SetFormat with kAlreadyOpen, as answersMisuseWithAStatus shows for writing.
        QCOMPARE(wma->SetFormat(rate, channels), kOk);
        QCOMPARE(wma->OpenRead(Wide(file)), kOk);
        int32_t value = 0;
        QCOMPARE(wma->GetSampleRate(&value), kOk);
        QCOMPARE(value, fileRate);
        QCOMPARE(wma->GetChannels(&value), kOk);
        QCOMPARE(value, fileChannels);
        const Decoded decoded = ReadToEnd(*wma, channels);
        QCOMPARE(decoded.status, kOk);
        QVERIFY(decoded.wholeFrames);
        // The frame count scales with the rates: 144000 frames at 48000 Hz become 132300 at 44100
        // Hz. The 64 frames allowed either way leave room for the edges of the resampler.
        const double expectedFrames = double(referenceFrames) * rate / fileRate;
        const double frames = double(decoded.samples.size() / size_t(channels));
        QVERIFY2(std::abs(frames - expectedFrames) <= 64,
                 qPrintable(QString::number(frames - expectedFrames)));
        const std::vector<int32_t> wide = Widen(decoded.samples);
        for (int c = 0; c < channels; ++c) {
            QVERIFY(std::abs(analysis::ToneFrequency(wide, channels, c, rate) - 440.0) < 1.0);
            // A lower bound on the level catches a channel that was left silent or nearly so,
            // which a frequency measurement alone is not meant to judge.
            QVERIFY(analysis::RmsLevel(wide, channels, c) > 0.05);
        }
    }

    // Rate and channels are what the test feeds in; the profile columns are what the file must
    // have. Rows where they differ make the component convert while writing, such as 44100 Hz fed
    // to the 48000 Hz profile 41.
    void writesWhatFfmpegReads_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("profileRate");
        QTest::addColumn<int>("profileChannels");
        QTest::addColumn<int>("kbps");
        QTest::newRow("47 from 44100 stereo") << 47 << 44100 << 2 << 44100 << 2 << 128;
        QTest::newRow("41 from 44100 stereo") << 41 << 44100 << 2 << 48000 << 2 << 64;
        QTest::newRow("36 from 22050 mono") << 36 << 22050 << 1 << 44100 << 1 << 48;
        QTest::newRow("32 from 48000 stereo") << 32 << 48000 << 2 << 22050 << 2 << 32;
        QTest::newRow("55 from 44100 stereo") << 55 << 44100 << 2 << 44100 << 2 << 320;
    }

    void writesWhatFfmpegReads() {
        QFETCH(int, profile);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, profileRate);
        QFETCH(int, profileChannels);
        QFETCH(int, kbps);
        const QString file =
            path(QStringLiteral("written-%1-%2-%3.wma").arg(profile).arg(rate).arg(channels));
        constexpr double kSeconds = 4.0;
        constexpr double kHz = 1000.0;
        Instance wma = writer(profile, rate, channels);
        QVERIFY(wma);
        QCOMPARE(wma->OpenWrite(Wide(file)), kOk);
        int16_t open = 0;
        QCOMPARE(wma->IsOpen(&open), kOk);
        QCOMPARE(open, kTrue);
        QCOMPARE(WriteInChunks(*wma, Tone(rate, channels, kSeconds, kHz), rate, channels), kOk);
        // The status of Close counts as much as that of the writes, since a failure to write may
        // show up only here. The file is complete for ffprobe only after it.
        QCOMPARE(wma->Close(), kOk);
        QCOMPARE(wma->IsOpen(&open), kOk);
        QCOMPARE(open, kFalse);

        const QHash<QString, QString> probed = probe(file);
        QCOMPARE(probed.value(QStringLiteral("codec_name")), QStringLiteral("wmav2"));
        QCOMPARE(probed.value(QStringLiteral("sample_rate")).toInt(), profileRate);
        QCOMPARE(probed.value(QStringLiteral("channels")).toInt(), profileChannels);
        QCOMPARE(probed.value(QStringLiteral("bit_rate")).toInt(), kbps * 1000);
        // The codec pads to whole frames of 2048 at most and adds one of delay.
        const double duration = probed.value(QStringLiteral("duration")).toDouble();
        // At 44100 Hz the two codec frames are 4096 / 44100 = 0.093 s, so 3.99 to about 4.10 s
        // passes. At 22050 Hz the same frames last twice as long and the upper limit is about 4.20
        // s.
        QVERIFY2(duration >= kSeconds - 0.01 && duration <= kSeconds + 2 * 2048.0 / profileRate + 0.01,
                 qPrintable(QString::number(duration)));
        // Constant bit rate: the payload matches the profile's rate, the header and index aside.
        const double measuredKbps = double(QFile(file).size()) * 8 / kSeconds / 1000;
        // For 128 kbps the four seconds are 64000 bytes, and 57600 to 80000 pass. The margin is
        // wider above because header, index and padding add to the file's size but not to the
        // seconds it is divided by.
        QVERIFY2(measuredKbps > kbps * 0.9 && measuredKbps < kbps * 1.25,
                 qPrintable(QString::number(measuredKbps)));
        const std::vector<int16_t> byFfmpeg = ffmpegDecode(file);
        QVERIFY(!byFfmpeg.empty());
        QVERIFY(std::abs(analysis::ToneFrequency(Widen(byFfmpeg), profileChannels, 0, profileRate) - kHz) <
                2.0);

        Instance reader = create();
        // The reader asks for the profile's format, not for that of the input, so it delivers the
        // decoded samples unconverted and they can be compared exactly with ffmpeg's.
        QCOMPARE(reader->SetFormat(profileRate, profileChannels), kOk);
        QCOMPARE(reader->OpenRead(Wide(file)), kOk);
        int32_t value = 0;
        QCOMPARE(reader->GetSampleRate(&value), kOk);
        QCOMPARE(value, profileRate);
        QCOMPARE(reader->GetChannels(&value), kOk);
        QCOMPARE(value, profileChannels);
        QCOMPARE(reader->GetLengthFrames(&value), kOk);
        // Allows the same two codec frames as the duration check plus a hundredth of a second:
        // 4096 + 441 = 4537 frames at 44100 Hz.
        QVERIFY(std::abs(value - kSeconds * profileRate) <= 2 * 2048 + profileRate / 100);
        const Decoded decoded = ReadToEnd(*reader, profileChannels);
        QCOMPARE(decoded.status, kOk);
        QVERIFY(decoded.samples == byFfmpeg);
        const std::vector<int32_t> wide = Widen(decoded.samples);
        for (int c = 0; c < profileChannels; ++c) {
            QVERIFY(std::abs(analysis::ToneFrequency(wide, profileChannels, c, profileRate) - kHz) < 2.0);
            // Half scale in, about half scale out (an RMS of 0.35).
            QVERIFY(std::abs(analysis::RmsLevel(wide, profileChannels, c) - 0.354) < 0.07);
        }
    }

    // The most negative 16-bit sample must come back strongly negative: no sign flip from an overflow on
    // the way in or out.
    void keepsFullNegativeScale() {
        constexpr int kRate = 44100;
        constexpr int kHalfPeriod = 441; // a 50 Hz square wave
        // Three seconds in two channels. The wave starts with a half period of zeros, so in the
        // input frames 0 to 440 are 0 and frames 441 to 881 are -32768; the search below counts on
        // that order.
        std::vector<int16_t> square(size_t(kRate) * 3 * 2);
        for (size_t f = 0; f < square.size() / 2; ++f) {
            const int16_t value = (f / kHalfPeriod) % 2 ? int16_t(-32768) : int16_t(0);
            square[2 * f] = square[2 * f + 1] = value;
        }
        const QString file = path(QStringLiteral("square.wma"));
        Instance wma = writer(47, kRate, 2);
        QVERIFY(wma);
        QCOMPARE(wma->OpenWrite(Wide(file)), kOk);
        QCOMPARE(WriteInChunks(*wma, square, kRate, 2), kOk);
        QCOMPARE(wma->Close(), kOk);

        Instance reader = create();
        QCOMPARE(reader->SetFormat(kRate, 2), kOk);
        QCOMPARE(reader->OpenRead(Wide(file)), kOk);
        const Decoded decoded = ReadToEnd(*reader, 2);
        QCOMPARE(decoded.status, kOk);
        // The codec shifts the signal by its delay (either way): find the first negative half period by
        // its first strongly negative sample, then look at the middle half of each negative half period.
        int64_t firstNegative = 0;
        const auto frames = int64_t(decoded.samples.size() / 2);
        // Half of full scale on the left channel marks the start of the first negative half
        // period. If no sample gets that low, the search stops at the end of the stream, the loop
        // below breaks at once and the check on counted fails.
        while (firstNegative < frames && decoded.samples[size_t(2 * firstNegative)] > -16384)
            ++firstNegative;
        // The first negative half period began at frame 441 of the input, so the difference is the
        // delay: found at frame 2489, the shift is 2048. It is negative when the signal comes out
        // early, hence the signed type.
        const int64_t shift = firstNegative - kHalfPeriod;
        double sum = 0;
        int counted = 0;
        int16_t highest = INT16_MIN;
        // Starting at 2 leaves out the first two negative half periods, where the codec is still
        // settling. The loop has no bound of its own; the break ends it half a second before the
        // end of the stream.
        for (int64_t period = 2;; ++period) {
            const int64_t negativeStart = shift + period * 2 * kHalfPeriod + kHalfPeriod;
            if (negativeStart + kHalfPeriod >= frames - kRate / 2)
                break;
            // With whole-number division this covers offsets 110 to 329 of the 441 frames, away
            // from the steep edges where a lossy codec rings. Each half period adds 220 frames in
            // two channels, 440 samples.
            for (int64_t f = negativeStart + kHalfPeriod / 4; f < negativeStart + 3 * kHalfPeriod / 4; ++f) {
                for (int c = 0; c < 2; ++c) {
                    const int16_t sample = decoded.samples[size_t(2 * f + c)];
                    sum += sample;
                    highest = std::max(highest, sample);
                    ++counted;
                }
            }
        }
        // Makes sure that there was something to measure, at least three half periods at 440
        // samples each, and keeps the average below from dividing by zero.
        QVERIFY(counted > 1000);
        // The average must lie under about -27853. Samples that wrapped around would come back
        // positive and pull it up.
        QVERIFY2(sum / counted < -0.85 * 32768, qPrintable(QString::number(sum / counted)));
        // The highest sample is checked as well, because a few wrapped ones could hide in the
        // average of many good ones.
        QVERIFY2(highest < -16384, qPrintable(QString::number(highest)));
    }

    void defaultProfileIs47() {
        Instance wma = create();
        char16_t text[64];
        // Without a profile file there is nothing to describe. Once one is loaded, the description
        // below comes without any call to SetProfileIndex, which shows what the default is.
        QCOMPARE(wma->GetProfileDescription(text, 64), kNoProfile);
        QCOMPARE(wma->SetProfileFile(Wide(m_profileFile)), kOk);
        QCOMPARE(wma->GetProfileDescription(text, 64), kOk);
        QCOMPARE(QString::fromUtf16(text), QStringLiteral(" WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;"));
        // Cut to the buffer, still terminated.
        QCOMPARE(wma->GetProfileDescription(text, 5), kOk);
        // The size counts the terminator: five units hold the leading space, the three letters and
        // the closing zero. A size of 0 has no room even for that and is refused.
        QCOMPARE(QString::fromUtf16(text), QStringLiteral(" WMA"));
        QCOMPARE(wma->GetProfileDescription(text, 0), kInvalidArgument);
    }

    void everyProfileProducesItsDescription_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("listed");
        // One row per listed text, named after its profile number, so a single profile can be run
        // by giving its number as the data tag.
        for (int i = 0; i < int(std::size(kPresetTexts)); ++i)
            QTest::newRow(qPrintable(QString::number(kFirstProfile + i)))
                << kFirstProfile + i << QString::fromLatin1(kPresetTexts[i]);
    }

    // Compares three things with each other: the text in the list, the description the component
    // gives, and the file it then writes. Rate and channels must agree throughout; the bit rate
    // may differ between list and description, but not between description and file.
    void everyProfileProducesItsDescription() {
        QFETCH(int, profile);
        QFETCH(QString, listed);
        Instance wma = create();
        QCOMPARE(wma->SetProfileFile(Wide(m_profileFile)), kOk);
        QCOMPARE(wma->SetProfileIndex(int16_t(profile)), kOk);
        char16_t text[80];
        QCOMPARE(wma->GetProfileDescription(text, 80), kOk);
        const QString description = QString::fromUtf16(text);
        int kbps = 0, rate = 0, channels = 0;
        const QString error = ParseDescriptionError(description, &kbps, &rate, &channels);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Frequency and channels as listed; the bit rate as listed unless ffmpeg's encoder refuses it,
        // and then the lowest that it takes.
        static const QRegularExpression listFormat(
            QStringLiteral("^ WMA 9\\.2 +(\\d+)kbps; +(\\d+) Hz; +(\\w+);"));
        // This pattern stops after the channel word, so unlike ParseDescriptionError it also takes
        // the listed "Low Delay CBR" texts, such as that of profile 39. Only the component's own
        // description is held to plain CBR.
        const QRegularExpressionMatch match = listFormat.match(listed);
        QVERIFY(match.hasMatch());
        const int listedKbps = match.captured(1).toInt();
        QCOMPARE(rate, match.captured(2).toInt());
        QCOMPARE(channels, match.captured(3) == QStringLiteral("Mono") ? 1 : 2);
        // Lets ffmpeg's encoder judge a bit rate by encoding a fifth of a second at the profile's
        // rate and channels. The bit rate is part of the file name, which keeps the trials of one
        // profile apart.
        const auto ffmpegAccepts = [&](int candidate) {
            const QString trial = path(QStringLiteral("trial-%1-%2.wma").arg(profile).arg(candidate));
            return ffmpegTone(trial, QStringLiteral("wmav2"), rate, channels, 0.2, 440.0, candidate);
        };
        // A bit rate may only be raised, and no further than needed. Were 5 listed and 8
        // described, ffmpeg would have to refuse both 5 and 7 and, in the check after this block,
        // take 8.
        if (kbps != listedKbps) {
            QVERIFY(kbps > listedKbps);
            QVERIFY(!ffmpegAccepts(listedKbps));
            QVERIFY(!ffmpegAccepts(kbps - 1));
        }
        // Profile 12 is listed with 0 kbps and is left out of this trial; its written file is
        // still compared with its description below.
        if (listedKbps > 0)
            QVERIFY(ffmpegAccepts(kbps));

        // And the file it writes is what the text says.
        QCOMPARE(wma->SetFormat(44100, 2), kOk);
        // All profiles get the same 44100 Hz stereo input, so those with another rate or a single
        // channel also exercise the conversion on the way to the encoder.
        const QString file = path(QStringLiteral("profile-%1.wma").arg(profile));
        QCOMPARE(wma->OpenWrite(Wide(file)), kOk);
        QCOMPARE(WriteInChunks(*wma, Tone(44100, 2, 1.0, 440.0), 44100, 2), kOk);
        QCOMPARE(wma->Close(), kOk);
        const QHash<QString, QString> probed = probe(file);
        QCOMPARE(probed.value(QStringLiteral("codec_name")), QStringLiteral("wmav2"));
        QCOMPARE(probed.value(QStringLiteral("sample_rate")).toInt(), rate);
        QCOMPARE(probed.value(QStringLiteral("channels")).toInt(), channels);
        QCOMPARE(probed.value(QStringLiteral("bit_rate")).toInt(), kbps * 1000);
    }

    void refusesFilesItCannotRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("WAV") << QStringLiteral("wav");
        QTest::newRow("MP3") << QStringLiteral("mp3");
        QTest::newRow("text") << QStringLiteral("text");
        QTest::newRow("empty") << QStringLiteral("empty");
        QTest::newRow("header only") << QStringLiteral("header");
        QTest::newRow("cut in half") << QStringLiteral("half");
        QTest::newRow("cut after half its packets") << QStringLiteral("packets");
        QTest::newRow("garbage after the ASF marker") << QStringLiteral("garbage");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    // Every bad source ends in kFailed, from OpenRead or from a later ReadSamples, never in a crash or a
    // clean end of stream.
    void refusesFilesItCannotRead() {
        // The kind picks how the bad file is made, names it, and for WAV and MP3 is also the
        // format name given to ffmpeg, so those two values must stay names that ffmpeg knows.
        QFETCH(QString, kind);
        const QString file = path(QStringLiteral("bad-") + kind);
        const QString whole = path(QStringLiteral("whole.wma"));
        // The first row makes this file and the later ones reuse it from the shared folder. Ten
        // seconds give enough packets for the cuts below.
        if (!QFile::exists(whole))
            QVERIFY(ffmpegTone(whole, QStringLiteral("wmav2"), 44100, 2, 10.0, 440.0));
        QFile source(whole);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray wma = source.readAll();
        // True only when the file opened and took every byte, so a bad source that was not written
        // as planned fails the test early.
        const auto writeBytes = [&](const QByteArray& bytes) {
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        };
        if (kind == QStringLiteral("wav") || kind == QStringLiteral("mp3")) {
            QVERIFY(RunTool(m_ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                       whole, QStringLiteral("-f"), kind, file}));
        } else if (kind == QStringLiteral("text")) {
            QVERIFY(writeBytes(QByteArray("not audio at all\n").repeated(100)));
        } else if (kind == QStringLiteral("empty")) {
            QVERIFY(writeBytes({}));
        } else if (kind == QStringLiteral("header")) {
            QVERIFY(writeBytes(wma.left(200)));
        } else if (kind == QStringLiteral("half")) {
            QVERIFY(writeBytes(wma.left(wma.size() / 2)));
        } else if (kind == QStringLiteral("packets")) {
            // Cut between two whole data packets, so the demuxer meets a clean end and only the header's
            // length tells that audio is missing. ffmpeg's packets are 3200 bytes and follow the data
            // object's GUID, size, file id, packet count and reserved field (50 bytes).
            const QByteArray dataObject = QByteArray::fromHex("3626b2758e66cf11a6d900aa0062ce6c");
            // The header comes before the data object, so its GUID cannot stand at position 0, and
            // -1 means it was not found. The check for a position above 0 covers both.
            const qsizetype data = wma.indexOf(dataObject);
            QVERIFY(data > 0);
            // The division rounds down to whole packets. With more than 10 of them the cut below
            // leaves at least five to decode, so the file opens on real audio before the loss can
            // show.
            const qsizetype packets = (wma.size() - data - 50) / 3200;
            QVERIFY(packets > 10);
            // The halving is done first and in whole numbers, so the cut falls on a packet
            // boundary: 27 packets leave 13, which is 41600 bytes after the 50 of the data
            // object's head.
            QVERIFY(writeBytes(wma.left(data + 50 + packets / 2 * 3200)));
        } else if (kind == QStringLiteral("garbage")) {
            // Keeps the 16 bytes by which a reader recognises ASF, so the file is taken for one
            // and the failure has to come from parsing what follows.
            QByteArray bytes = wma.left(16);
            // A fixed formula instead of random numbers gives the same bytes in every run, so a
            // failure can be repeated.
            for (int i = 0; i < 20000; ++i)
                bytes.append(char((i * 7919 + 13) % 251));
            QVERIFY(writeBytes(bytes));
        } else if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(file));
        }

        Instance reader = create();
        QCOMPARE(reader->SetFormat(44100, 2), kOk);
        const Status opened = reader->OpenRead(Wide(file));
        int16_t open = 0;
        QCOMPARE(reader->IsOpen(&open), kOk);
        // Refusing at once is one of two allowed outcomes. It must then be kFailed and leave the
        // instance closed, and there is nothing left to read.
        if (opened != kOk) {
            QCOMPARE(opened, kFailed);
            QCOMPARE(open, kFalse);
            return;
        }
        QCOMPARE(open, kTrue);
        // A file that did open must fail on the way. Ending with kOk would mean that a cut file
        // passed for a complete one, and the converter would produce a short result without a
        // word.
        QCOMPARE(ReadToEnd(*reader, 2).status, kFailed);
        // The failure sticks until the file is closed.
        int16_t buffer[256];
        int32_t count = -1;
        // A failed read still has to set the count to 0, so a caller that looks at the count first
        // does not take old buffer contents for audio.
        QCOMPARE(reader->ReadSamples(kReadFrames, buffer, 256, &count), kFailed);
        QCOMPARE(count, 0);
        QCOMPARE(reader->Close(), kOk);
    }

    // A file shorter than the decoder's delay decodes to nothing: the first read meets a clean end.
    // Found by fuzz/wma_reader_fuzzer.cpp, which saw the empty sample buffer handed to memcpy.
    void shortestFilesReadAsEmptyStreams_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("rate"); // 0: SetFormat is not called, the file's own format is read
        QTest::addColumn<int>("channels");
        QTest::newRow("wmav2, own format") << QStringLiteral("wmav2") << 0 << 0;
        QTest::newRow("wmav2, resampled") << QStringLiteral("wmav2") << 44100 << 2;
        QTest::newRow("wmav1, own format") << QStringLiteral("wmav1") << 0 << 0;
    }

    void shortestFilesReadAsEmptyStreams() {
        QFETCH(QString, codec);
        QFETCH(int, rate);
        QFETCH(int, channels);
        const QString file = path(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".wma"));
        // 0.05 s at 8000 Hz are 400 frames of mono. The file is valid and has a header, but no
        // sample comes out of the decoder.
        QVERIFY(ffmpegTone(file, codec, 8000, 1, 0.05, 440.0, 32));

        Instance wma = create();
        if (rate > 0)
            QCOMPARE(wma->SetFormat(rate, channels), kOk);
        QCOMPARE(wma->OpenRead(Wide(file)), kOk);
        // The rows that read the file's own format carry 0 channels, and the file is mono, so 1 is
        // passed. ReadToEnd divides by this number and must not get 0.
        const Decoded decoded = ReadToEnd(*wma, channels > 0 ? channels : 1);
        QCOMPARE(decoded.status, kOk);
        QCOMPARE(decoded.samples.size(), size_t(0));
        QCOMPARE(wma->Close(), kOk);
    }

    void neverReplacesAFile() {
        const QString file = path(QStringLiteral("existing.wma"));
        {
            // The inner block closes the file before OpenWrite is tried, so its contents are on
            // disk when they are compared later.
            QFile existing(file);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("keep me");
        }
        // The instance is fully prepared, with profile and format set, so the refusal below can
        // only come from the path.
        Instance wma = writer(47, 44100, 2);
        QVERIFY(wma);
        QCOMPARE(wma->OpenWrite(Wide(file)), kFailed);
        int16_t open = 0;
        QCOMPARE(wma->IsOpen(&open), kOk);
        QCOMPARE(open, kFalse);
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("keep me"));
        // A folder that does not exist cannot take the file either.
        QCOMPARE(wma->OpenWrite(Wide(path(QStringLiteral("no/such/folder.wma")))), kFailed);
    }

    void answersMisuseWithAStatus() {
        Instance wma = create();
        int16_t samples[256] = {};
        int32_t count = -1;
        int32_t value = 0;
        QCOMPARE(wma->WriteSamples(samples, 256), kNotOpen);
        QCOMPARE(wma->ReadSamples(kReadFrames, samples, 256, &count), kNotOpen);
        // The missing count pointer is reported although no file is open either: bad arguments are
        // answered before the state is looked at. The two null checks below rely on the same
        // order.
        QCOMPARE(wma->ReadSamples(kReadFrames, samples, 256, nullptr), kInvalidArgument);
        QCOMPARE(wma->GetDurationMs(&value), kNotOpen);
        QCOMPARE(wma->GetChannels(nullptr), kInvalidArgument);
        QCOMPARE(wma->IsOpen(nullptr), kInvalidArgument);
        // Closing with nothing open is no error, so a caller can close without asking IsOpen
        // first.
        QCOMPARE(wma->Close(), kOk);
        QCOMPARE(wma->OpenRead(nullptr), kInvalidArgument);
        QCOMPARE(wma->OpenRead(u""), kInvalidArgument);

        // No profiles yet.
        QCOMPARE(wma->SetProfileIndex(47), kNoProfile);
        QCOMPARE(wma->OpenWrite(Wide(path(QStringLiteral("unprofiled.wma")))), kNoProfile);
        // The refusal must come before the file is created; an empty file left behind would block
        // the next attempt, since existing files are never replaced.
        QVERIFY(!QFile::exists(path(QStringLiteral("unprofiled.wma"))));
        QCOMPARE(wma->SetProfileFile(Wide(path(QStringLiteral("no-such.prx")))), kFailed);
        QCOMPARE(wma->SetProfileFile(Wide(m_dir.path())), kFailed);
        QCOMPARE(wma->SetProfileFile(Wide(m_profileFile)), kOk);
        // Just outside either end of the range 12 to 55, then a negative index.
        QCOMPARE(wma->SetProfileIndex(11), kNoProfile);
        QCOMPARE(wma->SetProfileIndex(56), kNoProfile);
        QCOMPARE(wma->SetProfileIndex(-1), kNoProfile);

        QCOMPARE(wma->SetFormat(44100, 2), kOk);
        const QString file = path(QStringLiteral("misuse.wma"));
        QCOMPARE(wma->OpenWrite(Wide(file)), kOk);
        // The file now exists, which alone would give kFailed. The answer kAlreadyOpen shows that
        // the instance's own state is checked first.
        QCOMPARE(wma->OpenWrite(Wide(file)), kAlreadyOpen);
        QCOMPARE(wma->OpenRead(Wide(file)), kAlreadyOpen);
        QCOMPARE(wma->SetFormat(22050, 1), kAlreadyOpen);
        QCOMPARE(wma->WriteSamples(samples, 255), kInvalidArgument); // half a frame
        QCOMPARE(wma->WriteSamples(nullptr, 2), kInvalidArgument);
        QCOMPARE(wma->WriteSamples(samples, -2), kInvalidArgument);
        // An instance that is open for writing does not count as open for reading, and at the end
        // of this test the reverse is checked on the reader.
        QCOMPARE(wma->ReadSamples(kReadFrames, samples, 256, &count), kNotOpen);
        // After all those refusals a proper write must still succeed, so a rejected call leaves
        // the open file usable.
        QCOMPARE(wma->WriteSamples(samples, 256), kOk);
        QCOMPARE(wma->Close(), kOk);

        Instance reader = create();
        QCOMPARE(reader->OpenRead(Wide(file)), kOk);
        QCOMPARE(reader->ReadSamples(0, samples, 256, &count), kInvalidArgument);
        // 129 stereo frames need 258 samples and the stated capacity of 512 covers them, so this
        // refusal can only come from the limit on frames. The next call has an allowed frame count
        // and too small a capacity.
        QCOMPARE(reader->ReadSamples(kReadFrames + 1, samples, 512, &count), kInvalidArgument);
        QCOMPARE(reader->ReadSamples(kReadFrames, samples, 1, &count), kInvalidArgument);
        QCOMPARE(reader->WriteSamples(samples, 256), kNotOpen);
    }

    void refusesBadFormats_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("rate 0") << 0 << 2;
        QTest::newRow("negative rate") << -44100 << 2;
        QTest::newRow("rate too high") << 10000000 << 2;
        QTest::newRow("no channels") << 44100 << 0;
        QTest::newRow("negative channels") << 44100 << -1;
        QTest::newRow("too many channels") << 44100 << 9;
    }

    void refusesBadFormats() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        Instance wma = create();
        // No file and no profile are involved, so SetFormat has to judge the numbers itself. It is
        // asked again after a good format was set, because the answer must not depend on what came
        // before.
        QCOMPARE(wma->SetFormat(rate, channels), kInvalidArgument);
        // The previous format stays.
        QCOMPARE(wma->SetFormat(44100, 2), kOk);
        QCOMPARE(wma->SetFormat(rate, channels), kInvalidArgument);
    }

    // A full disk: the file-size limit makes writes fail with EFBIG, which must end in a failure status
    // (from WriteSamples or at the latest from Close), not a silently short file.
    void reportsWriteErrors() {
        const QString file = path(QStringLiteral("limited.wma"));
        // Prepared before the limit is lowered, so that only opening, writing and closing the
        // output run under it.
        Instance wma = writer(47, 44100, 2);
        QVERIFY(wma);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. With the signal
        // ignored the write returns EFBIG instead, and the component gets to see the error.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // Only the soft limit is lowered; the hard one stays, so the process may raise it again
        // afterwards. 48 KB hold about 3 of the 10 seconds at 128 kbps, so the limit is reached
        // well before the input ends.
        limited.rlim_cur = 48 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        Status status = wma->OpenWrite(Wide(file));
        if (status == kOk) {
            status = WriteInChunks(*wma, Tone(44100, 2, 10.0, 440.0), 44100, 2);
            const Status closed = wma->Close();
            // Keeps the first failure. The status of Close matters only when all writes seemed to
            // work, but Close is called either way so that the file is let go.
            if (status == kOk)
                status = closed;
        }
        // Limit and handler are put back before anything is compared: a failing QCOMPARE returns
        // from the function at once and would leave later tests, and their output, under the
        // limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(status, kFailed);
        int16_t open = 0;
        QCOMPARE(wma->IsOpen(&open), kOk);
        QCOMPARE(open, kFalse);
    }
};

// Needs no display, but still creates the application object that applicationDirPath needs to find
// the library and the profile file.
QTEST_GUILESS_MAIN(TestWmaComponent)
#include "tst_wma_component.moc"
