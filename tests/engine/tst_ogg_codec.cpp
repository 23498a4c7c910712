// Ogg Vorbis encoding through the threaded pipeline: WAV to Ogg checked with vorbisfile and ffmpeg,
// the quality setting, the serial numbers, and every failure of the encoder.
#include "tests/engine/ogg_codec_fixture.h"

#include <QTest>

using namespace oggtest;

// Converts generated WAV files to Ogg Vorbis and judges the result from outside the encoder. The
// success tests write a source, run it as a task or through encode(), then read the stream back to
// compare its format, length, tones, nominal bit rate or serial number. The failure tests spoil
// one thing in the task or at the target, expect the run to stop with one exact error text, and
// then check what is left on disk. Each test writes its own sources under names of its own.
class TestOggCodec : public OggCodecFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    void wavToOggKeepsRateChannelsLengthAndTones_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        // Lengths that end on a partial chunk of the encoder.
        QTest::newRow("44100 stereo") << 44100 << 2 << 3 * 44100 + 123;
        // The odd remainders keep the lengths off round block sizes: this row has 44177 frames,
        // the next one 100095.
        QTest::newRow("22050 mono") << 22050 << 1 << 2 * 22050 + 77;
        QTest::newRow("48000 stereo") << 48000 << 2 << 2 * 48000 + 4095;
        // Zero frames must still give a readable stream with the right rate and channel count;
        // only the tone check is left out for it.
        QTest::newRow("empty source: headers only") << 44100 << 2 << 0;
    }

    void wavToOggKeepsRateChannelsLengthAndTones() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, frames);
        // The row name becomes part of the file names. Twelve characters keep "44100 stereo" whole
        // and cut the last row to "empty source", which drops its colon, a character Windows does
        // not allow in file names.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).left(12).replace(u' ', u'_');
        const QString source = path(tag + QStringLiteral(".enc.wav"));
        const QString output = path(tag + QStringLiteral(".enc.ogg"));
        QVERIFY(WriteTwoToneWav(source, rate, channels, frames));

        const OutputSettings settings = OggSettings(3);
        const CConversionTask task = MakeWavTask(source, output, settings);
        // Without resampling the output has as many frames as the source, so the lengths can be
        // compared directly below.
        QCOMPARE(task.needsResampling, 0);
        const TaskResult result = RunTask(task, settings);
        QCOMPARE(result.result, 1);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(result.observer->errors().isEmpty());
        const auto progress = result.observer->progress();
        // The empty check comes first because back() on an empty container is undefined.
        QVERIFY(!progress.empty() && progress.back().final);
        QCOMPARE(progress.back().file, 100.0f);

        OggContent ogg;
        QVERIFY(ReadOgg(output, ogg));
        QCOMPARE(ogg.sampleRate, rate);
        QCOMPARE(ogg.channels, channels);
        // The last page's granule position trims the final block: the length comes back exactly.
        const int64_t decodedFrames = int64_t(ogg.samples.size()) / channels;
        // Samples are interleaved, hence the division by the channel count above. Two frames
        // either way pass: for 132423 frames encoded, 132421 to 132425 decoded.
        QVERIFY2(std::llabs(decodedFrames - frames) <= 2,
                 qPrintable(QStringLiteral("%1 frames decoded, %2 encoded").arg(decodedFrames).arg(frames)));
        if (frames > 0)
            VerifyTones(ogg.samples, channels, rate);
    }

    // Reading our stream only with the library that wrote it could hide an error both sides share,
    // so a separate decoder has to agree on rate, channels, length and content.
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
        // The length must match to the frame here, with no tolerance: 89199 frames.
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
        // A fixed seed gives the same noise on each run, so the file sizes compared below do not
        // vary with the source. The unsigned arithmetic wraps modulo 2^32 by definition.
        uint32_t state = 12345;
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3 * 44100, [&](int64_t f, int) {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits of the state scale to 0 up to just under 1, so the noise stays
            // within 0.1 of zero. With the tone at 0.3 the sum stays below 0.4 in size and never
            // clips.
            return 0.2 * (double(state >> 8) / double(1 << 24) - 0.5) +
                   0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * double(f) / 44100.0);
        }));

        // The setting counts tenths of the Vorbis quality, from -1 to 10. The cases must stay in
        // ascending order, since each file is required to be larger than the one before.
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
            // The match above proves something only if one step of the setting changes the nominal
            // rate. For setting 3 the rates at 0.2 and 0.4 must therefore differ from the one
            // found.
            for (const float neighbour : {c.vorbisQuality - 0.1f, c.vorbisQuality + 0.1f}) {
                // At the ends of the range only one neighbour exists: -0.1 is compared with 0.0,
                // and 1.0 with 0.9.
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
        // Both encodes use the same source and settings, so nothing in the input can account for
        // different serials.
        QVERIFY(WriteTwoToneWav(source, 22050, 1, 5000));
        OggContent first;
        OggContent second;
        encode(source, path(QStringLiteral("serial1.ogg")));
        encode(source, path(QStringLiteral("serial2.ogg")));
        QVERIFY(ReadOgg(path(QStringLiteral("serial1.ogg")), first));
        QVERIFY(ReadOgg(path(QStringLiteral("serial2.ogg")), second));
        QVERIFY(first.serial != second.serial);
    }

    void encoderFailuresStopAndWriteNothing_data() {
        // This key names the files and also selects what the test breaks, so a new row needs a
        // matching branch there.
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("output folder missing")
            << QStringLiteral("nofolder") << QStringLiteral("Error : could not open file : %DST%");
        QTest::newRow("output exists")
            << QStringLiteral("exists") << QStringLiteral("Error : could not open file : %DST%");
        QTest::newRow("no channels") << QStringLiteral("channels0")
                                     << QStringLiteral("Invalid Ogg Vorbis format.");
        // The Vorbis identification header stores the channel count in one byte, so 255 is the
        // most it can hold.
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
        // Both variables get the new path, because the expected message and the final check for a
        // file are built from output, not from the task.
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
            // A title gives a later tagging step something to write, so a tagger that ran after
            // the failed encode would change the bytes compared at the end.
            task.title = QStringLiteral("Not yours to tag");
        }
        // The number follows the eight letters of "channels": "channels256" gives 256. Only the
        // task is altered, while the source stays ordinary stereo.
        if (case_.startsWith(QStringLiteral("channels")))
            task.outputChannels = case_.mid(8).toInt();
        if (case_ == QStringLiteral("rate"))
            task.outputSampleRate = 1000000;

        const TaskResult result = RunTask(task, settings);
        QVERIFY(!result.running);
        expectedError.replace(QStringLiteral("%DST%"), QDir::toNativeSeparators(output));
        // The whole list is compared, so a second message from another part of the pipeline fails
        // the test too.
        QCOMPARE(result.observer->errors(), QStringList{expectedError});
        QFile file(output);
        if (case_ == QStringLiteral("exists")) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == existingBytes);
        } else {
            // Rejected formats must not leave an empty or partial file behind either.
            QVERIFY(!file.exists());
        }
    }

    // Here the output opens normally and the error comes later, while data is being written. Ten
    // seconds at the highest quality make a stream that outgrows the limit.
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
        // Unlike the failures above, a partial file may remain; only its size is bounded.
        QVERIFY(QFileInfo(output).size() <= 20000);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestOggCodec)
#include "tst_ogg_codec.moc"
