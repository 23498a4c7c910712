// Ogg Opus encoding through the threaded pipeline: WAV to Opus checked with opusfile and opusdec,
// an empty source, channel order against FFmpeg, the bit rate settings, and failing encoders and outputs.
#include "tests/engine/opus_codec_fixture.h"

#include <QTest>

using namespace opustest;

class TestOpusCodec : public OpusCodecFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // WAV -> Opus -> WAV: the Opus stream keeps the channels, records the source's rate and decodes to
    // the source's length; back through our decoder the WAV is 48 kHz and of that length again.
    void wavToOpusAndBack_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("frames");
        const int pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const int pcm24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        // Lengths that end inside an Opus frame and inside a chunk of the encoder.
        QTest::newRow("48000 stereo 16-bit") << 48000 << 2 << pcm16 << 2 * 48000 + 4095;
        QTest::newRow("48000 mono 24-bit") << 48000 << 1 << pcm24 << 48000 + 77;
        QTest::newRow("44100 stereo 16-bit") << 44100 << 2 << pcm16 << 2 * 44100 + 123;
        QTest::newRow("44100 stereo 24-bit") << 44100 << 2 << pcm24 << 3 * 44100 + 1;
        QTest::newRow("22050 mono 16-bit") << 22050 << 1 << pcm16 << 22050 + 999;
        QTest::newRow("48000 5.1 16-bit") << 48000 << 6 << pcm16 << 48000 + 500;
    }

    void wavToOpusAndBack() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, format);
        QFETCH(int, frames);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString opus = RowPath(m_dir.path(), QStringLiteral(".opus"));
        const QString back = RowPath(m_dir.path(), QStringLiteral(".back.wav"));
        QVERIFY(WriteChannelTonesWav(source, rate, channels, format, frames));
        encode(source, opus);

        OpusContent content;
        QVERIFY(ReadOpus(opus, content));
        QCOMPARE(content.channels, channels);
        QCOMPARE(content.inputRate, uint32_t(rate));
        QCOMPARE(content.mappingFamily, channels <= 2 ? 0 : 1);
        const int64_t decoded = int64_t(content.samples.size()) / channels;
        QCOMPARE(decoded, content.totalFrames);
        // To the sample at 48 kHz; from another rate within one sample of the same length in seconds.
        QVERIFY2(std::abs(double(decoded) - FramesAt48k(frames, rate)) <= (rate == kOpusRate ? 0.0 : 1.0),
                 qPrintable(
                     QStringLiteral("%1 frames decoded of %2 at %3 Hz").arg(decoded).arg(frames).arg(rate)));

        const CConversionTask task = MakeTask(opus, back, WavSettings());
        QCOMPARE(task.sourceSampleRate, uint32_t(kOpusRate));
        if (channels > 2) {
            // WAV outputs hold two channels at most: the decoder's own output is checked instead.
            const std::vector<int32_t> decodedSamples = DecodedSamples(task, DecodeOpus);
            QCOMPARE(int64_t(decodedSamples.size()) / channels, decoded);
            VerifyChannelTones(decodedSamples, channels, kOpusRate);
            return;
        }
        const TaskResult result = RunTask(task, WavSettings());
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        WavContent out;
        QVERIFY(ReadWav(back, out));
        QCOMPARE(out.sampleRate, kOpusRate);
        QCOMPARE(out.channels, channels);
        QCOMPARE(int64_t(out.samples.size()) / channels, decoded);
        VerifyChannelTones(out.samples, channels, kOpusRate);
    }

    void emptySourceGivesAnEmptyStream() {
        const QString source = path(QStringLiteral("empty.wav"));
        const QString opus = path(QStringLiteral("empty.opus"));
        QVERIFY(WriteChannelTonesWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0));
        encode(source, opus);
        OpusContent content;
        QVERIFY(ReadOpus(opus, content));
        QCOMPARE(content.channels, 2);
        QVERIFY(content.samples.empty());
    }

    // opusdec, another reader of the stream, finds the same length to the sample.
    void opusdecReadsOurStream() {
        const QString source = path(QStringLiteral("opusdec.wav"));
        const QString opus = path(QStringLiteral("opusdec.opus"));
        const QString decoded = path(QStringLiteral("opusdec.out.wav"));
        const int frames = 2 * 48000 + 321;
        QVERIFY(WriteChannelTonesWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames));
        encode(source, opus);
        QVERIFY(RunTool(m_opusdec, {QStringLiteral("--quiet"), QStringLiteral("--rate"),
                                    QStringLiteral("48000"), opus, decoded}));
        WavContent theirs;
        QVERIFY(ReadWav(decoded, theirs));
        QCOMPARE(theirs.sampleRate, 48000);
        QCOMPARE(theirs.channels, 2);
        QCOMPARE(int64_t(theirs.samples.size()) / 2, int64_t(frames));
        VerifyChannelTones(theirs.samples, 2, 48000);
    }

    // Channels beyond stereo travel in the Vorbis order inside the file: FFmpeg, which maps them to the
    // WAVE order, finds each speaker's tone where the source had it, and so does our decoder reading
    // opusenc's file.
    void surroundChannelsKeepTheirPlaces() {
        if (m_ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed");
        const QString source = path(QStringLiteral("surround.wav"));
        const QString ours = path(QStringLiteral("surround.opus"));
        const QString theirs = path(QStringLiteral("surround.opusenc.opus"));
        const QString ffmpegWav = path(QStringLiteral("surround.ffmpeg.wav"));
        const QString back = path(QStringLiteral("surround.back.wav"));
        QVERIFY(WriteChannelTonesWav(source, 48000, 6, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000));
        encode(source, ours);
        QVERIFY(RunTool(m_ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), ours,
                                   QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), ffmpegWav}));
        WavContent out;
        QVERIFY(ReadWav(ffmpegWav, out));
        QCOMPARE(out.channels, 6);
        VerifyChannelTones(out.samples, 6, 48000);

        opusencFile(source, theirs);
        const CConversionTask task = MakeTask(theirs, back, WavSettings());
        QCOMPARE(task.sourceChannels, 6u);
        VerifyChannelTones(DecodedSamples(task, DecodeOpus), 6, 48000);
    }

    // The bit rate is per stereo pair, and CBR holds it.
    void bitrateSettings_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bitrate");
        QTest::addColumn<int>("expected"); // bit/s of the stream
        QTest::newRow("stereo 64") << 2 << 64 << 64000;
        QTest::newRow("stereo 192") << 2 << 192 << 192000;
        QTest::newRow("mono 64") << 1 << 64 << 32000;
        QTest::newRow("5.1 96") << 6 << 96 << 288000;
    }

    void bitrateSettings() {
        QFETCH(int, channels);
        QFETCH(int, bitrate);
        QFETCH(int, expected);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString opus = RowPath(m_dir.path(), QStringLiteral(".opus"));
        // Noise: content that takes whatever the encoder gives it.
        uint32_t state = 99;
        QVERIFY(
            WriteWav(source, 48000, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4 * 48000, [&](int64_t, int) {
                state = state * 1664525u + 1013904223u;
                return 0.5 * (double(state >> 8) / double(1 << 24) - 0.5);
            }));
        encode(source, opus, OpusSettings(bitrate, 0));
        OpusContent content;
        QVERIFY(ReadOpus(opus, content));
        QVERIFY2(std::abs(content.bitrate - expected) < expected / 10,
                 qPrintable(QStringLiteral("%1 bit/s").arg(content.bitrate)));
    }

    void encoderFailuresStopAndWriteNothing_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::newRow("no channels") << 0 << 48000;
        QTest::newRow("more channels than a layout") << 9 << 48000;
        QTest::newRow("no rate") << 2 << 0;
    }

    void encoderFailuresStopAndWriteNothing() {
        QFETCH(int, channels);
        QFETCH(int, rate);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString output = RowPath(m_dir.path(), QStringLiteral(".opus"));
        QVERIFY(WriteChannelTonesWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000 * 15));
        CConversionTask task = MakeWavTask(source, output, OpusSettings());
        task.outputChannels = channels;
        task.outputSampleRate = rate;
        const TaskResult result = RunTask(task, OpusSettings());
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(), QStringList{QStringLiteral("Invalid Ogg Opus format.")});
        QVERIFY(!QFileInfo::exists(output));
    }

    void writeFailureIsReported() {
        const QString source = path(QStringLiteral("big.wav"));
        const QString output = path(QStringLiteral("big.opus"));
        QVERIFY(WriteChannelTonesWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000 * 10));
        const OutputSettings settings = OpusSettings(256, 0);
        const TaskResult result =
            RunTaskWithFileSizeLimit(MakeWavTask(source, output, settings), settings, 20000);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(), QStringList{QStringLiteral("Output file write error")});
        QVERIFY(QFileInfo(output).size() <= 20000);
    }
};

QTEST_GUILESS_MAIN(TestOpusCodec)
#include "tst_opus_codec.moc"
