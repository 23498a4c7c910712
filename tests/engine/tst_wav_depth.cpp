// The four WAV codecs from 16-bit, 24-bit and float sources: what ffprobe says of each output, the
// copies that keep their samples exactly (read back with libsndfile), the dithered reduction of a float
// source to 24 bits, and the output check on the deeper codecs.
#include "batch/output_check.h"
#include "engine/formats/wav/wav_format.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/pipeline.h"
#include "engine/pipeline/sample_buffers.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sndfile.h>

using namespace fixture;

namespace {

constexpr int kRate = 44100;
constexpr int64_t kFrames = 44100 + 123;

// Both ends of full scale first, then noise-like content whose level falls by 24 bits over the file, so
// every bit of each depth is used and a float source holds values far below 2^-8 too.
double Content(int64_t frame, int channel) {
    if (frame < 2)
        return channel == 0 ? (frame == 0 ? -1.0 : 1.0) : 0.0;
    const double level = 0.9 * std::exp2(-24.0 * double(frame) / double(kFrames));
    const uint64_t x = uint64_t(frame) * 2654435761u + uint64_t(channel) * 40503u;
    const double noise = double((x ^ (x >> 13)) % 65536) / 65536.0 - 0.5;
    return level * (0.7 * std::sin(double(frame) * 0.031 * (channel + 1)) + 0.3 * noise);
}

// What ffprobe says of the first audio stream.
QMap<QString, QString> Probe(const QString& file) {
    QMap<QString, QString> values;
    const QString report = file + QStringLiteral(".probe");
    if (!RunTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                  QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                  QStringLiteral("stream=codec_name,sample_fmt,bits_per_sample"), QStringLiteral("-of"),
                  QStringLiteral("default=noprint_wrappers=1"), QStringLiteral("-o"), report, file}))
        return values;
    QFile text(report);
    if (!text.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& line : text.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    return values;
}

// The file's samples as libsndfile's floats: a float file's as stored, an integer file's divided by its
// full scale, which a float holds exactly for up to 24 bits.
std::vector<float> ReadFloats(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> samples(size_t(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    samples.resize(size_t(read * info.channels));
    sf_close(file);
    return samples;
}

// Whole 24-bit steps of a full-scale 32-bit sample.
int64_t Steps24(int32_t sample) {
    return int64_t(sample) >> 8;
}

enum class Copy {
    Exact,     // every sample as it was
    Truncated, // the top bits of each sample, as the 8- and 16-bit codecs have always written
    Dithered,  // within a step of the nearest 24-bit value; its own test looks closer
};

} // namespace

Q_DECLARE_METATYPE(Copy)

class TestWavDepth : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QMap<int, QString> m_sources; // by libsndfile sub-format

    QString convert(int sourceFormat, int codec) {
        const QString output = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const OutputSettings settings = WavSettings(codec);
        const TaskResult result = RunTask(MakeWavTask(m_sources[sourceFormat], output, settings), settings);
        if (result.result != 1 || !result.running)
            qWarning("%s", qPrintable(result.observer->errors().join(u'\n')));
        return result.result == 1 && result.running ? output : QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        for (const int format : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT}) {
            m_sources[format] = m_dir.filePath(QStringLiteral("source%1.wav").arg(format));
            QVERIFY(WriteWav(m_sources[format], kRate, 2, SF_FORMAT_WAV | format, kFrames, Content));
        }
    }

    void eachSourceToEachCodec_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("codec");
        QTest::addColumn<Copy>("copy");
        const struct {
            const char* name;
            int format;
            int bits;
        } sources[] = {{"16-bit", SF_FORMAT_PCM_16, 16},
                       {"24-bit", SF_FORMAT_PCM_24, 24},
                       {"float", SF_FORMAT_FLOAT, 0}};
        const struct {
            const char* name;
            int codec;
            int bits;
        } codecs[] = {{"u8", kWavUnsigned8, 8},
                      {"s16", kWavSigned16, 16},
                      {"s24", kWavSigned24, 24},
                      {"f32", kWavFloat32, 0}};
        for (const auto& source : sources) {
            for (const auto& codec : codecs) {
                // Float holds any sample of up to 24 bits, and the float source's own values.
                Copy copy = Copy::Exact;
                if (codec.bits != 0 && (source.bits == 0 || source.bits > codec.bits))
                    copy = codec.codec == kWavSigned24 ? Copy::Dithered : Copy::Truncated;
                QTest::addRow("%s to %s", source.name, codec.name) << source.format << codec.codec << copy;
            }
        }
    }
    // ffprobe's sample format and depth of each output, and its samples read back with libsndfile.
    void eachSourceToEachCodec() {
        QFETCH(int, source);
        QFETCH(int, codec);
        QFETCH(Copy, copy);
        const QString output = convert(source, codec);
        QVERIFY(!output.isEmpty());

        const QMap<QString, QString> probed = Probe(output);
        const char* const names[] = {"pcm_u8", "pcm_s16le", "pcm_s24le", "pcm_f32le"};
        const char* const sampleFormats[] = {"u8", "s16", "s32", "flt"};
        const char* const bits[] = {"8", "16", "24", "32"};
        QCOMPARE(probed.value(QStringLiteral("codec_name")), QLatin1String(names[codec]));
        QCOMPARE(probed.value(QStringLiteral("sample_fmt")), QLatin1String(sampleFormats[codec]));
        QCOMPARE(probed.value(QStringLiteral("bits_per_sample")), QLatin1String(bits[codec]));

        WavContent in, out;
        QVERIFY(ReadWav(m_sources[source], in));
        QVERIFY(ReadWav(output, out));
        QCOMPARE(out.sampleRate, kRate);
        QCOMPARE(out.channels, 2);
        QCOMPARE(out.samples.size(), in.samples.size());
        switch (copy) {
        case Copy::Exact:
            if (codec == kWavFloat32 && source == SF_FORMAT_FLOAT)
                break; // floatToFloatKeepsWhatThePipelineCarries says what exact means there
            QVERIFY(out.samples == in.samples);
            if (codec == kWavFloat32) // and the very floats libsndfile reads from the source
                QVERIFY(ReadFloats(output) == ReadFloats(m_sources[source]));
            break;
        case Copy::Truncated: {
            const int shift = codec == kWavUnsigned8 ? 24 : 16;
            for (size_t i = 0; i < in.samples.size(); ++i)
                QCOMPARE(out.samples[i] >> shift, in.samples[i] >> shift);
            break;
        }
        case Copy::Dithered:
            for (size_t i = 0; i < in.samples.size(); ++i)
                QVERIFY(std::llabs(Steps24(out.samples[i]) - std::llround(in.samples[i] / 256.0)) <= 1);
            break;
        }
    }

    // A float source to float WAV: the pipeline carries a sample as x * 2^31 rounded to a whole number, so
    // every float of magnitude 2^-8 or more (an integer of at most 24 significant bits there), and 0 and
    // both ends of full scale, come back bit for bit. Quieter floats, finer than the pipeline's step,
    // come back rounded to the nearest multiple of 2^-31: within 2^-32 of what they were.
    void floatToFloatKeepsWhatThePipelineCarries() {
        const QString output = convert(SF_FORMAT_FLOAT, kWavFloat32);
        QVERIFY(!output.isEmpty());
        const std::vector<float> in = ReadFloats(m_sources[SF_FORMAT_FLOAT]);
        const std::vector<float> out = ReadFloats(output);
        QCOMPARE(out.size(), size_t(kFrames * 2));
        QCOMPARE(out.size(), in.size());
        QCOMPARE(out[0], -1.0f);
        QCOMPARE(out[2], 1.0f);
        size_t loud = 0, quiet = 0, rounded = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            if (std::fabs(in[i]) >= 0x1p-8f || in[i] == 0.0f) {
                ++loud;
                QVERIFY2(out[i] == in[i], qPrintable(QString::number(i)));
                continue;
            }
            ++quiet;
            const double onTheGrid = double(out[i]) * 0x1p31;
            QCOMPARE(onTheGrid, std::nearbyint(onTheGrid));
            QVERIFY(std::fabs(double(out[i]) - double(in[i])) <= 0x1p-32);
            rounded += out[i] != in[i];
        }
        // The content reaches both sides of 2^-8, and some quiet floats are finer than the step.
        QVERIFY(loud > in.size() / 4 && quiet > in.size() / 4);
        QVERIFY(rounded > 0);
    }

    // A float source to 24 bits is dithered as the lossless formats reduce it: every sample within a
    // step or two of plain truncation, none off by more than a step from the nearest 24-bit value, many
    // moved by the noise, and no bias (truncation alone would lower each sample by half a step).
    void floatToTwentyFourBitsIsDithered() {
        const QString output = convert(SF_FORMAT_FLOAT, kWavSigned24);
        QVERIFY(!output.isEmpty());
        const std::vector<float> in = ReadFloats(m_sources[SF_FORMAT_FLOAT]);
        WavContent out;
        QVERIFY(ReadWav(output, out));
        QCOMPARE(out.samples.size(), in.size());
        size_t moved = 0;
        double error = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            const double exact = double(in[i]) * 0x1p23;
            const int64_t written = Steps24(out.samples[i]);
            QVERIFY2(std::llabs(written - int64_t(std::floor(exact))) <= 2, qPrintable(QString::number(i)));
            QVERIFY2(std::llabs(written - std::llround(exact)) <= 1, qPrintable(QString::number(i)));
            moved += written != std::llround(exact);
            error += double(written) - exact;
        }
        const double share = double(moved) / double(in.size());
        QVERIFY2(share > 0.2 && share < 0.8, qPrintable(QString::number(share)));
        QVERIFY2(std::fabs(error / double(in.size())) < 0.02, qPrintable(QString::number(error / in.size())));
    }

    // The output check decodes the deeper codecs back to the very samples written.
    void deepOutputsVerify_data() {
        QTest::addColumn<int>("codec");
        QTest::newRow("s24") << int(kWavSigned24);
        QTest::newRow("f32") << int(kWavFloat32);
    }
    void deepOutputsVerify() {
        QFETCH(int, codec);
        const OutputSettings settings = WavSettings(codec);
        std::vector<CConversionTask> tasks;
        for (auto it = m_sources.cbegin(); it != m_sources.cend(); ++it)
            tasks.push_back(MakeWavTask(
                it.value(), RowPath(m_dir.path(), QStringLiteral("%1.wav").arg(it.key())), settings));
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch(tasks, settings, observer);
        batch->jobs = 3;
        batch->verifyOutputs = true;
        RunBatchToEnd(batch);
        QVERIFY2(batch->completed.load(), qPrintable(observer->texts().join(u'\n')));
        QCOMPARE(observer->errors(), QStringList());
        const QStringList verified = observer->texts().filter(QStringLiteral("Output verified: "));
        QCOMPARE(verified.size(), 3);
        for (const QString& line : verified)
            QVERIFY2(line.contains(QStringLiteral("exactly")), qPrintable(line));
    }

    // ... and tells a changed sample of either.
    void changedDeepOutputsFail_data() { deepOutputsVerify_data(); }
    void changedDeepOutputsFail() {
        QFETCH(int, codec);
        const OutputSettings settings = WavSettings(codec);
        const QString output = RowPath(m_dir.path(), QStringLiteral(".wav"));
        auto observer = std::make_shared<HeadlessObserver>();
        auto run = std::make_shared<TaskRun>();
        run->task = MakeWavTask(m_sources[SF_FORMAT_FLOAT], output, settings);
        run->verifyOutput = true;
        run->control = std::make_shared<ConversionControl>();
        run->control->observer = observer;
        run->control->buffers = std::make_shared<SampleBuffers>();
        run->control->settings = settings;
        run->control->running = true;
        QVERIFY(ConvertTaskAndWait(run, kStageWaitLimit).converted);

        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 middle = file.size() / 2;
        char byte = 0;
        QVERIFY(file.seek(middle) && file.getChar(&byte) && file.seek(middle) &&
                file.putChar(char(byte ^ 0x5A)));
        file.close();

        QVERIFY(!CheckWrittenOutput(run, kStageWaitLimit));
        const QStringList errors = observer->errors();
        QVERIFY(!errors.isEmpty());
        QVERIFY2(errors.last().startsWith(QStringLiteral(
                     "Output verification failed: its decoded samples differ from those written")),
                 qPrintable(errors.last()));
        ReleaseCreatedOutput(*run);
    }
};

QTEST_GUILESS_MAIN(TestWavDepth)
#include "tst_wav_depth.moc"
