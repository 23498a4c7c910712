// The task vocabulary: output parameters derived from a source and the settings.
#include "engine/output_settings.h"

#include <QTest>

// Most tests here are tables: a _data slot lists inputs with expected results, and the slot of the
// same name without the suffix runs once per row. DeriveTaskOutput is checked as a whole, and the
// helpers for rates, extensions, WAV depth and duration also on their own.
class TestTaskOutput : public QObject {
    Q_OBJECT

private slots:
    void newTaskHasUnsetSourceAndOutput() {
        const CConversionTask task;
        // The unsigned source fields use the highest 32-bit value for "not set", the signed fields
        // -1, so 0 is not mistaken for it.
        QCOMPARE(task.sourceSampleRate, 4294967295u);
        QCOMPARE(task.sourceChannels, 4294967295u);
        QCOMPARE(task.sourceFormat, -1);
        QCOMPARE(task.outputFormat, -1);
        QCOMPARE(task.outputSampleRate, -1);
        QCOMPARE(task.outputChannels, -1);
        QCOMPARE(task.decoderRunning.load(), 0);
        QVERIFY(task.sourcePath.isEmpty() && task.comment.isEmpty());
    }

    void copyIsIndependent() {
        CConversionTask a;
        a.title = QStringLiteral("One");
        a.decoderRunning = 1;
        CConversionTask b = a;
        // Both fields of the copy are changed and then the first task is read: anything shared
        // between the two would show there as "Two" or 0.
        b.title = QStringLiteral("Two");
        b.decoderRunning = 0;
        QCOMPARE(a.title, QStringLiteral("One"));
        QCOMPARE(a.decoderRunning.load(), 1);
    }

    void automaticSampleRate_data() {
        QTest::addColumn<uint>("source");
        QTest::addColumn<uint>("expected");
        QTest::newRow("44100 stays") << 44100u << 44100u;
        QTest::newRow("7000 up to 8000") << 7000u << 8000u;
        QTest::newRow("11000 up to 11025") << 11000u << 11025u;
        // Above 48000 the automatic choice goes down, the only case here where it does not keep or
        // raise the rate.
        QTest::newRow("96000 down to 48000") << 96000u << 48000u;
        QTest::newRow("48000 stays") << 48000u << 48000u;
        // The choice is the next rate up, not the nearest one: 44101 is a single step from 44100
        // and still goes to 48000.
        QTest::newRow("44101 up to 48000") << 44101u << 48000u;
    }
    void automaticSampleRate() {
        QFETCH(uint, source);
        QFETCH(uint, expected);
        QCOMPARE(AutomaticSampleRate(source), expected);
    }

    void outputExtensions() {
        QCOMPARE(AudioFormat::OutputExtension(AudioFormat::Wav), QStringLiteral("wav"));
        QCOMPARE(AudioFormat::OutputExtension(AudioFormat::Mp3), QStringLiteral("mp3"));
        QCOMPARE(AudioFormat::OutputExtension(AudioFormat::Wma), QStringLiteral("wma"));
        QCOMPARE(AudioFormat::OutputExtension(AudioFormat::Ogg), QStringLiteral("ogg"));
        QCOMPARE(AudioFormat::OutputExtension(AudioFormat::Flac), QStringLiteral("flac"));
        QCOMPARE(AudioFormat::OutputExtension(AudioFormat::Aac), QStringLiteral("m4a"));
        // AAC and ALAC share one extension, so a file name alone does not tell which of the two
        // was chosen.
        QCOMPARE(AudioFormat::OutputExtension(AudioFormat::Alac), QStringLiteral("m4a"));
        // 9 is no format's code here; the answer is an empty text.
        QVERIFY(AudioFormat::OutputExtension(9).isEmpty());
    }

    void deriveTaskOutput_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channelSetting"); // wav/ogg channels or mp3 channel mode
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<uint>("sourceRate");
        QTest::addColumn<uint>("sourceChannels");
        // Samples are counted over all channels: 88200 at 44100 Hz stereo is one second. The
        // expected total counts the same way.
        QTest::addColumn<qulonglong>("sourceSamples");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        // The ratio is output rate over source rate, times output channels over source channels,
        // so it scales the sample total directly.
        QTest::addColumn<double>("ratio");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<int>("resample");

        using AF = decltype(AudioFormat::Wav);
        // A row's values must have exactly the type of their column, so the format codes are first
        // stored as int.
        const int wav = AF(AudioFormat::Wav), mp3 = AF(AudioFormat::Mp3), wma = AF(AudioFormat::Wma),
                  ogg = AF(AudioFormat::Ogg), aac = AF(AudioFormat::Aac), alac = AF(AudioFormat::Alac);
        QTest::newRow("mp3 auto keeps 44100 stereo")
            << mp3 << 0 << 0 << 44100u << 2u << 88200ull << 44100 << 2 << 1.0 << 88200ull << 0;
        // 48000 / 96000 with equal channels gives 0.5, and 192000 samples become 96000.
        QTest::newRow("96000 automatic becomes 48000")
            << wav << 0 << 0 << 96000u << 2u << 192000ull << 48000 << 2 << 0.5 << 96000ull << 1;
        QTest::newRow("11000 automatic becomes 11025")
            << ogg << 0 << 0 << 11000u << 1u << 11000ull << 11025 << 1 << 11025.0 / 11000.0 << 11025ull << 1;
        // The rate stays, but 2 of 6 channels remain: ratio 1/3, 600 samples to 200. The
        // resampling flag is set for a change of channels alone.
        QTest::newRow("six channels become stereo")
            << wav << 0 << 0 << 44100u << 6u << 600ull << 44100 << 2 << 1.0 / 3.0 << 200ull << 1;
        QTest::newRow("mono mp3 auto stays mono")
            << mp3 << 0 << 0 << 44100u << 1u << 100ull << 44100 << 1 << 1.0 << 100ull << 0;
        // Mode 1 forces one channel whatever the source has, which halves 100 samples to 50.
        QTest::newRow("mp3 mode 1 is mono")
            << mp3 << 1 << 0 << 44100u << 2u << 100ull << 44100 << 1 << 0.5 << 50ull << 1;
        // Modes 2, 3 and 4 each give two channels even from a mono source, doubling the total;
        // only mode 0 follows the source.
        QTest::newRow("mono mp3 stereo mode")
            << mp3 << 2 << 0 << 44100u << 1u << 100ull << 44100 << 2 << 2.0 << 200ull << 1;
        QTest::newRow("mono mp3 joint mode")
            << mp3 << 3 << 0 << 44100u << 1u << 100ull << 44100 << 2 << 2.0 << 200ull << 1;
        QTest::newRow("mono mp3 dual mode")
            << mp3 << 4 << 0 << 44100u << 1u << 100ull << 44100 << 2 << 2.0 << 200ull << 1;
        // The rate index of 3 must have no effect: WMA takes both rate and channels from the
        // source.
        QTest::newRow("wma keeps six channels at 96000")
            << wma << 0 << 3 << 96000u << 6u << 600ull << 96000 << 6 << 1.0 << 600ull << 0;
        // 1003 × 0.5 is 501.5, cut to 501; a stereo frame needs two samples, so the total drops to
        // 500. An odd total would end in half a frame.
        QTest::newRow("ratio 0.5 truncates to whole frames")
            << wav << 2 << 9 << 96000u << 2u << 1003ull << 48000 << 2 << 0.5 << 500ull << 1;
        QTest::newRow("fixed rate index 1")
            << ogg << 2 << 1 << 44100u << 2u << 44100ull << 8000 << 2 << 8000.0 / 44100.0 << 8000ull << 1;
        // Six channels pass through here, where the WAV row above mixes them down to two.
        QTest::newRow("aac keeps 44100 and six channels")
            << aac << 0 << 0 << 44100u << 6u << 600ull << 44100 << 6 << 1.0 << 600ull << 0;
        // AAC's automatic rates go on above 48000, so 50000 rises to 64000: 64000 / 50000 is 1.28,
        // and 1000 samples become 1280.
        QTest::newRow("aac takes 50000 up to 64000")
            << aac << 0 << 0 << 50000u << 2u << 1000ull << 64000 << 2 << 1.28 << 1280ull << 1;
        QTest::newRow("aac takes 192000 down to 96000")
            << aac << 0 << 0 << 192000u << 2u << 1000ull << 96000 << 2 << 0.5 << 500ull << 1;
        // Ten channels are not reduced to the nearest layout AAC can keep but straight to two: 2 /
        // 10 is 0.2, and 1000 samples become 200.
        QTest::newRow("aac mixes ten channels down to stereo")
            << aac << 0 << 0 << 48000u << 10u << 1000ull << 48000 << 2 << 0.2 << 200ull << 1;
        QTest::newRow("alac keeps 192000 and eight channels")
            << alac << 0 << 0 << 192000u << 8u << 800ull << 192000 << 8 << 1.0 << 800ull << 0;
        QTest::newRow("wav mono setting")
            << wav << 1 << 0 << 22050u << 2u << 4410ull << 22050 << 1 << 0.5 << 2205ull << 1;
    }
    void deriveTaskOutput() {
        QFETCH(int, format);
        QFETCH(int, channelSetting);
        QFETCH(int, rateIndex);
        QFETCH(uint, sourceRate);
        QFETCH(uint, sourceChannels);
        QFETCH(qulonglong, sourceSamples);

        OutputSettings settings;
        settings.outputFormat = format;
        // One column feeds the settings of three formats. Only those of the row's own format may
        // count, so a value read from the wrong one shows up in the rows for formats without such
        // a setting.
        settings.wavChannels = settings.oggChannels = settings.mp3ChannelMode = channelSetting;
        settings.wavRateIndex = settings.oggRateIndex = settings.mp3RateIndex = rateIndex;
        CConversionTask task;
        // DeriveTaskOutput reads the source's rate and channels from the task, so both must be set
        // before the call.
        task.sourceSampleRate = sourceRate;
        task.sourceChannels = sourceChannels;
        DeriveTaskOutput(task, settings, sourceSamples);

        QTEST(task.outputFormat, "format");
        QTEST(task.outputSampleRate, "rate");
        QTEST(task.outputChannels, "channels");
        // Qt compares doubles with a small relative tolerance, so a ratio such as 11025 / 11000
        // need not match to the last bit.
        QTEST(task.sampleRatio, "ratio");
        // QTEST needs the column's exact type, hence the cast.
        QTEST(qulonglong(task.totalOutputSamples), "total");
        QTEST(task.needsResampling, "resample");
    }

    // A highest rate only lowers, into the rate's own family where that stays close to the limit.
    void limitedSampleRate_data() {
        QTest::addColumn<uint>("rate");
        QTest::addColumn<uint>("limit");
        QTest::addColumn<uint>("expected");
        QTest::newRow("no limit") << 96000u << 0u << 96000u;
        QTest::newRow("96000 under 48000") << 96000u << 48000u << 48000u;
        // 88200 is halved to 44100 although 48000 would be allowed: a whole-number step is
        // preferred to the highest rate that fits.
        QTest::newRow("88200 under 48000") << 88200u << 48000u << 44100u;
        QTest::newRow("192000 under 48000") << 192000u << 48000u << 48000u;
        QTest::newRow("176400 under 48000") << 176400u << 48000u << 44100u;
        QTest::newRow("176400 under 96000") << 176400u << 96000u << 88200u;
        QTest::newRow("44100 never raised") << 44100u << 48000u << 44100u;
        QTest::newRow("22050 never raised") << 22050u << 96000u << 22050u;
        QTest::newRow("48000 at its limit") << 48000u << 48000u << 48000u;
        // The lower rate related to 48000 would be 32000, too far under the limit, so the limit's
        // own 44100 is taken.
        QTest::newRow("48000 under 44100 not to 32000") << 48000u << 44100u << 44100u;
        QTest::newRow("96000 under 44100") << 96000u << 44100u << 44100u;
        // The limit need not be a common rate itself; half of 88200 fits under it.
        QTest::newRow("88200 under 50000") << 88200u << 50000u << 44100u;
        // With the limit at 40000, 32000 is close enough and is taken.
        QTest::newRow("48000 under 40000") << 48000u << 40000u << 32000u;
        QTest::newRow("44100 under 30000 halves") << 44100u << 30000u << 22050u;
        QTest::newRow("under every common rate") << 11025u << 9000u << 8000u;
    }
    void limitedSampleRate() {
        QFETCH(uint, rate);
        QFETCH(uint, limit);
        QFETCH(uint, expected);
        QCOMPARE(LimitedSampleRate(rate, limit), expected);
    }

    // The limit applies to whatever the format chose: its automatic choice as for the lowered source,
    // a source rate it keeps, a fixed rate; the depth and cover limits travel with the task.
    void deriveUnderLimits_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<uint>("sourceRate");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("rate");
        using AF = decltype(AudioFormat::Wav);
        const int mp3 = AF(AudioFormat::Mp3), flac = AF(AudioFormat::Flac), opus = AF(AudioFormat::Opus),
                  aac = AF(AudioFormat::Aac), alac = AF(AudioFormat::Alac);
        // The source is lowered to 44100 first and MP3 then keeps that rate. Choosing first and
        // limiting afterwards would give 48000, as the next row does without a limit.
        QTest::newRow("mp3 automatic from 88200") << mp3 << 0 << 88200u << 48000 << 44100;
        QTest::newRow("mp3 automatic without a limit") << mp3 << 0 << 88200u << 0 << 48000;
        // Rate index 9 asks for 48000, and the limit holds against a fixed choice too.
        QTest::newRow("mp3 fixed 48000 under 44100") << mp3 << 9 << 44100u << 44100 << 44100;
        QTest::newRow("flac 96000") << flac << 0 << 96000u << 48000 << 48000;
        QTest::newRow("flac 88200") << flac << 0 << 88200u << 48000 << 44100;
        QTest::newRow("flac 44100 kept") << flac << 0 << 44100u << 48000 << 44100;
        QTest::newRow("opus 96000") << opus << 0 << 96000u << 48000 << 48000;
        QTest::newRow("aac 192000") << aac << 0 << 192000u << 48000 << 48000;
        QTest::newRow("alac 176400") << alac << 0 << 176400u << 96000 << 88200;
    }
    void deriveUnderLimits() {
        QFETCH(int, format);
        QFETCH(int, rateIndex);
        QFETCH(uint, sourceRate);
        QFETCH(int, limit);
        OutputSettings settings;
        settings.outputFormat = format;
        settings.mp3RateIndex = rateIndex;
        settings.maxSampleRate = limit;
        settings.maxBits = 16;
        settings.maxCoverSize = 600;
        CConversionTask task;
        task.sourceSampleRate = sourceRate;
        task.sourceChannels = 2;
        DeriveTaskOutput(task, settings, 1000);
        QTEST(task.outputSampleRate, "rate");
        // The limit must leave the source's rate as it was, since that still describes the samples
        // coming in.
        QCOMPARE(task.sourceSampleRate, sourceRate);
        // Every row has a stereo source and no format here changes that, so a different rate is
        // the only reason to resample.
        QCOMPARE(task.needsResampling, task.outputSampleRate != int(sourceRate) ? 1 : 0);
        QCOMPARE(task.mostOutputBits, 16u);
        QCOMPARE(task.maxCoverSize, 600);
    }

    void wavSubFormatWithin() {
        // 0 unsigned 8, 1 signed 16, 2 signed 24, 3 float
        QCOMPARE(WavSubFormatWithin(2, 0), 2);
        QCOMPARE(WavSubFormatWithin(2, 16), 1);
        QCOMPARE(WavSubFormatWithin(3, 16), 1);
        // Float counts as deeper than 24 bits and is brought down to signed 24, while under 16 it
        // goes to signed 16.
        QCOMPARE(WavSubFormatWithin(3, 24), 2);
        QCOMPARE(WavSubFormatWithin(2, 24), 2);
        // Formats already within the limit stay: 8 bits are not raised to 16.
        QCOMPARE(WavSubFormatWithin(0, 16), 0);
        QCOMPARE(WavSubFormatWithin(1, 24), 1);
    }

    void unknownOutputCodeKeepsRateAndChannels() {
        OutputSettings settings;
        settings.outputFormat = 9;
        CConversionTask task;
        task.sourceSampleRate = 44100;
        task.sourceChannels = 2;
        // Values unlike the source's are set beforehand, so the checks can tell "left alone" from
        // "copied from the source".
        task.outputSampleRate = 22050;
        task.outputChannels = 1;
        DeriveTaskOutput(task, settings, 1000);
        QCOMPARE(task.outputFormat, 9);
        QCOMPARE(task.outputSampleRate, 22050);
        QCOMPARE(task.outputChannels, 1);
        // The flag is still worked out from the kept values: 22050 mono differs from 44100 stereo.
        QCOMPARE(task.needsResampling, 1);
    }

    void secondsOfSamples() {
        CConversionTask task;
        task.outputChannels = 2;
        task.outputSampleRate = 44100;
        // 88200 samples over 2 channels are 44100 frames, one second at this rate; leaving out the
        // channels would give 2.
        QCOMPARE(SecondsOfSamples(task, 88200), 1.0);
        QCOMPARE(SecondsOfSamples(task, 0), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestTaskOutput)
#include "tst_task_output.moc"
