// Ogg Vorbis decoding through the threaded pipeline: Ogg made by independent tools back to WAV,
// clamping, chained and damaged sources, and a missing source.
#include "tests/engine/ogg_codec_fixture.h"

#include <QTest>

using namespace oggtest;

// Turns Ogg Vorbis files into WAV and compares the samples with the source or with a reference
// decode from ReadOgg. The inputs come from ffmpeg and sox, from our own encoder, or from encoder
// output that is then joined or damaged. Most tests run the whole pipeline with RunTask; where the
// decoder's own output or error text matters, DecodeAlone runs DecodeOgg without the other stages.
// Sources that cannot be converted must stop the run with one exact message, while some damaged
// ones must still yield their readable part.
class TestOggDecoding : public OggCodecFixture {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test.
    void initTestCase() { setUpCase(); }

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
        // The tool name picks the program here and the argument list below; a value other than
        // "sox" is taken as ffmpeg.
        const QString program = tool == QStringLiteral("sox") ? m_sox : m_ffmpeg;
        // An absent tool skips only the rows that need it.
        if (program.isEmpty())
            QSKIP("the tool is not installed");

        // Tool, rate and channels together keep the rows' files apart, as in ffmpeg_48000_2 and
        // sox_48000_2.
        const QString tag = QStringLiteral("%1_%2_%3").arg(tool).arg(rate).arg(channels);
        const QString original = path(tag + QStringLiteral(".orig.wav"));
        const QString ogg = path(tag + QStringLiteral(".ogg"));
        const QString output = path(tag + QStringLiteral(".out.wav"));
        const int frames = 3 * rate + 321;
        QVERIFY(WriteTwoToneWav(original, rate, channels, frames));
        // Both tools are asked for Vorbis quality 5, so one signal-to-noise limit can serve all
        // rows.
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
        // The task is checked before it runs, so that a wrong channel count or an unwanted
        // resampling shows up here and not as a puzzling difference in the samples.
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
        // The sizes count interleaved samples, so the tolerance is two frames: 4 samples in
        // stereo, 2 in mono.
        QVERIFY2(std::llabs(int64_t(out.samples.size()) - int64_t(in.samples.size())) <= 2 * channels,
                 qPrintable(
                     QStringLiteral("%1 samples out, %2 in").arg(out.samples.size()).arg(in.samples.size())));
        const std::vector<double> decoded = ToDoubles(out.samples);
        VerifyTones(decoded, channels, rate);
        // Sample by sample against the source: aligned, in the right channels, within lossy tolerance.
        const double snr = SnrDb(ToDoubles(in.samples), decoded);
        // 25 dB means the error has about 1/316 of the signal's power. Swapped channels or a shift
        // in time would cost far more than the codec's own loss.
        QVERIFY2(snr > 25.0, qPrintable(QStringLiteral("SNR %1 dB").arg(snr)));
    }

    void decoderClampsBothEnds() {
        // A full-scale square wave: the decoded ringing overshoots 1.0 on both sides.
        const QString source = path(QStringLiteral("square.wav"));
        const QString ogg = path(QStringLiteral("square.ogg"));
        const QString output = path(QStringLiteral("square.out.wav"));
        // The sign changes every 100 samples, which makes a tone of 220.5 Hz. The source itself
        // stays just inside full scale, so values beyond 1.0 can only come from the lossy coding.
        QVERIFY(WriteWav(source, 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100,
                         [](int64_t f, int) { return (f / 100) % 2 ? -0.999 : 0.999; }));
        encode(source, ogg, 3);
        OggContent reference;
        QVERIFY(ReadOgg(ogg, reference));
        const auto [low, high] = std::minmax_element(reference.samples.begin(), reference.samples.end());
        // Clamping is exercised only if the stream really decodes beyond both ends, so this is
        // checked first on the unclamped reference.
        QVERIFY2(*low < -1.0 && *high > 1.0, "the fixture no longer overshoots; it tests nothing");

        const OutputSettings settings = WavSettings();
        const TaskResult result = RunTask(MakeOggTask(ogg, output, settings), settings);
        QVERIFY(result.running);
        WavContent out;
        QVERIFY(ReadWav(output, out));
        // Equal sizes let the loop below use one index for both arrays.
        QCOMPARE(out.samples.size(), reference.samples.size());
        // Without clamping, 1.05 would scale to 34406 and wrap to -31130 in 16 bits, which shows
        // as a flipped sign. Reference values up to 0.5 are passed over, since near a zero
        // crossing rounding alone can change the sign.
        for (size_t i = 0; i < out.samples.size(); ++i) {
            // Nothing wraps around: a value beyond either end stays at that end.
            if (std::abs(reference.samples[i]) > 0.5 && (out.samples[i] < 0) != (reference.samples[i] < 0))
                QFAIL(qPrintable(QStringLiteral("sample %1 flipped sign").arg(i)));
        }
        const auto [outLow, outHigh] = std::minmax_element(out.samples.begin(), out.samples.end());
        // The 16-bit sample sits in the upper half of a 32-bit integer, so the shift brings it
        // back. Both exact limits must occur, which also rules out a decoder that merely scales
        // the signal down.
        QCOMPARE(*outLow >> 16, -32768);
        QCOMPARE(*outHigh >> 16, 32767);
    }

    void chainedStreams_data() {
        QTest::addColumn<int>("firstRate");
        QTest::addColumn<int>("firstChannels");
        QTest::addColumn<int>("secondRate");
        QTest::addColumn<int>("secondChannels");
        QTest::addColumn<QString>("expectedError"); // empty: both links decode
        // The number comes from vorbisfile's own constant, so the expected text follows the
        // library's header.
        const QString badLink = QStringLiteral("Fatal read error: %1").arg(OV_EBADLINK);
        QTest::newRow("stereo then mono") << 44100 << 2 << 44100 << 1 << badLink;
        QTest::newRow("mono then stereo") << 44100 << 1 << 44100 << 2 << badLink;
        QTest::newRow("44100 then 22050") << 44100 << 2 << 22050 << 2 << badLink;
        // The one row without a format change: both links must come out as one continuous run of
        // samples.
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
        // The links differ in length, so the total shows which of them were decoded. With 22050 Hz
        // twice they have 22161 and 11247 frames.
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
        // The order matters: the checks below expect the first link's samples at the start of the
        // output.
        for (const QString& link : links) {
            QFile in(link);
            QVERIFY(in.open(QIODevice::ReadOnly));
            out.write(in.readAll());
        }
        // Closing writes out what QFile still buffers; otherwise the decoder could open a file
        // that lacks its end.
        out.close();

        // The decoder alone: the buffer holds exactly what it produced.
        const CConversionTask task =
            MakeOggTask(chained, path(tag + QStringLiteral(".out.wav")), WavSettings());
        const DecoderOnly decoded = DecodeAlone(task, DecodeOgg);
        const std::vector<double> samples = ToDoubles(DrainDecoded(*decoded.run));
        // The first link decoded by itself is the reference for the start of the chained output,
        // whatever the second link does.
        OggContent first;
        QVERIFY(ReadOgg(links[0], first));
        if (expectedError.isEmpty()) {
            QCOMPARE(decoded.result, 1);
            QVERIFY(decoded.observer->errors().isEmpty());
            // Both links have the same channel count here: 33408 frames of stereo make 66816
            // samples.
            QCOMPARE(samples.size(), size_t(frames[0] + frames[1]) * size_t(firstChannels));
        } else {
            // The first link whole, nothing of the second.
            QCOMPARE(decoded.result, 0);
            QCOMPARE(decoded.observer->errors(), QStringList{expectedError});
            // The size is taken from the reference decode, so a lost tail of the first link and
            // any sample of the second both fail.
            QCOMPARE(samples.size(), first.samples.size());
        }
        // The size checks above return from the test on a mismatch, so samples holds at least as
        // many entries as this loop reads.
        for (size_t i = 0; i < first.samples.size(); ++i) {
            // One step of 16-bit audio is allowed, because the decoder's output may be rounded
            // where the reference is not.
            if (std::abs(samples[i] - first.samples[i]) > 1.0 / 32768)
                QFAIL(qPrintable(QStringLiteral("sample %1 differs").arg(i)));
        }

        // Through the pipeline the task ends, with the error status when a link changed format.
        const TaskResult result = RunTask(task, WavSettings());
        // The same task is run again with all stages; the decoder's error has to reach the final
        // status and must not be reported twice.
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
        // This row and the next apply the same kind of damage and differ only in length: 3 seconds
        // must convert without an error, 20 seconds must end with a message naming the time
        // reached.
        QTest::newRow("garbage in a short file") << QStringLiteral("garbage") << 3 << QString();
        QTest::newRow("garbage in a long file")
            << QStringLiteral("garbage") << 20
            << QStringLiteral("The file is cut off or damaged after 00:00:09.");
    }

    void damagedSources() {
        QFETCH(QString, damage);
        QFETCH(int, seconds);
        QFETCH(QString, expectedError);

        // The length belongs in the name because "garbage" occurs twice: garbage3 and garbage20.
        const QString tag = damage + QString::number(seconds);
        const QString wav = path(tag + QStringLiteral(".src.wav"));
        const QString source = path(tag + QStringLiteral(".ogg"));
        const QString output = path(tag + QStringLiteral(".out.wav"));
        const int frames = seconds * 44100;
        QVERIFY(WriteTwoToneWav(wav, 44100, 2, frames));
        encode(wav, source);
        // The damage is done in place on a complete stream, before the task is made, so
        // MakeOggTask also has to cope with the broken file.
        QVERIFY(DamageFile(source, damage, wav, 1000));

        const OutputSettings settings = WavSettings();
        const CConversionTask task = MakeOggTask(source, output, settings);
        const TaskResult result = RunTask(task, settings);
        if (expectedError.isEmpty()) {
            QCOMPARE(result.result, 1);
            QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));
            WavContent out;
            // A complete decode would give 2 * 132300 = 264600 samples. The bounds accept 33076 to
            // 264599, so at least an eighth must survive, and a full-length result fails because
            // part of the stream is gone.
            QVERIFY(ReadWav(output, out));
            // What was readable, and nothing invented after it.
            QVERIFY(out.samples.size() > size_t(frames) / 4 && out.samples.size() < size_t(frames) * 2);
            VerifyTones(ToDoubles(out.samples), 2, 44100);
        } else {
            // The messages are compared before the status, so a failing row shows which error came
            // instead.
            QCOMPARE(result.observer->errors(), QStringList{expectedError});
            QCOMPARE(result.result, 0);
            QVERIFY(!result.running);
        }
    }

    // One missing file is reported in two ways, depending on who notices it: the pipeline gives
    // the system's reason, the decoder names the path. Both texts are fixed here.
    void missingSourceReportsOpenError() {
        const QString source = path(QStringLiteral("nowhere.ogg"));
        CConversionTask task = MakeOggTask(source, path(QStringLiteral("nowhere.wav")), WavSettings());
        // The pipeline checks first; a file that vanishes after that check reaches the decoder.
        const TaskResult result = RunTask(task, WavSettings());
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(),
                 QStringList{QStringLiteral("File Error: No such file or directory")});

        // Calling the decoder directly passes by the pipeline's check, which imitates a file
        // deleted between that check and the opening.
        const DecoderOnly decoded = DecodeAlone(task, DecodeOgg);
        QCOMPARE(decoded.result, 0);
        QCOMPARE(
            decoded.observer->errors(),
            QStringList{
                QStringLiteral("Error : could not open file : %1").arg(QDir::toNativeSeparators(source))});
    }
};

QTEST_GUILESS_MAIN(TestOggDecoding)
#include "tst_ogg_decoding.moc"
