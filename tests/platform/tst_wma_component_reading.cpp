// The WMA component reading files made by ffmpeg: the decoded samples in the requested format, the
// files it refuses, and the shortest files.
#include "tests/platform/wma_component_fixture.h"

#include <QTest>

using namespace wmacomponenttest;

// Makes WMA files with ffmpeg, reads them through the component and compares the result with
// ffmpeg's own decoding or with what the tone and the format must give. Each test opens an
// instance, in most cases after SetFormat, and drains it with ReadToEnd. The damaged files are cut
// or altered copies of one good file, and there the final status matters: kOk with no samples
// means a true end, kFailed means that audio is missing or unreadable.
class TestWmaComponentReading : public WmaComponentFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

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
        // Two yardsticks from ffmpeg for the same file: the probed duration and the decoded
        // samples.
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
        // The probe gives seconds as text, so 3.018 becomes 3018 ms; the one millisecond of slack
        // allows for different rounding.
        QVERIFY(std::abs(durationMs -
                         std::lround(probed.value(QStringLiteral("duration")).toDouble() * 1000)) <= 1);
        int32_t length = 0;
        QCOMPARE(wma->GetLengthFrames(&length), kOk);
        // A duration in whole milliseconds fixes the length only to within one millisecond of
        // frames: at 44100 Hz that is 44, plus 1 for the integer divisions, so 45. The product
        // needs 64 bits, as at this rate 32 would overflow after about 48 seconds.
        QVERIFY2(std::abs(int64_t(length) - int64_t(durationMs) * rate / 1000) <= rate / 1000 + 1,
                 qPrintable(QStringLiteral("%1 frames for %2 ms").arg(length).arg(durationMs)));

        const Decoded decoded = ReadToEnd(*wma, channels);
        QCOMPARE(decoded.status, kOk);
        QVERIFY(decoded.wholeFrames);
        // Counts are in samples, not frames, so a full stereo read gives twice kReadFrames.
        QCOMPARE(decoded.largestCount, kReadFrames * channels);
        // The same decoder behind both, so the same samples come out.
        QCOMPARE(decoded.samples.size(), reference.size());
        QVERIFY(decoded.samples == reference);
        // The announced length is an upper bound: the stream may hold fewer frames but not more.
        QVERIFY(int64_t(decoded.samples.size() / size_t(channels)) <= length);
        // channels - 1 picks the last channel, which is the second of a stereo file and the only
        // one of a mono file.
        QVERIFY(std::abs(analysis::ToneFrequency(Widen(decoded.samples), channels, channels - 1, rate) -
                         440.0) < 1.0);

        // The end stays the end.
        int16_t buffer[kReadFrames * 2];
        // Preset to -1 so that the 0 must come from the call. Reading on at the end is no error,
        // it just delivers nothing again.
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
        QTest::addColumn<int>("fileRate");
        QTest::addColumn<int>("fileChannels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        // The rows cover fewer channels, more channels, and a change of rate alone.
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
        const size_t referenceFrames = ffmpegDecode(file).size() / size_t(fileChannels);
        QVERIFY(referenceFrames > 0);

        Instance wma = create();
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
        // Resampling scales the frame count by the ratio of the rates: 144000 frames at 48000 Hz
        // become 132300 at 44100 Hz. The 64 frames of tolerance below leave room for the
        // resampler's edges.
        const double expectedFrames = double(referenceFrames) * rate / fileRate;
        const double frames = double(decoded.samples.size() / size_t(channels));
        QVERIFY2(std::abs(frames - expectedFrames) <= 64,
                 qPrintable(QString::number(frames - expectedFrames)));
        const std::vector<int32_t> wide = Widen(decoded.samples);
        for (int c = 0; c < channels; ++c) {
            // Measured at the output rate, which shows that samples and rate belong together:
            // 48000 Hz samples passed on unconverted as 44100 Hz would show about 404 Hz.
            QVERIFY(std::abs(analysis::ToneFrequency(wide, channels, c, rate) - 440.0) < 1.0);
            // Each channel must carry sound, so a mono source delivered on one side only would
            // fail here.
            QVERIFY(analysis::RmsLevel(wide, channels, c) > 0.05);
        }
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
        QFETCH(QString, kind);
        const QString file = path(QStringLiteral("bad-") + kind);
        const QString whole = path(QStringLiteral("whole.wma"));
        // Made by the first row that needs it and then reused, since the file stays in the
        // fixture's folder between rows.
        if (!QFile::exists(whole))
            QVERIFY(ffmpegTone(whole, QStringLiteral("wmav2"), 44100, 2, 10.0, 440.0));
        QFile source(whole);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray wma = source.readAll();
        const auto writeBytes = [&](const QByteArray& bytes) {
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        };
        // The kind doubles as ffmpeg's output format here. "missing" matches no branch, so its
        // file is never written.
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
            // The header comes first in the file, so a valid position is above 0; indexOf gives -1
            // when the GUID is not found.
            const qsizetype data = wma.indexOf(dataObject);
            QVERIFY(data > 0);
            const qsizetype packets = (wma.size() - data - 50) / 3200;
            QVERIFY(packets > 10);
            // Halving before multiplying keeps the cut on a packet boundary: 101 packets give 50 *
            // 3200 = 160000 bytes, while 101 * 3200 / 2 would end inside a packet.
            QVERIFY(writeBytes(wma.left(data + 50 + packets / 2 * 3200)));
        } else if (kind == QStringLiteral("garbage")) {
            // The first 16 bytes are the GUID that marks an ASF file. The filler comes from a
            // formula, starting 13, 151, so each run tests the same bytes.
            QByteArray bytes = wma.left(16);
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
        // Damage may show at once or only while reading, so both are accepted, but IsOpen must
        // agree with the result. After a refused open there is nothing to read.
        if (opened != kOk) {
            QCOMPARE(opened, kFailed);
            QCOMPARE(open, kFalse);
            return;
        }
        QCOMPARE(open, kTrue);
        // The decisive check for the cut files: whatever was decoded before, the stream must not
        // finish with kOk.
        QCOMPARE(ReadToEnd(*reader, 2).status, kFailed);
        // The failure sticks until the file is closed.
        int16_t buffer[256];
        int32_t count = -1;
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
        // The row's tag names the file, so the two wmav2 rows do not share one.
        const QString file = path(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".wma"));
        // 0.05 seconds at 8000 Hz is only 400 mono frames.
        QVERIFY(ffmpegTone(file, codec, 8000, 1, 0.05, 440.0, 32));

        Instance wma = create();
        if (rate > 0)
            QCOMPARE(wma->SetFormat(rate, channels), kOk);
        QCOMPARE(wma->OpenRead(Wide(file)), kOk);
        // The rows that keep the file's own format hold 0 channels, so ReadToEnd is told 1, as the
        // file is mono.
        const Decoded decoded = ReadToEnd(*wma, channels > 0 ? channels : 1);
        QCOMPARE(decoded.status, kOk);
        QCOMPARE(decoded.samples.size(), size_t(0));
        QCOMPARE(wma->Close(), kOk);
    }
};

QTEST_GUILESS_MAIN(TestWmaComponentReading)
#include "tst_wma_component_reading.moc"
