// The output's rate, channels and speaker layout against the source's and the settings (the source's own
// kept "As Source", the automatic choices as they always were), surround channels kept in their places
// through each format's own channel order, and the BS.775 downmix of surround sources to stereo and mono.
// Outputs are read back by ffprobe and decoded by ffmpeg, independently of our decoders.
#include "engine/formats/format_table.h"
#include "tests/support/channel_tones.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <complex>
#include <numbers>
#include <sndfile.h>

using namespace fixture;

namespace {

struct Probed {
    int rate = 0;
    int channels = 0;
    QString layout;
};

// ffprobe writes into a file: the tests start their tools with RunTool, never QProcess (see there).
Probed Probe(const QString& path) {
    const QString report = path + QStringLiteral(".probe");
    Probed probed;
    if (!RunTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                  QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                  QStringLiteral("stream=sample_rate,channels,channel_layout"), QStringLiteral("-of"),
                  QStringLiteral("default=noprint_wrappers=1"), QStringLiteral("-o"), report, path}))
        return probed;
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return probed;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString value = line.section(u'=', 1);
        if (line.startsWith(QStringLiteral("sample_rate=")))
            probed.rate = value.toInt();
        else if (line.startsWith(QStringLiteral("channels=")))
            probed.channels = value.toInt();
        else if (line.startsWith(QStringLiteral("channel_layout=")))
            probed.layout = value;
    }
    return probed;
}

// ffmpeg decodes into its own channel order, which is WAVE's.
bool DecodeWithFfmpeg(const QString& path, const QString& wav, WavContent& content) {
    return RunTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                    path, QStringLiteral("-c:a"), QStringLiteral("pcm_s32le"), wav}) &&
           ReadWav(wav, content);
}

// The amplitude of the `hertz` component of one channel (a Hann-windowed DFT bin over the middle of the
// signal), as a fraction of full scale.
double ToneAmplitude(const WavContent& content, int channel, double hertz) {
    const size_t frames = content.samples.size() / size_t(content.channels);
    const size_t begin = frames / 5, end = frames - frames / 5;
    std::complex<double> sum;
    double weights = 0.0;
    for (size_t f = begin; f < end; ++f) {
        const double w =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(f - begin) / double(end - begin));
        const double v = content.samples[f * size_t(content.channels) + size_t(channel)] / 2147483648.0;
        sum += w * v * std::polar(1.0, -2.0 * std::numbers::pi * hertz * double(f) / content.sampleRate);
        weights += w;
    }
    return 2.0 * std::abs(sum) / weights;
}

double Decibels(double ratio) {
    return 20.0 * std::log10(ratio);
}

// The settings under test, by name, on top of the format's defaults.
OutputSettings SettingsFor(int format, const QString& choice) {
    OutputSettings settings;
    settings.outputFormat = format;
    if (choice == QLatin1String("source")) {
        settings.wavRateAsSource = settings.wavChannelsAsSource = 1;
        settings.oggRateAsSource = settings.oggChannelsAsSource = 1;
    } else if (choice == QLatin1String("mono")) {
        settings.wavChannels = settings.oggChannels = settings.mp3ChannelMode = 1;
    }
    return settings;
}

} // namespace

class TestSourceShape : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_serial = 0;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString fresh(const QString& extension) {
        return path(QStringLiteral("out%1.%2").arg(++m_serial).arg(extension));
    }

    // A FLAC source made by ffmpeg from a WAV of a tone per channel: ffmpeg lays its channels out as
    // FLAC's (WAVE's) usual layout of the count.
    QString tonesFlac(int rate, int channels, int64_t frames) {
        const QString name = QStringLiteral("tones-%1-%2").arg(rate).arg(channels);
        const QString flac = path(name + QStringLiteral(".flac"));
        if (QFile::exists(flac))
            return flac;
        const QString wav = path(name + QStringLiteral(".wav"));
        if (!WriteChannelTonesWav(wav, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_24, frames) ||
            !RunTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav,
                      QStringLiteral("-c:a"), QStringLiteral("flac"), flac}))
            return {};
        return flac;
    }

    QString convert(const QString& source, int format, const OutputSettings& settings) {
        const AudioFormatEntry* entry = FindAudioFormat(format);
        const QString destination = fresh(QLatin1String(entry->extension));
        const TaskResult result = RunTask(MakeTask(source, destination, settings), settings);
        if (!result.running || result.result != 1) {
            qWarning("%s", qPrintable(result.observer->errors().join(u'\n')));
            return {};
        }
        return destination;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        for (const char* tool : {"ffmpeg", "ffprobe"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
    }

    void outputShape_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("outRate");
        QTest::addColumn<int>("outChannels");
        QTest::addColumn<QString>("layout"); // empty: the header names no layout to check
        QTest::newRow("96k 5.1 to WAV as source")
            << 96000 << 6 << int(AudioFormat::Wav) << "source" << 96000 << 6 << "5.1";
        QTest::newRow("96k 5.1 to WAV automatic")
            << 96000 << 6 << int(AudioFormat::Wav) << "auto" << 48000 << 2 << "";
        QTest::newRow("192k stereo to WAV as source")
            << 192000 << 2 << int(AudioFormat::Wav) << "source" << 192000 << 2 << "";
        QTest::newRow("44.1k mono to WAV as source")
            << 44100 << 1 << int(AudioFormat::Wav) << "source" << 44100 << 1 << "";
        QTest::newRow("48k 7.1 to WAV as source")
            << 48000 << 8 << int(AudioFormat::Wav) << "source" << 48000 << 8 << "7.1";
        QTest::newRow("48k quad to WAV as source")
            << 48000 << 4 << int(AudioFormat::Wav) << "source" << 48000 << 4 << "quad";
        QTest::newRow("96k 5.1 to Ogg as source")
            << 96000 << 6 << int(AudioFormat::Ogg) << "source" << 96000 << 6 << "5.1";
        QTest::newRow("44.1k 5.1 to Ogg automatic")
            << 44100 << 6 << int(AudioFormat::Ogg) << "auto" << 44100 << 2 << "stereo";
        QTest::newRow("96k stereo to MP3 as before")
            << 96000 << 2 << int(AudioFormat::Mp3) << "source" << 48000 << 2 << "stereo";
        QTest::newRow("48k 5.1 to MP3 is stereo")
            << 48000 << 6 << int(AudioFormat::Mp3) << "auto" << 48000 << 2 << "stereo";
        QTest::newRow("96k 5.1 to FLAC")
            << 96000 << 6 << int(AudioFormat::Flac) << "auto" << 96000 << 6 << "5.1(side)";
        QTest::newRow("96k 5.1 to Opus")
            << 96000 << 6 << int(AudioFormat::Opus) << "auto" << 48000 << 6 << "5.1";
        QTest::newRow("96k 5.1 to AAC")
            << 96000 << 6 << int(AudioFormat::Aac) << "auto" << 96000 << 6 << "5.1";
        QTest::newRow("96k 5.1 to ALAC")
            << 96000 << 6 << int(AudioFormat::Alac) << "auto" << 96000 << 6 << "5.1";
    }

    void outputShape() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, format);
        QFETCH(QString, choice);
        QFETCH(int, outRate);
        QFETCH(int, outChannels);
        QFETCH(QString, layout);
        const QString source = tonesFlac(rate, channels, rate / 2);
        QVERIFY(!source.isEmpty());
        const QString output = convert(source, format, SettingsFor(format, choice));
        QVERIFY(!output.isEmpty());
        const Probed probed = Probe(output);
        QCOMPARE(probed.rate, outRate);
        QCOMPARE(probed.channels, outChannels);
        if (!layout.isEmpty())
            QCOMPARE(probed.layout, layout);
    }

    // Each tone comes out on the channel of its speaker: WAV's mask and Vorbis's and Opus's own orders.
    void surroundTonesKeepTheirChannels_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("WAV") << int(AudioFormat::Wav);
        QTest::newRow("Ogg Vorbis") << int(AudioFormat::Ogg);
        QTest::newRow("Opus") << int(AudioFormat::Opus);
        QTest::newRow("FLAC") << int(AudioFormat::Flac);
    }

    void surroundTonesKeepTheirChannels() {
        QFETCH(int, format);
        const QString source = tonesFlac(48000, 6, 48000);
        QVERIFY(!source.isEmpty());
        const QString output = convert(source, format, SettingsFor(format, QStringLiteral("source")));
        QVERIFY(!output.isEmpty());
        WavContent decoded;
        QVERIFY(DecodeWithFfmpeg(output, output + QStringLiteral(".wav"), decoded));
        QCOMPARE(decoded.channels, 6);
        // Each channel's own tone, near its level (libvorbis codes the LFE at 60 Hz up to 2 dB loud), and
        // none of the others'.
        for (int channel = 0; channel < 6; ++channel) {
            const double own = ToneAmplitude(decoded, channel, ToneOf(channel));
            QVERIFY2(std::abs(Decibels(own / 0.4)) < 2.0,
                     qPrintable(QStringLiteral("channel %1: %2").arg(channel).arg(own)));
            for (int other = 0; other < 6; ++other) {
                if (other != channel)
                    QVERIFY2(Decibels(ToneAmplitude(decoded, channel, ToneOf(other)) / own) < -30.0,
                             qPrintable(QStringLiteral("channel %1 carries %2").arg(channel).arg(other)));
            }
        }
    }

    // BS.775: centre and surrounds 3 dB below the fronts on their sides, LFE gone, the same in every format.
    void downmixLevels_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<double>("tolerance"); // dB
        QTest::newRow("WAV stereo") << int(AudioFormat::Wav) << "auto" << 0.1;
        QTest::newRow("Ogg stereo") << int(AudioFormat::Ogg) << "auto" << 0.5;
        QTest::newRow("MP3 stereo") << int(AudioFormat::Mp3) << "auto" << 0.5;
        QTest::newRow("WAV mono") << int(AudioFormat::Wav) << "mono" << 0.1;
    }

    void downmixLevels() {
        QFETCH(int, format);
        QFETCH(QString, choice);
        QFETCH(double, tolerance);
        const QString source = tonesFlac(48000, 6, 48000);
        QVERIFY(!source.isEmpty());
        const QString output = convert(source, format, SettingsFor(format, choice));
        QVERIFY(!output.isEmpty());
        WavContent decoded;
        QVERIFY(DecodeWithFfmpeg(output, output + QStringLiteral(".wav"), decoded));
        const bool mono = choice == QLatin1String("mono");
        QCOMPARE(decoded.channels, mono ? 1 : 2);
        // Source channels: 0 FL, 1 FR, 2 C, 3 LFE, 4 BL, 5 BR, each at 0.4.
        const double front = 1.0 / (1.0 + 2.0 * std::sqrt(0.5)); // the fronts' gain once normalised
        for (int out = 0; out < decoded.channels; ++out) {
            const int sameSide = mono ? 0 : out;
            const double level = ToneAmplitude(decoded, out, ToneOf(sameSide));
            const double expectedFront = 0.4 * front * (mono ? 0.5 : 1.0);
            QVERIFY2(std::abs(Decibels(level / expectedFront)) < tolerance,
                     qPrintable(QStringLiteral("front %1").arg(level)));
            const double centre = ToneAmplitude(decoded, out, ToneOf(2));
            const double surround = ToneAmplitude(decoded, out, ToneOf(4 + sameSide));
            const double centreBelow = mono ? 3.0 : -3.0; // in mono the centre is 3 dB above each front
            QVERIFY2(std::abs(Decibels(centre / level) - centreBelow) < tolerance,
                     qPrintable(QStringLiteral("centre %1 dB").arg(Decibels(centre / level))));
            QVERIFY2(std::abs(Decibels(surround / level) + 3.0) < tolerance,
                     qPrintable(QStringLiteral("surround %1 dB").arg(Decibels(surround / level))));
            QVERIFY2(Decibels(ToneAmplitude(decoded, out, ToneOf(3)) / level) < -40.0, "LFE present");
            if (!mono) {
                const double otherFront = ToneAmplitude(decoded, out, ToneOf(1 - out));
                const double otherSurround = ToneAmplitude(decoded, out, ToneOf(5 - out));
                QVERIFY2(Decibels(otherFront / level) < -40.0, "the other front leaks in");
                QVERIFY2(Decibels(otherSurround / level) < -40.0, "the other surround leaks in");
            }
        }
    }

    // The same full-scale tone on all six channels, in phase: the downmix's sum reaches full scale and
    // no further.
    void fullScaleSurroundDoesNotClip() {
        const QString source = path(QStringLiteral("loud51.wav"));
        QVERIFY(WriteWav(source, 48000, 6, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, [](int64_t f, int) {
            return 0.999 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(f) / 48000.0);
        }));
        const QString output =
            convert(source, AudioFormat::Wav, SettingsFor(AudioFormat::Wav, QStringLiteral("auto")));
        QVERIFY(!output.isEmpty());
        WavContent decoded;
        QVERIFY(ReadWav(output, decoded));
        QCOMPARE(decoded.channels, 2);
        int32_t peak = 0;
        int atFullScale = 0;
        for (const int32_t sample : decoded.samples) {
            peak = std::max(peak, sample == INT32_MIN ? INT32_MAX : std::abs(sample));
            atFullScale += (sample >= 32767 * 65536 || sample <= -32768 * 65536) ? 1 : 0;
        }
        // Each side's gains (front, centre, surround) add up to one and the LFE's is none: the peak is
        // the source's, short of full scale.
        const double peakLevel = double(peak) / 2147483648.0;
        QVERIFY2(peakLevel < 1.0 && peakLevel > 0.9, qPrintable(QString::number(peakLevel)));
        QCOMPARE(atFullScale, 0);
    }
};

QTEST_GUILESS_MAIN(TestSourceShape)
#include "tst_source_shape.moc"
