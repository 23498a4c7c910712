// The WMA component writing files that ffmpeg reads: full negative scale, the profiles and their
// descriptions, never replacing a file, bad formats and write errors.
#include "tests/platform/wma_component_fixture.h"

#include <QTest>

using namespace wmacomponenttest;

class TestWmaComponentWriting : public WmaComponentFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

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
        QVERIFY2(duration >= kSeconds - 0.01 && duration <= kSeconds + 2 * 2048.0 / profileRate + 0.01,
                 qPrintable(QString::number(duration)));
        // Constant bit rate: the payload matches the profile's rate, the header and index aside.
        const double measuredKbps = double(QFile(file).size()) * 8 / kSeconds / 1000;
        QVERIFY2(measuredKbps > kbps * 0.9 && measuredKbps < kbps * 1.25,
                 qPrintable(QString::number(measuredKbps)));
        const std::vector<int16_t> byFfmpeg = ffmpegDecode(file);
        QVERIFY(!byFfmpeg.empty());
        QVERIFY(std::abs(analysis::ToneFrequency(Widen(byFfmpeg), profileChannels, 0, profileRate) - kHz) <
                2.0);

        Instance reader = create();
        QCOMPARE(reader->SetFormat(profileRate, profileChannels), kOk);
        QCOMPARE(reader->OpenRead(Wide(file)), kOk);
        int32_t value = 0;
        QCOMPARE(reader->GetSampleRate(&value), kOk);
        QCOMPARE(value, profileRate);
        QCOMPARE(reader->GetChannels(&value), kOk);
        QCOMPARE(value, profileChannels);
        QCOMPARE(reader->GetLengthFrames(&value), kOk);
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
        while (firstNegative < frames && decoded.samples[size_t(2 * firstNegative)] > -16384)
            ++firstNegative;
        const int64_t shift = firstNegative - kHalfPeriod;
        double sum = 0;
        int counted = 0;
        int16_t highest = INT16_MIN;
        for (int64_t period = 2;; ++period) {
            const int64_t negativeStart = shift + period * 2 * kHalfPeriod + kHalfPeriod;
            if (negativeStart + kHalfPeriod >= frames - kRate / 2)
                break;
            for (int64_t f = negativeStart + kHalfPeriod / 4; f < negativeStart + 3 * kHalfPeriod / 4; ++f) {
                for (int c = 0; c < 2; ++c) {
                    const int16_t sample = decoded.samples[size_t(2 * f + c)];
                    sum += sample;
                    highest = std::max(highest, sample);
                    ++counted;
                }
            }
        }
        QVERIFY(counted > 1000);
        QVERIFY2(sum / counted < -0.85 * 32768, qPrintable(QString::number(sum / counted)));
        QVERIFY2(highest < -16384, qPrintable(QString::number(highest)));
    }

    void defaultProfileIs47() {
        Instance wma = create();
        char16_t text[64];
        QCOMPARE(wma->GetProfileDescription(text, 64), kNoProfile);
        QCOMPARE(wma->SetProfileFile(Wide(m_profileFile)), kOk);
        QCOMPARE(wma->GetProfileDescription(text, 64), kOk);
        QCOMPARE(QString::fromUtf16(text), QStringLiteral(" WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;"));
        // Cut to the buffer, still terminated.
        QCOMPARE(wma->GetProfileDescription(text, 5), kOk);
        QCOMPARE(QString::fromUtf16(text), QStringLiteral(" WMA"));
        QCOMPARE(wma->GetProfileDescription(text, 0), kInvalidArgument);
    }

    void everyProfileProducesItsDescription_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("listed");
        for (int i = 0; i < int(std::size(kPresetTexts)); ++i)
            QTest::newRow(qPrintable(QString::number(kFirstProfile + i)))
                << kFirstProfile + i << QString::fromLatin1(kPresetTexts[i]);
    }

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
        const QRegularExpressionMatch match = listFormat.match(listed);
        QVERIFY(match.hasMatch());
        const int listedKbps = match.captured(1).toInt();
        QCOMPARE(rate, match.captured(2).toInt());
        QCOMPARE(channels, match.captured(3) == QStringLiteral("Mono") ? 1 : 2);
        const auto ffmpegAccepts = [&](int candidate) {
            const QString trial = path(QStringLiteral("trial-%1-%2.wma").arg(profile).arg(candidate));
            return ffmpegTone(trial, QStringLiteral("wmav2"), rate, channels, 0.2, 440.0, candidate);
        };
        if (kbps != listedKbps) {
            QVERIFY(kbps > listedKbps);
            QVERIFY(!ffmpegAccepts(listedKbps));
            QVERIFY(!ffmpegAccepts(kbps - 1));
        }
        if (listedKbps > 0)
            QVERIFY(ffmpegAccepts(kbps));

        // And the file it writes is what the text says.
        QCOMPARE(wma->SetFormat(44100, 2), kOk);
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

    void neverReplacesAFile() {
        const QString file = path(QStringLiteral("existing.wma"));
        {
            QFile existing(file);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("keep me");
        }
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
        QCOMPARE(wma->SetFormat(rate, channels), kInvalidArgument);
        // The previous format stays.
        QCOMPARE(wma->SetFormat(44100, 2), kOk);
        QCOMPARE(wma->SetFormat(rate, channels), kInvalidArgument);
    }

    // A full disk: the file-size limit makes writes fail with EFBIG, which must end in a failure status
    // (from WriteSamples or at the latest from Close), not a silently short file.
    void reportsWriteErrors() {
        const QString file = path(QStringLiteral("limited.wma"));
        Instance wma = writer(47, 44100, 2);
        QVERIFY(wma);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = 48 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        Status status = wma->OpenWrite(Wide(file));
        if (status == kOk) {
            status = WriteInChunks(*wma, Tone(44100, 2, 10.0, 440.0), 44100, 2);
            const Status closed = wma->Close();
            if (status == kOk)
                status = closed;
        }
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(status, kFailed);
        int16_t open = 0;
        QCOMPARE(wma->IsOpen(&open), kOk);
        QCOMPARE(open, kFalse);
    }
};

QTEST_GUILESS_MAIN(TestWmaComponentWriting)
#include "tst_wma_component_writing.moc"
