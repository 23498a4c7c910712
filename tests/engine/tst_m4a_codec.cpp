// M4A encoding through the threaded pipeline: Apple Lossless copies 16- and 24-bit sources exactly
// (WAV and FLAC round trips), AAC keeps rate, channels and length at both bit rate modes, and failing
// encoders and outputs.
#include "tests/engine/m4a_codec_fixture.h"

#include <QTest>

using namespace m4atest;

class TestM4aCodec : public M4aCodecFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // WAV -> ALAC: ffprobe sees Apple Lossless in an M4A file at the source's depth, and our decoder
    // gives back every sample of the source; 8-bit sources become 16 bits, exactly.
    void alacIsExact_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("bits");
        const int wav = SF_FORMAT_WAV;
        // Lengths that end inside an ALAC frame and inside a chunk of the encoder.
        QTest::newRow("44100 stereo 16-bit") << 44100 << 2 << (wav | SF_FORMAT_PCM_16) << 16;
        QTest::newRow("96000 stereo 24-bit") << 96000 << 2 << (wav | SF_FORMAT_PCM_24) << 24;
        QTest::newRow("48000 mono 24-bit") << 48000 << 1 << (wav | SF_FORMAT_PCM_24) << 24;
        QTest::newRow("22050 stereo 8-bit") << 22050 << 2 << (wav | SF_FORMAT_PCM_U8) << 16;
        QTest::newRow("48000 5.1 16-bit") << 48000 << 6 << (wav | SF_FORMAT_PCM_16) << 16;
        QTest::newRow("44100 seven channels 24-bit") << 44100 << 7 << (wav | SF_FORMAT_PCM_24) << 24;
    }

    void alacIsExact() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, format);
        QFETCH(int, bits);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString alac = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        const int frames = 2 * rate + 1234;
        QVERIFY(WriteChannelTonesWav(source, rate, channels, format, frames));
        convert(source, alac, FormatSettings(AudioFormat::Alac));

        const QMap<QString, QString> probe = Probe(alac, alac + QStringLiteral(".probe"));
        QCOMPARE(probe.value(QStringLiteral("codec_name")), QStringLiteral("alac"));
        QCOMPARE(probe.value(QStringLiteral("major_brand")), QStringLiteral("M4A "));
        QCOMPARE(probe.value(QStringLiteral("sample_rate")).toInt(), rate);
        QCOMPARE(probe.value(QStringLiteral("channels")).toInt(), channels);
        QCOMPARE(probe.value(QStringLiteral("duration_ts")).toLongLong(), int64_t(frames));
        QCOMPARE(FfmpegFrames(alac, channels), int64_t(frames));

        MediaProperties read;
        ReadM4aProperties(read, alac, {});
        QCOMPARE(read.bitsPerSample, uint32_t(bits));
        WavContent original;
        QVERIFY(ReadWav(source, original));
        const std::vector<int32_t> decoded =
            DecodedSamples(MakeTask(alac, path(QStringLiteral("unused.wav")), WavSettings()), DecodeM4a);
        QCOMPARE(decoded.size(), original.samples.size());
        QVERIFY(decoded == original.samples);
    }

    // WAV 24-bit -> FLAC -> ALAC -> FLAC: the last FLAC holds the first one's samples, all 24 bits.
    void flacToAlacToFlacIsExact() {
        const QString source = path(QStringLiteral("chain.wav"));
        const QString flac = path(QStringLiteral("chain.flac"));
        const QString alac = path(QStringLiteral("chain.m4a"));
        const QString back = path(QStringLiteral("chain.back.flac"));
        QVERIFY(WriteChannelTonesWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000 * 3 + 17));
        convert(source, flac, FormatSettings(AudioFormat::Flac));
        convert(flac, alac, FormatSettings(AudioFormat::Alac));
        convert(alac, back, FormatSettings(AudioFormat::Flac));
        WavContent first;
        WavContent last;
        QVERIFY(ReadWav(flac, first));
        QVERIFY(ReadWav(back, last));
        QCOMPARE(last.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
        QCOMPARE(last.samples.size(), first.samples.size());
        QVERIFY(last.samples == first.samples);
    }

    // WAV -> AAC in both modes: ffprobe sees AAC in an M4A file at the source's rate and channels, whose
    // edit list presents exactly the source's frames; our decoder delivers exactly those, ffmpeg (which
    // does not apply the end of the list) at most one AAC frame more; the tones come back.
    void aacKeepsTheStream_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("vbr");
        QTest::addColumn<int>("outputRate");
        QTest::newRow("44100 stereo CBR") << 44100 << 2 << 0 << 44100;
        QTest::newRow("48000 stereo VBR") << 48000 << 2 << 1 << 48000;
        QTest::newRow("22050 mono CBR") << 22050 << 1 << 0 << 22050;
        QTest::newRow("48000 5.1 CBR") << 48000 << 6 << 0 << 48000;
        QTest::newRow("48000 7.1 CBR") << 48000 << 8 << 0 << 48000;
        QTest::newRow("44100 seven channels CBR") << 44100 << 7 << 0 << 44100;
        // No AAC rate: the next one up.
        QTest::newRow("50000 stereo CBR") << 50000 << 2 << 0 << 64000;
    }

    void aacKeepsTheStream() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, vbr);
        QFETCH(int, outputRate);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString aac = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        const int frames = 2 * rate + 777;
        QVERIFY(WriteChannelTonesWav(source, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames));
        const OutputSettings settings = AacSettings(192, vbr);
        const CConversionTask task = MakeTask(source, aac, settings);
        QCOMPARE(task.outputSampleRate, outputRate);
        convert(source, aac, settings);

        // Frames of the output's rate; exact where the rate was kept.
        const auto expected = int64_t(std::llround(double(frames) * outputRate / rate));
        const int64_t slack = outputRate == rate ? 0 : 2;
        const QMap<QString, QString> probe = Probe(aac, aac + QStringLiteral(".probe"));
        QCOMPARE(probe.value(QStringLiteral("codec_name")), QStringLiteral("aac"));
        QVERIFY(probe.value(QStringLiteral("format_name")).contains(QStringLiteral("m4a")));
        QCOMPARE(probe.value(QStringLiteral("major_brand")), QStringLiteral("M4A "));
        QCOMPARE(probe.value(QStringLiteral("sample_rate")).toInt(), outputRate);
        QCOMPARE(probe.value(QStringLiteral("channels")).toInt(), channels);
        const int64_t presented = probe.value(QStringLiteral("duration_ts")).toLongLong();
        QVERIFY2(std::abs(presented - expected) <= slack, qPrintable(QString::number(presented)));
        const int64_t byFfmpeg = FfmpegFrames(aac, channels);
        QVERIFY2(byFfmpeg >= presented && byFfmpeg < presented + 1024, qPrintable(QString::number(byFfmpeg)));

        const std::vector<int32_t> decoded =
            DecodedSamples(MakeTask(aac, path(QStringLiteral("unused.wav")), WavSettings()), DecodeM4a);
        QCOMPARE(int64_t(decoded.size()), presented * channels);
        VerifyChannelTones(decoded, channels, outputRate);
    }

    // Higher settings make bigger files, in both modes.
    void settingsOrderTheSize() {
        const QString source = path(QStringLiteral("sizes.wav"));
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 4, [](int64_t f, int c) {
            // A tone over noise, so that every setting has something to spend its bits on.
            const double noise = double(int64_t((f * 2654435761LL + c * 40503LL) % 20001) - 10000) / 10000.0;
            return 0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * double(f) / 44100.0) + 0.05 * noise;
        }));
        const auto sizeWith = [&](const OutputSettings& settings, const QString& name) -> qint64 {
            const QString output = path(name);
            convert(source, output, settings);
            return QFileInfo(output).size();
        };
        qint64 previous = 0;
        for (int quality = 1; quality <= 5; ++quality) {
            const qint64 size =
                sizeWith(AacSettings(192, 1, quality), QStringLiteral("q%1.m4a").arg(quality));
            QVERIFY2(size > previous,
                     qPrintable(QStringLiteral("quality %1: %2 bytes").arg(quality).arg(size)));
            previous = size;
        }
        previous = 0;
        for (const int kbps : {32, 96, 192, 320}) {
            const qint64 size = sizeWith(AacSettings(kbps, 0), QStringLiteral("b%1.m4a").arg(kbps));
            QVERIFY2(size > previous, qPrintable(QStringLiteral("%1 kbit/s: %2 bytes").arg(kbps).arg(size)));
            // Near the asked rate: four seconds at that rate, give or take a third.
            const double expected = kbps * 1000.0 / 8.0 * 4.0;
            QVERIFY2(std::abs(double(size) - expected) < expected / 3,
                     qPrintable(QStringLiteral("%1 kbit/s: %2 bytes").arg(kbps).arg(size)));
            previous = size;
        }
    }

    // A layout the encoders cannot take stops the task before any output exists.
    void encoderFailuresStopAndWriteNothing_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("AAC") << int(AudioFormat::Aac) << QStringLiteral("Invalid AAC format.");
        QTest::newRow("ALAC") << int(AudioFormat::Alac) << QStringLiteral("Invalid ALAC format.");
    }

    void encoderFailuresStopAndWriteNothing() {
        QFETCH(int, format);
        QFETCH(QString, expectedError);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString output = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        QVERIFY(WriteChannelTonesWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100));
        const OutputSettings settings = FormatSettings(format);
        CConversionTask task = MakeTask(source, output, settings);
        task.outputChannels = 9;
        const TaskResult result = RunTask(task, settings);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(), QStringList{expectedError});
        QVERIFY(!QFileInfo::exists(output));
    }

    void writeFailureIsReported_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("AAC") << int(AudioFormat::Aac);
        QTest::newRow("ALAC") << int(AudioFormat::Alac);
    }

    void writeFailureIsReported() {
        QFETCH(int, format);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString output = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        QVERIFY(WriteChannelTonesWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 10));
        const OutputSettings settings =
            format == AudioFormat::Aac ? AacSettings(320) : FormatSettings(format);
        const TaskResult result =
            RunTaskWithFileSizeLimit(MakeTask(source, output, settings), settings, 100000);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors().join(u'|'), QStringLiteral("Output file write error"));
        QVERIFY(QFileInfo(output).size() <= 100000);
    }
};

QTEST_GUILESS_MAIN(TestM4aCodec)
#include "tst_m4a_codec.moc"
