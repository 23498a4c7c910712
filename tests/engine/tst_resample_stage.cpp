// Channel and rate conversion between the decoder and the encoder, checked on the real output.
#include "engine/pipeline/pipeline.h"
#include "tests/support/headless_observer.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/wav_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <numbers>
#include <sndfile.h>
#include <thread>
#include <vector>

using namespace fixture;

// Converts generated WAV files through the running pipeline with a changed rate or channel count,
// then reads back what was written and measures its format, length, pitch and level. The sources
// are plain tones or constant levels, so the right output can be computed instead of compared with
// a stored file. Some tests run a task to its end; the pause and cancel tests start a batch and
// steer it through its shared control while its buffers are watched. Those two depend on order:
// pause is set before the start, and the buffers must be seen full before the chain is released or
// stopped.
class TestResampleStage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // All tests write into this one directory, so a file name must be unique across the whole
    // class and not just within its test.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void chainsProduceTheTargetFormat_data() {
        QTest::addColumn<int>("sourceRate");
        QTest::addColumn<int>("sourceChannels");
        // The rows pin down three entries of that table: 5 is 22050 Hz, 8 is 44100 Hz and 9 is
        // 48000 Hz.
        QTest::addColumn<int>("rateIndex"); // into SampleRateTable, 0 automatic
        // With 0 the channel count follows the source up to stereo: the mono row stays mono, while
        // the five-channel row comes out with two.
        QTest::addColumn<int>("channelSetting");
        QTest::addColumn<int>("outRate");
        QTest::addColumn<int>("outChannels");
        QTest::newRow("48000 stereo -> 44100") << 48000 << 2 << 8 << 0 << 44100 << 2;
        QTest::newRow("44100 mono -> 22050 stereo") << 44100 << 1 << 5 << 2 << 22050 << 2;
        QTest::newRow("five channels -> stereo") << 44100 << 5 << 0 << 0 << 44100 << 2;
        QTest::newRow("8000 mono -> 48000 mono") << 8000 << 1 << 9 << 0 << 48000 << 1;
        QTest::newRow("96000 stereo automatic -> 48000") << 96000 << 2 << 0 << 0 << 48000 << 2;
    }
    void chainsProduceTheTargetFormat() {
        QFETCH(int, sourceRate);
        QFETCH(int, sourceChannels);
        QFETCH(int, rateIndex);
        QFETCH(int, channelSetting);
        QFETCH(int, outRate);
        QFETCH(int, outChannels);

        // Rows share the directory, so the name combines source rate, source channels and output
        // rate, for example 48000x2-44100. A new row that repeats all three would reuse another
        // row's files.
        const QString name = QStringLiteral("%1x%2-%3").arg(sourceRate).arg(sourceChannels).arg(outRate);
        const QString source = path(name + QStringLiteral(".wav"));
        const QString output = path(name + QStringLiteral(".out.wav"));
        const int64_t frames = int64_t(sourceRate) * 3; // 3 s, several buffers of the chain
        const double hz = 1000.0;
        // Every channel carries the same tone, so any channel mix keeps it.
        QVERIFY(WriteWav(
            source, sourceRate, sourceChannels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames,
            [&](int64_t f, int) { return 0.5 * std::sin(2 * std::numbers::pi * hz * f / sourceRate); }));

        OutputSettings settings;
        settings.outputFormat = AudioFormat::Wav;
        settings.wavRateIndex = rateIndex;
        settings.wavChannels = channelSetting;
        const CConversionTask task = MakeWavTask(source, output, settings);
        // Guards the test itself: without this flag the run would not show anything about the
        // resampling stage. The five-channel row keeps its 44100 Hz, so there the channel change
        // alone has to set it.
        QCOMPARE(task.needsResampling, 1);
        const TaskResult result = RunTask(task, settings);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));

        WavContent out;
        QVERIFY(ReadWav(output, out));
        QCOMPARE(out.sampleRate, outRate);
        QCOMPARE(out.channels, outChannels);
        // Whole frames, and the length the task expected within the rate filter's rounding.
        const auto expected = int64_t(task.totalOutputSamples);
        // Both figures count samples over all channels, so the allowance is four frames either
        // way. For 48000 Hz stereo to 44100 Hz, 144000 source frames should give 132300 frames, or
        // 264600 samples, give or take 8.
        QVERIFY2(std::llabs(int64_t(out.samples.size()) - expected) <= 4 * outChannels,
                 qPrintable(QStringLiteral("%1 vs %2").arg(out.samples.size()).arg(expected)));
        for (int c = 0; c < outChannels; ++c) {
            // Catches a header rate that does not match the data: 48000 Hz samples merely labelled
            // 44100 Hz would have the right format but measure 918.75 Hz instead of 1000.
            QVERIFY(std::abs(analysis::ToneFrequency(out.samples, outChannels, c, outRate) - hz) < 2.0);
            // A sine of amplitude 0.5 has an RMS of about 0.354, so a channel mix that summed the
            // equal channels without scaling them would fail here.
            QVERIFY(std::abs(analysis::RmsLevel(out.samples, outChannels, c) - 0.5 / std::sqrt(2.0)) < 0.02);
        }
        const auto progress = result.observer->progress();
        QVERIFY(std::all_of(progress.begin(), progress.end(),
                            [](auto p) { return p.file <= 100 && p.batch <= 100; }));
        QCOMPARE(progress.back().file, 100.0f);
    }

    // Tasks that resample side by side, as parallel jobs do, each with its own rates: libsox sets up
    // tables that all its chains share, which two chains being built at once used to corrupt.
    void chainsOfTasksSideBySide() {
        // None of these equals either output rate used below, so every task needs a rate
        // conversion.
        const int rates[] = {8000, 22050, 32000, 96000};
        std::vector<QString> sources;
        for (int rate : rates) {
            sources.push_back(path(QStringLiteral("side-%1.wav").arg(rate)));
            // A tenth of a second is only 800 to 9600 frames, which keeps each conversion short
            // and makes the threads build new chains often, 48 in all.
            QVERIFY(WriteWav(sources.back(), rate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate / 10,
                             [&](int64_t f, int) { return 0.5 * std::sin(0.05 * double(f)); }));
        }
        std::atomic<int> converted{0};
        std::vector<std::thread> threads;
        constexpr int kTasksEach = 12;
        for (size_t t = 0; t < sources.size(); ++t) {
            // The index is captured by value because the loop changes it while the thread runs.
            // The other captures are references to locals, which stay valid because the threads
            // are joined before the function returns.
            threads.emplace_back([&, t] {
                for (int i = 0; i < kTasksEach; ++i) {
                    OutputSettings settings;
                    settings.outputFormat = AudioFormat::Wav;
                    // Threads with neighbouring indexes pick different rates for the same i: on
                    // the first task thread 0 converts to 44100 Hz and thread 1 to 48000 Hz. Each
                    // source meets both rates six times.
                    settings.wavRateIndex = (t + size_t(i)) % 2 == 0 ? 8 : 9; // 44100 or 48000 Hz
                    // Every run gets its own control, observer and buffers, so the tasks have none
                    // of these objects in common.
                    auto run = std::make_shared<TaskRun>();
                    run->task = MakeWavTask(
                        sources[t], path(QStringLiteral("side-%1-%2.out.wav").arg(t).arg(i)), settings);
                    run->control = std::make_shared<ConversionControl>();
                    run->control->observer = std::make_shared<HeadlessObserver>();
                    run->control->buffers = std::make_shared<SampleBuffers>();
                    run->control->settings = settings;
                    run->control->samplesTotal = run->task.totalOutputSamples;
                    run->control->running = true;
                    // Success is only counted here and checked after the joins, since a failing
                    // QVERIFY would merely return from the lambda and leave the test function
                    // running.
                    if (ConvertTaskAndWait(run, kStageWaitLimit).converted)
                        ++converted;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(converted.load(), int(sources.size()) * kTasksEach);
    }

    // The channels effect duplicates mono into both sides and averages stereo into mono.
    void channelMixLevels() {
        const QString mono = path(QStringLiteral("mono.wav"));
        QVERIFY(WriteToneWav(mono, 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 500, 0.4));
        OutputSettings toStereo;
        toStereo.outputFormat = AudioFormat::Wav;
        toStereo.wavChannels = 2;
        QVERIFY(RunTask(MakeWavTask(mono, path(QStringLiteral("mono.st.wav")), toStereo), toStereo).running);
        WavContent in, out;
        QVERIFY(ReadWav(mono, in));
        QVERIFY(ReadWav(path(QStringLiteral("mono.st.wav")), out));
        // The rate stays at 44100 Hz, so no filter rounding is allowed for: 44100 mono samples
        // must become exactly 88200.
        QCOMPARE(out.samples.size(), 2 * in.samples.size());
        int64_t worst = 0;
        for (size_t i = 0; i < in.samples.size(); ++i) {
            // Mono sample i belongs at positions 2i and 2i + 1 of the interleaved output. The
            // shift brings the 32-bit values back to 16-bit steps, and the check after the loop
            // accepts a difference of one step.
            for (size_t side : {2 * i, 2 * i + 1})
                worst = std::max<int64_t>(
                    worst, std::llabs((int64_t(out.samples[side]) >> 16) - (int64_t(in.samples[i]) >> 16)));
        }
        QVERIFY(worst <= 1);

        // Left 0.6, right -0.2 constant: the mono mix is their mean.
        const QString stereo = path(QStringLiteral("dc.wav"));
        QVERIFY(WriteWav(stereo, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 20000,
                         [](int64_t, int c) { return c == 0 ? 0.6 : -0.2; }));
        OutputSettings toMono;
        toMono.outputFormat = AudioFormat::Wav;
        toMono.wavChannels = 1;
        QVERIFY(RunTask(MakeWavTask(stereo, path(QStringLiteral("dc.mono.wav")), toMono), toMono).running);
        QVERIFY(ReadWav(path(QStringLiteral("dc.mono.wav")), out));
        QCOMPARE(out.channels, 1);
        QCOMPARE(out.samples.size(), size_t(20000));
        // The mean of 0.6 and -0.2 is 0.2, whereas a plain sum would give 0.4 and the left channel
        // alone 0.6. The sample is taken from the middle, away from either end of the file.
        QVERIFY(std::abs(out.samples[10000] / 2147483648.0 - 0.2) < 0.001);
    }

    void pausedEncoderStallsTheChainWithoutLoss() {
        const QString source = path(QStringLiteral("long48.wav"));
        const QString output = path(QStringLiteral("long48.out.wav"));
        // Thirty seconds is 2880000 samples. The source has to outlast what both buffers hold
        // together, or the decoder would finish before they fill and the waits below would time
        // out.
        QVERIFY(WriteToneWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000 * 30, 440, 0.5));
        OutputSettings settings;
        settings.outputFormat = AudioFormat::Wav;
        settings.wavRateIndex = 8;
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch({MakeWavTask(source, output, settings)}, settings, observer);
        // Set before the start, so that the encoder cannot consume a first block and spoil the
        // zero count checked below.
        batch->control->paused = true;
        StartBatch(batch);
        // Both buffers fill up and everything waits.
        QTRY_VERIFY_WITH_TIMEOUT(batch->control->buffers->resampledBuffer.FreeSpace() < 100000, 15000);
        // The back-pressure travels upstream: once the resampled buffer takes no more, the decoded
        // one fills behind it until fewer than 8192 samples are free.
        QTRY_VERIFY_WITH_TIMEOUT(batch->control->buffers->decodedBuffer.FreeSpace() < 2 * 4096, 15000);
        QCOMPARE(batch->control->samplesDoneFile.load(), 0ull);
        batch->control->paused = false;
        auto worker = batch->workerThread.take();
        QVERIFY(worker->waitFor(std::chrono::seconds(60)));
        QVERIFY(observer->done());

        WavContent out;
        QVERIFY(ReadWav(output, out));
        // 2646000 samples are expected, with four stereo frames of tolerance, so a block dropped
        // or repeated around the stall would show in the length.
        QVERIFY(std::llabs(int64_t(out.samples.size()) - int64_t(44100 * 30 * 2)) <= 8);
        QVERIFY(std::abs(analysis::ToneFrequency(out.samples, 2, 0, 44100) - 440) < 1.0);
    }

    // A task whose source rate is unknown (0) fails with the stage's error instead of ending the
    // program inside libsox, whose rate effect asserts on a zero factor.
    void unknownSourceRateFailsTheTask() {
        const QString source = path(QStringLiteral("norate.wav"));
        QVERIFY(WriteToneWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4800));
        OutputSettings settings;
        settings.outputFormat = AudioFormat::Wav;
        settings.wavRateIndex = 8;
        CConversionTask task = MakeWavTask(source, path(QStringLiteral("norate.out.wav")), settings);
        // The file itself is a valid 48000 Hz WAV; only the task's record of its rate is cleared.
        // The flag is then set by hand so that the task still asks for the resampling stage.
        task.sourceSampleRate = 0;
        task.needsResampling = 1;
        const TaskResult result = RunTask(task, settings);
        QVERIFY(!result.running);
        QVERIFY2(result.observer->errors().contains(
                     QStringLiteral("An error occurred while processing audio data")),
                 qPrintable(result.observer->errors().join(u'\n')));
    }

    void cancelEndsTheChain() {
        const QString source = path(QStringLiteral("cancel48.wav"));
        QVERIFY(WriteToneWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000 * 30));
        OutputSettings settings;
        settings.outputFormat = AudioFormat::Wav;
        settings.wavRateIndex = 8;
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch({MakeWavTask(source, path(QStringLiteral("cancel48.out.wav")), settings)},
                               settings, observer);
        batch->control->paused = true;
        StartBatch(batch);
        QTRY_VERIFY_WITH_TIMEOUT(batch->control->buffers->decodedBuffer.FreeSpace() < 2 * 4096, 15000);
        // The control is still paused and the buffers are full at this point, so stopping has to
        // end stages that are waiting, and within the five seconds allowed below.
        batch->control->stop();
        auto worker = batch->workerThread.take();
        QVERIFY(worker->waitFor(std::chrono::seconds(5)));
        // The partial output stays, named.
        const QString left =
            QStringLiteral("Incomplete output left: %1").arg(path(QStringLiteral("cancel48.out.wav")));
        // The whole list is compared, so the status line must come first, the path of the partial
        // file second, and no further error may follow.
        QCOMPARE(observer->errors(), (QStringList{QStringLiteral("Converting status: ERROR."), left}));
    }
};

QTEST_GUILESS_MAIN(TestResampleStage)
#include "tst_resample_stage.moc"
