// Ogg Vorbis through the threaded pipeline: WAV to Ogg checked with vorbisfile and ffmpeg, Ogg made by
// independent tools back to WAV, chained and damaged sources, and every failure of the encoder.
#include "engine/formats/ogg/ogg_codec.h"
#include "engine/pipeline/pipeline.h"
#include "engine/pipeline/sample_convert.h"
#include "tests/support/damaged_file.h"
#include "tests/support/decoder_run.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <complex>
#include <numbers>
#include <sndfile.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

using namespace fixture;

namespace {

constexpr double kFullScale = 2147483648.0;

// A whole single-format Ogg Vorbis file as vorbisfile decodes it.
struct OggContent {
    int sampleRate = 0;
    int channels = 0;
    int serial = 0;
    long nominalBitrate = 0;
    std::vector<double> samples; // interleaved, full scale 1.0
};

bool ReadOgg(const QString& path, OggContent& content) {
    OggVorbis_File file;
    if (ov_fopen(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    const vorbis_info* info = ov_info(&file, -1);
    content.sampleRate = int(info->rate);
    content.channels = info->channels;
    content.serial = ov_serialnumber(&file, -1);
    content.nominalBitrate = info->bitrate_nominal;
    content.samples.clear();
    bool ok = true;
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        const long frames = ov_read_float(&file, &pcm, 4096, &link);
        if (frames == 0)
            break;
        if (frames < 0 || ov_info(&file, link)->channels != content.channels) {
            ok = false;
            break;
        }
        for (long f = 0; f < frames; ++f) {
            for (int c = 0; c < content.channels; ++c)
                content.samples.push_back(pcm[c][f]);
        }
    }
    ov_clear(&file);
    return ok;
}

std::vector<double> ToDoubles(const std::vector<int32_t>& samples) {
    std::vector<double> result(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        result[i] = double(samples[i]) / kFullScale;
    return result;
}

std::vector<double> Channel(const std::vector<double>& interleaved, int channels, int channel) {
    std::vector<double> result;
    for (size_t i = size_t(channel); i < interleaved.size(); i += size_t(channels))
        result.push_back(interleaved[i]);
    return result;
}

struct Tone {
    double amplitude = 0; // of the component at the probed frequency
    double purity = 0;    // share of the channel's energy that component holds
};

// Probes one frequency over the middle 80 % of a channel, away from the encoder's edges.
Tone MeasureTone(const std::vector<double>& channel, double rate, double hz) {
    const size_t begin = channel.size() / 10;
    const size_t end = channel.size() - begin;
    std::complex<double> sum;
    double energy = 0;
    for (size_t n = begin; n < end; ++n) {
        sum += channel[n] * std::polar(1.0, -2.0 * std::numbers::pi * hz * double(n) / rate);
        energy += channel[n] * channel[n];
    }
    const double count = double(end - begin);
    Tone tone;
    tone.amplitude = 2.0 * std::abs(sum) / count;
    tone.purity = energy > 0 ? (tone.amplitude * tone.amplitude / 2.0) / (energy / count) : 0.0;
    return tone;
}

// Signal-to-noise ratio of `actual` against `reference`, in dB, over their common length.
double SnrDb(const std::vector<double>& reference, const std::vector<double>& actual) {
    double signal = 0;
    double noise = 0;
    for (size_t i = 0; i < std::min(reference.size(), actual.size()); ++i) {
        signal += reference[i] * reference[i];
        noise += (reference[i] - actual[i]) * (reference[i] - actual[i]);
    }
    return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

// The tones of the fixtures: a different frequency and level per channel, so that a swapped or
// misinterleaved channel shows.
constexpr double kToneHz[] = {997.0, 1499.0};
constexpr double kToneLevel[] = {0.5, 0.25};

bool WriteTwoToneWav(const QString& path, int rate, int channels, int64_t frames) {
    return WriteWav(path, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames, [=](int64_t f, int c) {
        return kToneLevel[c % 2] * std::sin(2.0 * std::numbers::pi * kToneHz[c % 2] * double(f) / rate);
    });
}

// Checks every channel for its own tone at its own level (within 0.5 dB) and little else.
void VerifyTones(const std::vector<double>& samples, int channels, int rate) {
    for (int c = 0; c < channels; ++c) {
        const Tone tone = MeasureTone(Channel(samples, channels, c), rate, kToneHz[c % 2]);
        const double levelDb = 20.0 * std::log10(tone.amplitude / kToneLevel[c % 2]);
        QVERIFY2(std::abs(levelDb) < 0.5,
                 qPrintable(QStringLiteral("channel %1 level off by %2 dB").arg(c).arg(levelDb)));
        QVERIFY2(tone.purity > 0.98,
                 qPrintable(QStringLiteral("channel %1 purity %2").arg(c).arg(tone.purity)));
    }
}

OutputSettings OggSettings(int quality = 3) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Ogg;
    settings.oggQuality = quality;
    return settings;
}

// A task for an Ogg source, as the task builder would make it from the file's properties.
CConversionTask MakeOggTask(const QString& source, const QString& destination,
                            const OutputSettings& settings) {
    CConversionTask task;
    task.sourcePath = source;
    task.destinationPath = destination;
    task.sourceFormat = AudioFormat::Ogg;
    task.sourceSampleRate = 44100;
    task.sourceChannels = 2;
    uint64_t totalSamples = 0;
    OggVorbis_File file;
    if (ov_fopen(QFile::encodeName(source).constData(), &file) == 0) {
        const vorbis_info* info = ov_info(&file, -1);
        task.sourceSampleRate = uint32_t(info->rate);
        task.sourceChannels = uint32_t(info->channels);
        totalSamples = uint64_t(ov_pcm_total(&file, -1)) * task.sourceChannels;
        ov_clear(&file);
    }
    DeriveTaskOutput(task, settings, totalSamples);
    return task;
}

// The nominal bit rate libvorbis records for a quality, channel count and rate.
long NominalBitrate(int channels, int rate, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    const long nominal =
        vorbis_encode_init_vbr(&info, channels, rate, quality) == 0 ? info.bitrate_nominal : -1;
    vorbis_info_clear(&info);
    return nominal;
}

} // namespace

class TestOggCodec : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_ffmpeg;
    QString m_sox;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Our encoder, WAV fixture to Ogg, through the pipeline.
    void encode(const QString& wav, const QString& ogg, int quality = 3) {
        const OutputSettings settings = OggSettings(quality);
        const CConversionTask task = MakeWavTask(wav, ogg, settings);
        QCOMPARE(task.needsResampling, 0);
        const TaskResult result = RunTask(task, settings);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());

        m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        m_sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    }

    void wavToOggKeepsRateChannelsLengthAndTones_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        // Lengths that end on a partial chunk of the encoder.
        QTest::newRow("44100 stereo") << 44100 << 2 << 3 * 44100 + 123;
        QTest::newRow("22050 mono") << 22050 << 1 << 2 * 22050 + 77;
        QTest::newRow("48000 stereo") << 48000 << 2 << 2 * 48000 + 4095;
        QTest::newRow("empty source: headers only") << 44100 << 2 << 0;
    }
    void wavToOggKeepsRateChannelsLengthAndTones() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, frames);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).left(12).replace(u' ', u'_');
        const QString source = path(tag + QStringLiteral(".enc.wav"));
        const QString output = path(tag + QStringLiteral(".enc.ogg"));
        QVERIFY(WriteTwoToneWav(source, rate, channels, frames));

        const OutputSettings settings = OggSettings(3);
        const CConversionTask task = MakeWavTask(source, output, settings);
        QCOMPARE(task.needsResampling, 0);
        const TaskResult result = RunTask(task, settings);
        QCOMPARE(result.result, 1);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(result.observer->errors().isEmpty());
        const auto progress = result.observer->progress();
        QVERIFY(!progress.empty() && progress.back().final);
        QCOMPARE(progress.back().file, 100.0f);

        OggContent ogg;
        QVERIFY(ReadOgg(output, ogg));
        QCOMPARE(ogg.sampleRate, rate);
        QCOMPARE(ogg.channels, channels);
        // The last page's granule position trims the final block: the length comes back exactly.
        const int64_t decodedFrames = int64_t(ogg.samples.size()) / channels;
        QVERIFY2(std::llabs(decodedFrames - frames) <= 2,
                 qPrintable(QStringLiteral("%1 frames decoded, %2 encoded").arg(decodedFrames).arg(frames)));
        if (frames > 0)
            VerifyTones(ogg.samples, channels, rate);
    }

    void independentDecoderReadsOurStream() {
        if (m_ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed");
        const QString source = path(QStringLiteral("ffcheck.wav"));
        const QString output = path(QStringLiteral("ffcheck.ogg"));
        const QString decoded = path(QStringLiteral("ffcheck.ffmpeg.wav"));
        const int frames = 2 * 44100 + 999;
        QVERIFY(WriteTwoToneWav(source, 44100, 2, frames));
        encode(source, output);

        // FFmpeg's own Vorbis decoder, not libvorbis.
        QVERIFY(RunTool(m_ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-c:a"),
                                   QStringLiteral("vorbis"), QStringLiteral("-i"), output,
                                   QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"), decoded}));
        WavContent theirs;
        OggContent ours;
        QVERIFY(ReadWav(decoded, theirs));
        QVERIFY(ReadOgg(output, ours));
        QCOMPARE(theirs.sampleRate, 44100);
        QCOMPARE(theirs.channels, 2);
        QCOMPARE(int64_t(theirs.samples.size()) / 2, int64_t(frames));
        const std::vector<double> theirSamples = ToDoubles(theirs.samples);
        VerifyTones(theirSamples, 2, 44100);
        // Two decoders of one stream agree to far below the codec's own error.
        QVERIFY2(SnrDb(ours.samples, theirSamples) > 60.0,
                 qPrintable(QString::number(SnrDb(ours.samples, theirSamples))));
    }

    void qualitySettingSetsVorbisQuality() {
        // Noise and a tone: content whose bit rate grows with the quality.
        const QString source = path(QStringLiteral("quality.wav"));
        uint32_t state = 12345;
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3 * 44100, [&](int64_t f, int) {
            state = state * 1664525u + 1013904223u;
            return 0.2 * (double(state >> 8) / double(1 << 24) - 0.5) +
                   0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * double(f) / 44100.0);
        }));

        const struct {
            int setting;
            float vorbisQuality;
        } cases[] = {{-1, -0.1f}, {3, 0.3f}, {10, 1.0f}};
        qint64 previousSize = 0;
        for (const auto& c : cases) {
            const QString output = path(QStringLiteral("quality%1.ogg").arg(c.setting));
            encode(source, output, c.setting);
            OggContent ogg;
            QVERIFY(ReadOgg(output, ogg));
            // The identification header carries the nominal rate libvorbis derives from the quality.
            QCOMPARE(ogg.nominalBitrate, NominalBitrate(2, 44100, c.vorbisQuality));
            for (const float neighbour : {c.vorbisQuality - 0.1f, c.vorbisQuality + 0.1f}) {
                if (neighbour >= -0.1f && neighbour <= 1.0f)
                    QVERIFY(ogg.nominalBitrate != NominalBitrate(2, 44100, neighbour));
            }
            const qint64 size = QFileInfo(output).size();
            QVERIFY2(size > previousSize,
                     qPrintable(QStringLiteral("setting %1: %2 bytes").arg(c.setting).arg(size)));
            previousSize = size;
        }
    }

    void serialNumberIsDrawnPerStream() {
        // Two encodes in the same second must not share a serial: chaining them would be ambiguous.
        const QString source = path(QStringLiteral("serial.wav"));
        QVERIFY(WriteTwoToneWav(source, 22050, 1, 5000));
        OggContent first;
        OggContent second;
        encode(source, path(QStringLiteral("serial1.ogg")));
        encode(source, path(QStringLiteral("serial2.ogg")));
        QVERIFY(ReadOgg(path(QStringLiteral("serial1.ogg")), first));
        QVERIFY(ReadOgg(path(QStringLiteral("serial2.ogg")), second));
        QVERIFY(first.serial != second.serial);
    }

    void oggFromOtherToolsToWav_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("ffmpeg 44100 stereo") << QStringLiteral("ffmpeg") << 44100 << 2;
        QTest::newRow("sox 22050 mono") << QStringLiteral("sox") << 22050 << 1;
        QTest::newRow("ffmpeg 48000 stereo") << QStringLiteral("ffmpeg") << 48000 << 2;
        QTest::newRow("sox 48000 stereo") << QStringLiteral("sox") << 48000 << 2;
    }
    void oggFromOtherToolsToWav() {
        QFETCH(QString, tool);
        QFETCH(int, rate);
        QFETCH(int, channels);
        const QString program = tool == QStringLiteral("sox") ? m_sox : m_ffmpeg;
        if (program.isEmpty())
            QSKIP("the tool is not installed");

        const QString tag = QStringLiteral("%1_%2_%3").arg(tool).arg(rate).arg(channels);
        const QString original = path(tag + QStringLiteral(".orig.wav"));
        const QString ogg = path(tag + QStringLiteral(".ogg"));
        const QString output = path(tag + QStringLiteral(".out.wav"));
        const int frames = 3 * rate + 321;
        QVERIFY(WriteTwoToneWav(original, rate, channels, frames));
        const QStringList arguments =
            tool == QStringLiteral("sox")
                ? QStringList{original, QStringLiteral("-C"), QStringLiteral("5"), ogg}
                : QStringList{QStringLiteral("-v"),
                              QStringLiteral("error"),
                              QStringLiteral("-i"),
                              original,
                              QStringLiteral("-c:a"),
                              QStringLiteral("libvorbis"),
                              QStringLiteral("-q:a"),
                              QStringLiteral("5"),
                              ogg};
        QVERIFY(RunTool(program, arguments));

        const OutputSettings settings = WavSettings();
        const CConversionTask task = MakeOggTask(ogg, output, settings);
        QCOMPARE(task.sourceChannels, uint32_t(channels));
        QCOMPARE(task.needsResampling, 0);
        const TaskResult result = RunTask(task, settings);
        QCOMPARE(result.result, 1);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));

        WavContent in;
        WavContent out;
        QVERIFY(ReadWav(original, in));
        QVERIFY(ReadWav(output, out));
        QCOMPARE(out.sampleRate, rate);
        QCOMPARE(out.channels, channels);
        QVERIFY2(std::llabs(int64_t(out.samples.size()) - int64_t(in.samples.size())) <= 2 * channels,
                 qPrintable(
                     QStringLiteral("%1 samples out, %2 in").arg(out.samples.size()).arg(in.samples.size())));
        const std::vector<double> decoded = ToDoubles(out.samples);
        VerifyTones(decoded, channels, rate);
        // Sample by sample against the source: aligned, in the right channels, within lossy tolerance.
        const double snr = SnrDb(ToDoubles(in.samples), decoded);
        QVERIFY2(snr > 25.0, qPrintable(QStringLiteral("SNR %1 dB").arg(snr)));
    }

    void decoderClampsBothEnds() {
        // A full-scale square wave: the decoded ringing overshoots 1.0 on both sides.
        const QString source = path(QStringLiteral("square.wav"));
        const QString ogg = path(QStringLiteral("square.ogg"));
        const QString output = path(QStringLiteral("square.out.wav"));
        QVERIFY(WriteWav(source, 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100,
                         [](int64_t f, int) { return (f / 100) % 2 ? -0.999 : 0.999; }));
        encode(source, ogg, 3);
        OggContent reference;
        QVERIFY(ReadOgg(ogg, reference));
        const auto [low, high] = std::minmax_element(reference.samples.begin(), reference.samples.end());
        QVERIFY2(*low < -1.0 && *high > 1.0, "the fixture no longer overshoots; it tests nothing");

        const OutputSettings settings = WavSettings();
        const TaskResult result = RunTask(MakeOggTask(ogg, output, settings), settings);
        QVERIFY(result.running);
        WavContent out;
        QVERIFY(ReadWav(output, out));
        QCOMPARE(out.samples.size(), reference.samples.size());
        for (size_t i = 0; i < out.samples.size(); ++i) {
            // Nothing wraps around: a value beyond either end stays at that end.
            if (std::abs(reference.samples[i]) > 0.5 && (out.samples[i] < 0) != (reference.samples[i] < 0))
                QFAIL(qPrintable(QStringLiteral("sample %1 flipped sign").arg(i)));
        }
        const auto [outLow, outHigh] = std::minmax_element(out.samples.begin(), out.samples.end());
        QCOMPARE(*outLow >> 16, -32768);
        QCOMPARE(*outHigh >> 16, 32767);
    }

    void chainedStreams_data() {
        QTest::addColumn<int>("firstRate");
        QTest::addColumn<int>("firstChannels");
        QTest::addColumn<int>("secondRate");
        QTest::addColumn<int>("secondChannels");
        QTest::addColumn<QString>("expectedError"); // empty: both links decode
        const QString badLink = QStringLiteral("Fatal read error: %1").arg(OV_EBADLINK);
        QTest::newRow("stereo then mono") << 44100 << 2 << 44100 << 1 << badLink;
        QTest::newRow("mono then stereo") << 44100 << 1 << 44100 << 2 << badLink;
        QTest::newRow("44100 then 22050") << 44100 << 2 << 22050 << 2 << badLink;
        QTest::newRow("same format") << 22050 << 2 << 22050 << 2 << QString();
    }
    void chainedStreams() {
        QFETCH(int, firstRate);
        QFETCH(int, firstChannels);
        QFETCH(int, secondRate);
        QFETCH(int, secondChannels);
        QFETCH(QString, expectedError);

        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        const QString links[2] = {path(tag + QStringLiteral(".1.ogg")), path(tag + QStringLiteral(".2.ogg"))};
        const int frames[2] = {firstRate + 111, secondRate / 2 + 222};
        const int rates[2] = {firstRate, secondRate};
        const int channels[2] = {firstChannels, secondChannels};
        for (int i = 0; i < 2; ++i) {
            const QString wav = path(tag + QStringLiteral(".%1.wav").arg(i + 1));
            QVERIFY(WriteTwoToneWav(wav, rates[i], channels[i], frames[i]));
            encode(wav, links[i]);
        }
        // Concatenated Ogg streams are a chained stream.
        const QString chained = path(tag + QStringLiteral(".chained.ogg"));
        QFile out(chained);
        QVERIFY(out.open(QIODevice::WriteOnly));
        for (const QString& link : links) {
            QFile in(link);
            QVERIFY(in.open(QIODevice::ReadOnly));
            out.write(in.readAll());
        }
        out.close();

        // The decoder alone: the buffer holds exactly what it produced.
        const CConversionTask task =
            MakeOggTask(chained, path(tag + QStringLiteral(".out.wav")), WavSettings());
        const DecoderOnly decoded = DecodeAlone(task, DecodeOgg);
        const std::vector<double> samples = ToDoubles(DrainDecoded(*decoded.run));
        OggContent first;
        QVERIFY(ReadOgg(links[0], first));
        if (expectedError.isEmpty()) {
            QCOMPARE(decoded.result, 1);
            QVERIFY(decoded.observer->errors().isEmpty());
            QCOMPARE(samples.size(), size_t(frames[0] + frames[1]) * size_t(firstChannels));
        } else {
            // The first link whole, nothing of the second.
            QCOMPARE(decoded.result, 0);
            QCOMPARE(decoded.observer->errors(), QStringList{expectedError});
            QCOMPARE(samples.size(), first.samples.size());
        }
        for (size_t i = 0; i < first.samples.size(); ++i) {
            if (std::abs(samples[i] - first.samples[i]) > 1.0 / 32768)
                QFAIL(qPrintable(QStringLiteral("sample %1 differs").arg(i)));
        }

        // Through the pipeline the task ends, with the error status when a link changed format.
        const TaskResult result = RunTask(task, WavSettings());
        QCOMPARE(result.running, expectedError.isEmpty());
        QCOMPARE(result.observer->errors(),
                 expectedError.isEmpty() ? QStringList{} : QStringList{expectedError});
    }

    void damagedSources_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expectedError"); // empty: converts what is readable
        const QString invalid = QStringLiteral("Invalid ogg vorbis stream");
        QTest::newRow("not ogg") << QStringLiteral("wav") << 3 << invalid;
        QTest::newRow("empty file") << QStringLiteral("empty") << 3
                                    << QStringLiteral("File Error: The file is empty");
        QTest::newRow("cut inside the headers") << QStringLiteral("cut-headers") << 3 << invalid;
        QTest::newRow("cut inside the audio") << QStringLiteral("cut-audio") << 3 << QString();
        QTest::newRow("garbage in a short file") << QStringLiteral("garbage") << 3 << QString();
        QTest::newRow("garbage in a long file")
            << QStringLiteral("garbage") << 20
            << QStringLiteral("The file is cut off or damaged after 00:00:09.");
    }
    void damagedSources() {
        QFETCH(QString, damage);
        QFETCH(int, seconds);
        QFETCH(QString, expectedError);

        const QString tag = damage + QString::number(seconds);
        const QString wav = path(tag + QStringLiteral(".src.wav"));
        const QString source = path(tag + QStringLiteral(".ogg"));
        const QString output = path(tag + QStringLiteral(".out.wav"));
        const int frames = seconds * 44100;
        QVERIFY(WriteTwoToneWav(wav, 44100, 2, frames));
        encode(wav, source);
        QVERIFY(DamageFile(source, damage, wav, 1000));

        const OutputSettings settings = WavSettings();
        const CConversionTask task = MakeOggTask(source, output, settings);
        const TaskResult result = RunTask(task, settings);
        if (expectedError.isEmpty()) {
            QCOMPARE(result.result, 1);
            QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));
            WavContent out;
            QVERIFY(ReadWav(output, out));
            // What was readable, and nothing invented after it.
            QVERIFY(out.samples.size() > size_t(frames) / 4 && out.samples.size() < size_t(frames) * 2);
            VerifyTones(ToDoubles(out.samples), 2, 44100);
        } else {
            QCOMPARE(result.observer->errors(), QStringList{expectedError});
            QCOMPARE(result.result, 0);
            QVERIFY(!result.running);
        }
    }

    void missingSourceReportsOpenError() {
        const QString source = path(QStringLiteral("nowhere.ogg"));
        CConversionTask task = MakeOggTask(source, path(QStringLiteral("nowhere.wav")), WavSettings());
        // The pipeline checks first; a file that vanishes after that check reaches the decoder.
        const TaskResult result = RunTask(task, WavSettings());
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(),
                 QStringList{QStringLiteral("File Error: No such file or directory")});

        const DecoderOnly decoded = DecodeAlone(task, DecodeOgg);
        QCOMPARE(decoded.result, 0);
        QCOMPARE(
            decoded.observer->errors(),
            QStringList{
                QStringLiteral("Error : could not open file : %1").arg(QDir::toNativeSeparators(source))});
    }

    void encoderFailuresStopAndWriteNothing_data() {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("output folder missing")
            << QStringLiteral("nofolder") << QStringLiteral("Error : could not open file : %DST%");
        QTest::newRow("output exists")
            << QStringLiteral("exists") << QStringLiteral("Error : could not open file : %DST%");
        QTest::newRow("no channels") << QStringLiteral("channels0")
                                     << QStringLiteral("Invalid Ogg Vorbis format.");
        QTest::newRow("more channels than Vorbis holds")
            << QStringLiteral("channels256") << QStringLiteral("Invalid Ogg Vorbis format.");
        QTest::newRow("rate Vorbis cannot encode")
            << QStringLiteral("rate") << QStringLiteral("Invalid Ogg Vorbis format.");
    }
    void encoderFailuresStopAndWriteNothing() {
        QFETCH(QString, case_);
        QFETCH(QString, expectedError);
        const QString source = path(case_ + QStringLiteral(".fail.wav"));
        QString output = path(case_ + QStringLiteral(".fail.ogg"));
        // Long enough to fill the decoded buffer, so a decoder left waiting for space would hang.
        QVERIFY(WriteTwoToneWav(source, 44100, 2, 44100 * 15));
        const OutputSettings settings = OggSettings();
        CConversionTask task = MakeWavTask(source, output, settings);
        if (case_ == QStringLiteral("nofolder"))
            task.destinationPath = output = path(QStringLiteral("no/such/folder/out.ogg"));
        QByteArray existingBytes;
        if (case_ == QStringLiteral("exists")) {
            // Someone else's Ogg file, which neither the encoder nor anything after it may touch.
            const QString other = path(QStringLiteral("other.wav"));
            QVERIFY(WriteTwoToneWav(other, 22050, 1, 3000));
            encode(other, output);
            QFile existing(output);
            QVERIFY(existing.open(QIODevice::ReadOnly));
            existingBytes = existing.readAll();
            task.title = QStringLiteral("Not yours to tag");
        }
        if (case_.startsWith(QStringLiteral("channels")))
            task.outputChannels = case_.mid(8).toInt();
        if (case_ == QStringLiteral("rate"))
            task.outputSampleRate = 1000000;

        const TaskResult result = RunTask(task, settings);
        QVERIFY(!result.running);
        expectedError.replace(QStringLiteral("%DST%"), QDir::toNativeSeparators(output));
        QCOMPARE(result.observer->errors(), QStringList{expectedError});
        QFile file(output);
        if (case_ == QStringLiteral("exists")) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == existingBytes);
        } else {
            QVERIFY(!file.exists());
        }
    }

    void writeFailureIsReported() {
        const QString source = path(QStringLiteral("big.wav"));
        const QString output = path(QStringLiteral("big.ogg"));
        QVERIFY(WriteTwoToneWav(source, 44100, 2, 44100 * 10));
        const OutputSettings settings = OggSettings(10);
        const CConversionTask task = MakeWavTask(source, output, settings);

        // A file-size limit stands in for a full disk.
        const TaskResult result = RunTaskWithFileSizeLimit(task, settings, 20000);

        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(), QStringList{QStringLiteral("Output file write error")});
        QVERIFY(QFileInfo(output).size() <= 20000);
    }
};

QTEST_GUILESS_MAIN(TestOggCodec)
#include "tst_ogg_codec.moc"
