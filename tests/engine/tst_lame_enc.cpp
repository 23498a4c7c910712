// lame_enc.so on its own, called through its entry points as the engine calls them: the record's fields
// reach libmp3lame, what cannot be encoded is refused with an error number, and the header frame is
// written only into the file of its own stream.
#include "platform/lame_enc/lame_enc_interface.h"
#include "tests/support/mp3_inspection.h"
#include "tests/support/wav_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>

using namespace lame_enc;
using namespace mp3inspect;

namespace {

constexpr double kToneHz = 440.0;
// Fraction of full scale: encodeTone multiplies it by 32768, giving a peak of 16384, and the
// decoded amplitude is compared with this same 0.5.
constexpr double kToneLevel = 0.5;
// Radians by which the right channel leads the left. The channels therefore differ, and a joint
// stereo stream has a real side signal to code.
constexpr double kChannelPhaseStep = 0.7;

// The library shipped beside the program, which the build places beside this test too.
QString LibraryFolder() {
    // Needs a living QCoreApplication, which the test's main macro creates before any slot runs.
    return QCoreApplication::applicationDirPath();
}

// The record as the engine fills it, for the library's own tests.
LameConfig EngineConfig(uint32_t rate, int32_t mode, uint32_t bitrate) {
    LameConfig config{};
    config.configKind = kLameConfigKind;
    config.version = 1;
    config.size = sizeof(LameConfig);
    config.sampleRate = rate;
    config.mode = mode;
    config.bitrate = bitrate;
    config.preset = -1;
    config.mpegVersion = 1;
    config.writeVbrHeader = 1;
    config.noReservoir = 1;
    config.quality = QualityField(9);
    return config;
}

// The entry points of a lame_enc.so, resolved by the test as the engine does.
struct LameApi {
    // Null until load() has returned true; the other methods call through these pointers without
    // checking them.
    InitStreamFunction init = nullptr;
    EncodeChunkFloatS16NIFunction encode = nullptr;
    DeinitStreamFunction deinit = nullptr;
    CloseStreamFunction close = nullptr;
    WriteVBRHeaderFunction writeVbrHeader = nullptr;
    WriteInfoTagFunction writeInfoTag = nullptr;

    // The local QLibrary may go out of scope here: its destructor does not unload the library, so
    // the resolved pointers stay valid after the return. A missing file and a missing symbol both
    // give false.
    bool load(const QString& folder) {
        QLibrary library(folder + QStringLiteral("/lame_enc.so"));
        if (!library.load())
            return false;
        // resolve() gives null for an unknown name. All six results are gathered first and judged
        // together in the return statement.
        init = reinterpret_cast<InitStreamFunction>(library.resolve(kInitStreamName));
        encode = reinterpret_cast<EncodeChunkFloatS16NIFunction>(library.resolve(kEncodeChunkFloatS16NIName));
        deinit = reinterpret_cast<DeinitStreamFunction>(library.resolve(kDeinitStreamName));
        close = reinterpret_cast<CloseStreamFunction>(library.resolve(kCloseStreamName));
        writeVbrHeader = reinterpret_cast<WriteVBRHeaderFunction>(library.resolve(kWriteVBRHeaderName));
        writeInfoTag = reinterpret_cast<WriteInfoTagFunction>(library.resolve(kWriteInfoTagName));
        return init && encode && deinit && close && writeVbrHeader && writeInfoTag;
    }

    // Forwards the record with fixed values for the remaining arguments. On success `chunk` holds
    // the samples of one encode call summed over the channels, and `bufferSize` the bytes the
    // output buffer must offer.
    uint32_t open(const LameConfig& config, uint32_t& chunk, uint32_t& bufferSize,
                  StreamHandle& stream) const {
        return init(&config, &chunk, &bufferSize, &stream, 0, 0, "", "", "", "", "", "", "", 0, 0, 30, 5,
                    15160, 750);
    }

    // Encodes `frames` frames of the test tone into `path` and closes the stream, without the header
    // rewrite. The first error number, or kOk.
    uint32_t encodeTone(const LameConfig& config, int64_t frames, const QString& path,
                        StreamHandle& stream) const {
        uint32_t chunk = 0, bufferSize = 0;
        if (const uint32_t e = open(config, chunk, bufferSize, stream); e != kOk)
            return e;
        const int channels = config.mode == kModeMono ? 1 : 2;
        // The chunk counts samples of all channels while encode takes frames: 2304 for stereo
        // becomes 1152 per channel buffer.
        const uint32_t chunkFrames = chunk / uint32_t(channels);
        std::vector<float> left(chunkFrames), right(chunkFrames);
        // Serves each encode call and the final deinit, which also writes its remaining bytes
        // here.
        std::vector<uint8_t> out(bufferSize);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return kFileError;
        for (int64_t start = 0; start < frames; start += chunkFrames) {
            // The last chunk may be short. With 44100 frames and chunks of 1152, 38 full chunks
            // cover 43776 frames and the last call passes 324.
            const auto n = uint32_t(std::min<int64_t>(chunkFrames, frames - start));
            for (uint32_t i = 0; i < n; ++i) {
                // The phase comes from the absolute frame position, not from the index in the
                // chunk, so the sine runs on without a jump at chunk borders that would spoil the
                // later tone fit.
                const double w = 2.0 * std::numbers::pi * kToneHz * double(start + i) / config.sampleRate;
                left[i] = float(32768.0 * kToneLevel * std::sin(w));
                right[i] = float(32768.0 * kToneLevel * std::sin(w + kChannelPhaseStep));
            }
            uint32_t bytes = 0;
            // Mono passes no right buffer. For a stereo stream a null right buffer is refused with
            // kNullArgument, so the choice must follow the channel count.
            if (const uint32_t e = encode(stream, n, left.data(), channels == 2 ? right.data() : nullptr,
                                          out.data(), &bytes);
                e != kOk)
                return e;
            file.write(reinterpret_cast<const char*>(out.data()), bytes);
        }
        uint32_t bytes = 0;
        // Ends the encoding and hands out the bytes still held back. They belong at the end of the
        // file, and the handle must still be open for this, so it comes before close.
        if (const uint32_t e = deinit(stream, out.data(), &bytes); e != kOk)
            return e;
        file.write(reinterpret_cast<const char*>(out.data()), bytes);
        // Closing flushes QFile's buffer, so the complete stream is on disk before the caller asks
        // for the header rewrite, which compares the file with the stream.
        file.close();
        // The handle value stays useful after this: writeInfoTag accepts it only once the stream
        // is closed.
        return close(stream);
    }
};

} // namespace

// Each test loads its own LameApi and shares only the temporary folder, where file names keep the
// tests and rows apart. Qt Test pairs a slot with the `_data` slot of the same name and runs it
// once per row.
class TestLameEnc : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A file name of the current test row.
    QString rowPath(const QString& suffix) const { return fixture::RowPath(m_dir.path(), suffix); }

private slots:
    // Qt Test runs this before the other slots, and a failure here skips them all, so no test
    // writes to a folder that could not be created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void libraryHonoursTheRecord_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("CRC") << QStringLiteral("crc");
        QTest::newRow("copyright") << QStringLiteral("copyright");
        QTest::newRow("original") << QStringLiteral("original");
        QTest::newRow("private bit") << QStringLiteral("private");
        QTest::newRow("emphasis 50/15") << QStringLiteral("emphasis");
        QTest::newRow("explicit output rate") << QStringLiteral("resample");
        QTest::newRow("no header frame") << QStringLiteral("noheader");
    }
    // Each row changes one field of the same base record, then every property is checked in every
    // audio frame. A field that is ignored fails its own row, and one that spills into another
    // property fails there too.
    void libraryHonoursTheRecord() {
        QFETCH(QString, field);
        LameApi lame;
        QVERIFY(lame.load(LibraryFolder()));
        LameConfig config = EngineConfig(44100, kModeJointStereo, 128);
        if (field == QStringLiteral("crc"))
            config.crc = 1;
        if (field == QStringLiteral("copyright"))
            config.copyright = 1;
        if (field == QStringLiteral("original"))
            config.original = 1;
        if (field == QStringLiteral("private"))
            config.privateBit = 1;
        if (field == QStringLiteral("emphasis"))
            config.emphasis = 1;
        if (field == QStringLiteral("resample"))
            config.reSampleRate = 22050;
        // writeInfoTag is still expected to return kOk for this row; only the header frame must be
        // absent from the file.
        if (field == QStringLiteral("noheader"))
            config.writeVbrHeader = 0;

        const QString output = rowPath(QStringLiteral(".mp3"));
        const int64_t frames = 44100;
        StreamHandle stream = 0;
        QCOMPARE(lame.encodeTone(config, frames, output, stream), kOk);
        QCOMPARE(lame.writeInfoTag(stream, QFile::encodeName(output).constData()), kOk);

        const Mp3Layout layout = ReadLayout(output);
        QCOMPARE(layout.hasHeaderFrame, field != QStringLiteral("noheader"));
        QVERIFY(!layout.audioFrames.empty());
        for (const FrameHeader& frame : layout.audioFrames) {
            QCOMPARE(frame.crc, field == QStringLiteral("crc"));
            QCOMPARE(frame.copyright, field == QStringLiteral("copyright"));
            QCOMPARE(frame.original, field == QStringLiteral("original"));
            QCOMPARE(frame.privateBit, field == QStringLiteral("private"));
            QCOMPARE(frame.emphasis, field == QStringLiteral("emphasis") ? 1 : 0);
            QCOMPARE(frame.sampleRate, field == QStringLiteral("resample") ? 22050 : 44100);
            QCOMPARE(frame.bitrate, 128);
        }
        const Decoded decoded = DecodeMp3File(output);
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        const ToneFit tone = FitTone(decoded, 0, kToneHz);
        // Level error in decibels, 0 for a perfect match. The 1 dB limit accepts amplitudes from
        // about 0.446 to 0.561 around the encoded 0.5.
        const double db = 20.0 * std::log10(tone.amplitude / kToneLevel);
        QVERIFY2(std::abs(db) < 1.0, qPrintable(QStringLiteral("%1 dB").arg(db)));
        // With the header the length must match exactly: 44100 frames, or 22050 for the row that
        // halves the output rate.
        if (layout.hasHeaderFrame) // without it the decoder cannot remove delay and padding
            QCOMPARE(decoded.frames(), size_t(field == QStringLiteral("resample") ? frames / 2 : frames));
    }

    // The expected numbers form three groups: kInvalidFormat when the record itself is not
    // recognised, kInvalidFormatParameters when a recognised record holds values that cannot be
    // encoded, and kNullArgument when a required pointer is missing.
    void libraryRefusesRecordsItCannotEncode_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<uint>("expected");
        QTest::newRow("another record kind") << QStringLiteral("kind") << uint(kInvalidFormat);
        QTest::newRow("record too short") << QStringLiteral("size") << uint(kInvalidFormat);
        QTest::newRow("unknown channel mode") << QStringLiteral("mode") << uint(kInvalidFormatParameters);
        QTest::newRow("variable bit rate") << QStringLiteral("vbr") << uint(kInvalidFormatParameters);
        QTest::newRow("input rate 0") << QStringLiteral("rate0") << uint(kInvalidFormatParameters);
        QTest::newRow("bit rate 0") << QStringLiteral("bitrate0") << uint(kInvalidFormatParameters);
        QTest::newRow("no record") << QStringLiteral("null") << uint(kNullArgument);
        QTest::newRow("no handle to fill") << QStringLiteral("nohandle") << uint(kNullArgument);
    }
    void libraryRefusesRecordsItCannotEncode() {
        QFETCH(QString, change);
        QFETCH(uint, expected);
        LameApi lame;
        QVERIFY(lame.load(LibraryFolder()));
        LameConfig config = EngineConfig(44100, kModeStereo, 128);
        if (change == QStringLiteral("kind"))
            config.configKind = 0;
        if (change == QStringLiteral("size"))
            config.size = 40;
        if (change == QStringLiteral("mode"))
            config.mode = 7;
        if (change == QStringLiteral("vbr"))
            config.enableVbr = 1;
        if (change == QStringLiteral("rate0"))
            config.sampleRate = 0;
        if (change == QStringLiteral("bitrate0"))
            config.bitrate = 0;

        uint32_t chunk = 0, bufferSize = 0;
        // Starts at a nonzero value so that the 0 found after a refused call proves that init
        // wrote to it.
        StreamHandle stream = 77;
        uint32_t result = 0;
        // The two null cases call init directly, because open() takes references and so cannot
        // pass a null record or handle.
        if (change == QStringLiteral("null"))
            result = lame.init(nullptr, &chunk, &bufferSize, &stream, 0, 0, "", "", "", "", "", "", "", 0, 0,
                               30, 5, 15160, 750);
        else if (change == QStringLiteral("nohandle"))
            result = lame.init(&config, &chunk, &bufferSize, nullptr, 0, 0, "", "", "", "", "", "", "", 0, 0,
                               30, 5, 15160, 750);
        else
            result = lame.open(config, chunk, bufferSize, stream);
        QCOMPARE(result, uint32_t(expected));
        // Without a handle pointer the library had nothing to clear, and `stream` still holds its
        // starting 77.
        if (change != QStringLiteral("nohandle")) {
            // A failed open leaves a handle that closing refuses without harm.
            QCOMPARE(stream, StreamHandle(0));
            QCOMPARE(lame.close(stream), kInvalidHandle);
        }
    }

    // Walks one stream through open, encode, deinit and close, trying at each stage calls that do
    // not fit it. The valid calls in between must still succeed, which shows that a refusal leaves
    // the stream usable.
    void libraryRefusesCallsOutOfOrder() {
        LameApi lame;
        QVERIFY(lame.load(LibraryFolder()));
        uint32_t chunk = 0, bufferSize = 0;
        StreamHandle stream = 0;
        QCOMPARE(lame.open(EngineConfig(44100, kModeStereo, 128), chunk, bufferSize, stream), kOk);
        // 1152 frames, the length of one MPEG-1 Layer III frame, times two channels.
        QCOMPARE(chunk, 2304u);
        std::vector<float> left(chunk / 2, 0.0f), right(chunk / 2, 0.0f);
        std::vector<uint8_t> out(bufferSize);
        // A nonzero start shows that a refused encode resets the count to 0, so a caller that
        // writes `bytes` bytes regardless adds nothing to its file.
        uint32_t bytes = 99;

        QCOMPARE(lame.encode(stream + 1000, 1152, left.data(), right.data(), out.data(), &bytes),
                 kInvalidHandle);
        QCOMPARE(bytes, 0u);
        QCOMPARE(lame.encode(stream, 1152, left.data(), nullptr, out.data(), &bytes), kNullArgument);
        QCOMPARE(lame.encode(stream, 1152, left.data(), right.data(), nullptr, &bytes), kNullArgument);
        // With zero samples the input pointers are not required, unlike in the two calls above.
        QCOMPARE(lame.encode(stream, 0, nullptr, nullptr, out.data(), &bytes), kOk);
        QCOMPARE(lame.encode(stream, 1152, left.data(), right.data(), out.data(), &bytes), kOk);
        const QString name = path(QStringLiteral("order.mp3"));
        QCOMPARE(lame.writeInfoTag(stream, QFile::encodeName(name).constData()),
                 kInvalidHandle); // still open
        // After deinit the handle is good only for close: a second deinit and a further encode are
        // both refused, and close works exactly once.
        QCOMPARE(lame.deinit(stream, out.data(), &bytes), kOk);
        QCOMPARE(lame.deinit(stream, out.data(), &bytes), kInvalidHandle);
        QCOMPARE(lame.encode(stream, 1152, left.data(), right.data(), out.data(), &bytes), kInvalidHandle);
        QCOMPARE(lame.close(stream), kOk);
        QCOMPARE(lame.close(stream), kInvalidHandle);
        QCOMPARE(lame.writeInfoTag(stream, nullptr), kNullArgument);
        QCOMPARE(lame.writeVbrHeader(nullptr), kNullArgument);
    }

    // writeVbrHeader receives only a file name, so it has to recognise the stream from the file's
    // content; writeInfoTag also names the stream, yet must still refuse a file that does not
    // match it.
    void headerRewriteFindsTheFileOfItsOwnStream() {
        LameApi lame;
        QVERIFY(lame.load(LibraryFolder()));
        // Two streams of different lengths, both closed before either header is asked for, as two
        // encoder threads might leave them. Each file must get the header of its own stream.
        const QString first = path(QStringLiteral("first.mp3"));
        const QString second = path(QStringLiteral("second.mp3"));
        StreamHandle firstStream = 0, secondStream = 0;
        // The lengths differ, 44100 against 30000 frames, so a header given to the wrong file
        // would show up in the decoded length below.
        QCOMPARE(lame.encodeTone(EngineConfig(44100, kModeJointStereo, 128), 44100, first, firstStream), kOk);
        QCOMPARE(lame.encodeTone(EngineConfig(44100, kModeJointStereo, 128), 30000, second, secondStream),
                 kOk);

        // A file that neither stream wrote, one that lost a byte at the end and one with a changed
        // byte: all left as they are.
        const QString stranger = path(QStringLiteral("stranger.mp3"));
        QFile::copy(first, stranger);
        QFile f(stranger);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Overwrites a single byte in the middle and keeps the size, so comparing file lengths
        // alone would not notice the change.
        QVERIFY(f.seek(5000));
        f.write("x");
        f.close();
        const QString cut = path(QStringLiteral("cut.mp3"));
        QFile::copy(second, cut);
        QVERIFY(QFile::resize(cut, QFileInfo(cut).size() - 1));
        for (const QString& other : {stranger, cut}) {
            const QByteArray before = FileBytes(other);
            // These refusals must not use up the waiting streams either, since both real files
            // still get their headers afterwards.
            QCOMPARE(lame.writeVbrHeader(QFile::encodeName(other).constData()), kNoMatchingStream);
            QCOMPARE(lame.writeInfoTag(secondStream, QFile::encodeName(other).constData()),
                     kNoMatchingStream);
            QCOMPARE(FileBytes(other), before);
        }
        // A file that cannot be opened is reported differently from one that opens but matches no
        // stream.
        QCOMPARE(lame.writeVbrHeader(QFile::encodeName(path(QStringLiteral("absent.mp3"))).constData()),
                 kFileError);

        QCOMPARE(lame.writeVbrHeader(QFile::encodeName(second).constData()), kOk);
        QCOMPARE(lame.writeVbrHeader(QFile::encodeName(first).constData()), kOk);
        for (const QString& file : {first, second}) {
            VerifyHeaderFrame(ReadLayout(file));
            // The decoder trims delay and padding according to the header, so the exact frame
            // count confirms that each file carries its own stream's values.
            QCOMPARE(qint64(DecodeMp3File(file).frames()), file == first ? 44100 : 30000);
        }
        // Each header is written once.
        QCOMPARE(lame.writeInfoTag(firstStream, QFile::encodeName(first).constData()), kInvalidHandle);
    }
};

QTEST_GUILESS_MAIN(TestLameEnc)
#include "tst_lame_enc.moc"
