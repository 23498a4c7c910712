// WAV to WAV through the threaded pipeline: fidelity, pause, cancel and every failure path.
#include "engine/formats/wav/wav_codec.h"
#include "engine/pipeline/pipeline.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>
#include <sys/stat.h>
#include <thread>

using namespace fixture;

namespace {

// Largest difference between two sample sequences, in units of the output format's least
// significant bit (full-scale 32-bit values shifted down to `bits`).
int64_t MaxLsbError(const std::vector<int32_t>& a, const std::vector<int32_t>& b, int bits) {
    // Widening to 64 bits before subtracting keeps the extremes from overflowing: at 16 bits,
    // 32767 against -32768 is 65535. The loop covers just the common length, so a missing tail
    // goes unnoticed here; callers have to compare the sizes themselves first.
    int64_t worst = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        // Shifting drops the bits the output cannot hold. With bits = 16 the shift is 16, so 98304
        // and 65536 both become 1 and count as equal. Negative values go down to the next step, so
        // -1 becomes -1 and not 0, which costs one LSB against an encoder that rounds to 0.
        const int64_t d = std::llabs((int64_t(a[i]) >> (32 - bits)) - (int64_t(b[i]) >> (32 - bits)));
        worst = std::max(worst, d);
    }
    return worst;
}

} // namespace

// Most tests take the same path: a fixture writes a source WAV, MakeWavTask describes the
// conversion, RunTask drives it to its end, and ReadWav loads the output for comparison. The pause
// and cancel tests call ConvertTask on their own thread instead, because they must change the
// control flags mid-run. The slots share one folder, so each test needs file names of its own; a
// leftover output would make the encoder refuse to start.
class TestWavPipeline : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Qt Test runs this before the other slots and skips them all if it fails, so they can use
    // path() without checking the folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row. Values are streamed in the order of the columns and must have exactly the column's
    // type.
    void convertsAcrossSubFormatsRatesAndChannels_data() {
        QTest::addColumn<int>("sourceFormat");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("outputSubFormat");
        QTest::addColumn<int>("outputBits");
        QTest::addColumn<int>("tolerance"); // in output LSBs

        const int wav = SF_FORMAT_WAV;
        // Sub-format 1 means 16-bit PCM output and 0 unsigned 8-bit, as the format check in the
        // test spells out. Tolerance is 0 where the output has at least as many bits as the
        // source, and 1 where narrowing may round either way.
        QTest::newRow("s16 stereo 44100 -> s16") << (wav | SF_FORMAT_PCM_16) << 44100 << 2 << 1 << 16 << 0;
        QTest::newRow("s16 mono 8000 -> s16") << (wav | SF_FORMAT_PCM_16) << 8000 << 1 << 1 << 16 << 0;
        QTest::newRow("s16 stereo 48000 -> u8") << (wav | SF_FORMAT_PCM_16) << 48000 << 2 << 0 << 8 << 1;
        QTest::newRow("u8 mono 11025 -> s16") << (wav | SF_FORMAT_PCM_U8) << 11025 << 1 << 1 << 16 << 0;
        QTest::newRow("u8 stereo 22050 -> u8") << (wav | SF_FORMAT_PCM_U8) << 22050 << 2 << 0 << 8 << 0;
        QTest::newRow("s24 stereo 32000 -> s16") << (wav | SF_FORMAT_PCM_24) << 32000 << 2 << 1 << 16 << 1;
        QTest::newRow("s32 mono 16000 -> s16") << (wav | SF_FORMAT_PCM_32) << 16000 << 1 << 1 << 16 << 1;
        QTest::newRow("float stereo 44100 -> s16") << (wav | SF_FORMAT_FLOAT) << 44100 << 2 << 1 << 16 << 1;
        QTest::newRow("double mono 24000 -> s16") << (wav | SF_FORMAT_DOUBLE) << 24000 << 1 << 1 << 16 << 1;
    }
    void convertsAcrossSubFormatsRatesAndChannels() {
        QFETCH(int, sourceFormat);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, outputSubFormat);
        QFETCH(int, outputBits);
        QFETCH(int, tolerance);

        // Builds a separate file name for each row by replacing the characters that are awkward in
        // one: "s16 mono 8000 -> s16" becomes "s16_mono_8000_-__s16".
        const QString tag =
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').replace(u'>', u'_');
        const QString source = path(tag + QStringLiteral(".src.wav"));
        const QString output = path(tag + QStringLiteral(".out.wav"));
        // An odd length: 2.3 blocks of the decoder plus a partial chunk for the encoder.
        const int64_t frames = 4096 * 2 + 1234;
        QVERIFY(WriteToneWav(source, rate, channels, sourceFormat, frames, 997.0, 0.8));

        const OutputSettings settings = WavSettings(outputSubFormat);
        const CConversionTask task = MakeWavTask(source, output, settings);
        // Rate and channels have to pass through unchanged, or the sample by sample comparison
        // below would mean nothing.
        QCOMPARE(task.needsResampling, 0);
        const TaskResult result = RunTask(task, settings);
        QCOMPARE(result.result, 1);
        // The running flag stays set after a good conversion and is cleared by a failure, so it is
        // checked apart from the result code. The joined error lines are printed if the check
        // fails.
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(result.observer->errors().isEmpty());

        WavContent in, out;
        QVERIFY(ReadWav(source, in));
        QVERIFY(ReadWav(output, out));
        QCOMPARE(out.sampleRate, rate);
        QCOMPARE(out.channels, channels);
        QCOMPARE(out.format & SF_FORMAT_SUBMASK, outputSubFormat ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_U8);
        // Must come before MaxLsbError, which ignores whatever one sequence has beyond the end of
        // the other.
        QCOMPARE(out.samples.size(), in.samples.size());
        QVERIFY(MaxLsbError(in.samples, out.samples, outputBits) <= tolerance);

        // The last report is final and complete.
        const auto progress = result.observer->progress();
        // Calling back() on an empty list is undefined, so this check has to stay ahead of the two
        // below.
        QVERIFY(!progress.empty());
        QVERIFY(progress.back().final);
        QCOMPARE(progress.back().file, 100.0f);
    }

    void floatPeakAboveFullScaleIsNormalised_data() {
        QTest::addColumn<double>("peak");
        QTest::addColumn<double>("expectedPeak");
        QTest::newRow("peak 1.5 scaled to full") << 1.5 << 1.0;
        QTest::newRow("peak 0.5 untouched") << 0.5 << 0.5;
    }
    void floatPeakAboveFullScaleIsNormalised() {
        QFETCH(double, peak);
        QFETCH(double, expectedPeak);
        // The peak goes into the name, giving peak1.5.wav and peak0.5.wav, so the rows do not meet
        // each other's output.
        const QString source = path(QStringLiteral("peak%1.wav").arg(peak));
        const QString output = path(QStringLiteral("peak%1.out.wav").arg(peak));
        // A ramp from -peak to +peak, so the negative end is exercised as much as the positive one.
        const int64_t frames = 20000;
        QVERIFY(WriteWav(source, 44100, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, frames, [&](int64_t f, int) {
            // Frame 0 gives -peak and frame 19999 gives exactly +peak, because the divisor is
            // frames - 1. With a peak of 1.5 a third of the ramp lies outside the range of -1 to
            // 1.
            return peak * (2.0 * double(f) / double(frames - 1) - 1.0);
        }));
        const OutputSettings settings = WavSettings(1);
        const TaskResult result = RunTask(MakeWavTask(source, output, settings), settings);
        QVERIFY(result.running);

        WavContent out;
        QVERIFY(ReadWav(output, out));
        const auto [lo, hi] = std::minmax_element(out.samples.begin(), out.samples.end());
        // Samples are full-scale 32-bit values, so dividing by 2^31 maps them to -1 up to just
        // under 1. The largest 16-bit value, 32767, gives about 0.99997.
        const double top = double(*hi) / 2147483648.0;
        const double bottom = double(*lo) / 2147483648.0;
        // 1/16384 is two 16-bit steps. That leaves room for the positive end, where 32767 is one
        // step short of 1.0, and for one step of rounding.
        QVERIFY2(std::abs(top - expectedPeak) < 1.0 / 16384, qPrintable(QString::number(top)));
        QVERIFY2(std::abs(bottom + expectedPeak) < 1.0 / 16384, qPrintable(QString::number(bottom)));
        // Monotonic ramp in, monotonic ramp out: nothing wrapped around at either end.
        QVERIFY(std::is_sorted(out.samples.begin(), out.samples.end()));
    }

    // 8192 frames are exactly two decoder blocks of 4096, so no short block announces the end of
    // the data; the decoder finds it on a read that returns nothing. An extra or a lost block
    // would show in the sample count.
    void exactBlockMultipleEndsOnEmptyRead() {
        const QString source = path(QStringLiteral("8192.wav"));
        const QString output = path(QStringLiteral("8192.out.wav"));
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8192));
        const OutputSettings settings = WavSettings();
        const CConversionTask task = MakeWavTask(source, output, settings);
        // The total counts samples over all channels, not frames: 8192 frames times 2 channels.
        QCOMPARE(task.totalOutputSamples, 16384ull);
        const TaskResult result = RunTask(task, settings);
        QVERIFY(result.running);
        WavContent out;
        QVERIFY(ReadWav(output, out));
        QCOMPARE(out.samples.size(), size_t(16384));
    }

    void truncatedSourceConvertsWhatIsThere() {
        const QString source = path(QStringLiteral("truncated.wav"));
        const QString output = path(QStringLiteral("truncated.out.wav"));
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 10000));
        QFile file(source);
        const qint64 keptBytes = 44 + 4 * 6000 + 2; // header, 6000 frames, half a frame
        // Cutting the file leaves the header as it was, still announcing 10000 frames. The kept
        // length is 44 + 24000 + 2 = 24046 bytes, where the last 2 bytes are one channel's sample
        // of a frame that is not complete.
        QVERIFY(file.resize(keptBytes));

        const OutputSettings settings = WavSettings();
        const TaskResult result = RunTask(MakeWavTask(source, output, settings), settings);
        QCOMPARE(result.result, 1);
        QVERIFY(result.running);
        WavContent out;
        QVERIFY(ReadWav(output, out));
        // 6000 whole frames times 2 channels. The lone sample at the end is dropped, since keeping
        // it would leave the output with half a frame.
        QCOMPARE(out.samples.size(), size_t(12000));
    }

    void pauseHaltsEncoderAndResumeLosesNothing() {
        const QString source = path(QStringLiteral("pause.wav"));
        const QString output = path(QStringLiteral("pause.out.wav"));
        // 30 s of stereo: more than the decoded buffer holds, so the decoder must stall.
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 30));
        const OutputSettings settings = WavSettings();
        // Held by shared_ptr and copied into the worker's lambda, so the run stays alive for as
        // long as either thread uses it.
        auto run = std::make_shared<TaskRun>();
        run->task = MakeWavTask(source, output, settings);
        auto observer = std::make_shared<HeadlessObserver>();
        // The batch has an empty task list and is thrown away; just its control, wired to the
        // observer, is kept for this run.
        run->control = MakeBatch({}, settings, observer)->control;
        // Nothing but this test prepares the control here, so the flags and the buffer reset must
        // all be in place before the worker starts. Setting paused later would let the encoder
        // take some chunks first.
        run->control->running = true;
        run->control->paused = true; // paused before the first chunk
        run->control->buffers->reset();

        std::thread worker([run] { ConvertTask(run); });
        // The decoder fills the ring and then waits for space it never gets while paused.
        SampleRingBuffer& ring = run->decodedBuffer();
        // 2 * 4096 samples are one stereo decoder block. Once less than that is free, the next
        // block does not fit and the decoder has to wait.
        QTRY_VERIFY_WITH_TIMEOUT(ring.FreeSpace() < 2 * 4096, 10000);
        QCOMPARE(run->control->samplesDoneFile.load(), 0ull);
        // A count of 0 right after the ring fills could just mean that the encoder is slow to
        // start. Still 0 after a further 300 ms shows that the pause is holding it.
        QTest::qWait(300);
        QCOMPARE(run->control->samplesDoneFile.load(), 0ull);
        // The decoder is stalled, not finished: the source has 2,646,000 samples, more than the
        // ring can take at once.
        QCOMPARE(run->task.decoderRunning.load(), 1);

        run->control->paused = false;
        // Joining waits for ConvertTask alone. The encoder has a thread of its own and may still
        // be emptying the ring, so the output must not be read until waitFor has succeeded.
        worker.join();
        auto encoder = run->control->encoderThread.take();
        QVERIFY(encoder && encoder->waitFor(std::chrono::seconds(10)));
        QVERIFY(run->control->isRunning());

        WavContent in, out;
        QVERIFY(ReadWav(source, in));
        QVERIFY(ReadWav(output, out));
        // Both files are 16-bit, so the whole vectors must match exactly. A chunk lost, repeated
        // or swapped around the pause would break equality.
        QVERIFY(in.samples == out.samples);
        QCOMPARE(run->control->samplesDoneFile.load(), uint64_t(in.samples.size()));
    }

    void cancelWhileDecoderWaitsClosesThePartialFile() {
        const QString source = path(QStringLiteral("cancel.wav"));
        const QString output = path(QStringLiteral("cancel.out.wav"));
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 30));
        const OutputSettings settings = WavSettings();
        auto run = std::make_shared<TaskRun>();
        run->task = MakeWavTask(source, output, settings);
        auto observer = std::make_shared<HeadlessObserver>();
        run->control = MakeBatch({}, settings, observer)->control;
        run->control->running = true;
        // This flag is not cleared again in the test, so cancelling has to end an encoder that is
        // still paused as well as a decoder that is waiting for space.
        run->control->paused = true;
        run->control->buffers->reset();

        std::thread worker([run] { ConvertTask(run); });
        QTRY_VERIFY_WITH_TIMEOUT(run->decodedBuffer().FreeSpace() < 2 * 4096, 10000);

        // What the confirmed Cancel does; the decoder, waiting for space, returns once it sees it.
        run->control->cancelled = true;
        run->control->stop();
        worker.join();
        auto encoder = run->control->encoderThread.take();
        // The limit is short on purpose: an encoder that went on waiting for the pause to end
        // would run into it.
        QVERIFY(encoder && encoder->waitFor(std::chrono::seconds(2)));

        WavContent out;
        QVERIFY(ReadWav(output, out)); // closed properly: a readable WAV, shorter than the source
        QVERIFY(out.samples.size() < size_t(44100 * 30 * 2));
        const auto progress = observer->progress();
        // A cancelled run still sends its final progress report, and the check below expects no
        // error line, as cancelling does not count as a failure.
        QVERIFY(!progress.empty() && progress.back().final);
        QVERIFY(observer->errors().isEmpty());
    }

    void failuresReportTheirTextAndStop_data() {
        // The name selects which setup branches of the test run. %SRC% and %DST% stand for paths
        // known only at run time, because the temporary folder has a new name each time.
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("expectedError");
        QTest::addColumn<bool>("outputExists");
        QTest::newRow("missing source")
            << QStringLiteral("missing") << QStringLiteral("File Error: No such file or directory") << false;
        QTest::newRow("not a wav") << QStringLiteral("garbage")
                                   << QStringLiteral("Error : could not open file : %SRC%") << true;
        QTest::newRow("output folder missing")
            << QStringLiteral("nofolder") << QStringLiteral("Error : could not open file : %DST%") << false;
        QTest::newRow("unknown output code")
            << QStringLiteral("badcode") << QStringLiteral("An error occurred while encoding %DST%") << false;
        // This row and "not a wav" expect the output to exist: it has already been created when
        // the decoder gives up on the source. The other rows fail without leaving one.
        QTest::newRow("unknown source code")
            << QStringLiteral("badsource") << QStringLiteral("An error occurred while decoding %SRC%")
            << true;
        QTest::newRow("invalid output description")
            << QStringLiteral("zerochannels") << QStringLiteral("Invalid format!") << false;
        // Opening a FIFO for reading would wait for a writer for ever.
        QTest::newRow("source replaced by a FIFO")
            << QStringLiteral("fifo") << QStringLiteral("File Error: Not a regular file") << false;
        QTest::newRow("source replaced by a folder")
            << QStringLiteral("folder") << QStringLiteral("File Error: Is a directory") << false;
    }
    void failuresReportTheirTextAndStop() {
        QFETCH(QString, case_);
        QFETCH(QString, expectedError);
        QFETCH(bool, outputExists);

        QString source = path(case_ + QStringLiteral(".wav"));
        QString output = path(case_ + QStringLiteral(".out.wav"));
        OutputSettings settings = WavSettings();
        // Every case but "missing" starts from a good WAV, so that the one thing spoiled
        // afterwards is what causes the error.
        if (case_ != QStringLiteral("missing")) {
            QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 5000));
        }
        if (case_ == QStringLiteral("garbage")) {
            // The file is closed when f leaves this block, so all 4000 bytes are on disk before
            // MakeWavTask gets the path.
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(4000, 'x'));
        }
        // The order matters: "garbage" is spoiled before the task is described, while the FIFO and
        // folder cases swap the source afterwards, so their task still describes a good WAV.
        CConversionTask task = MakeWavTask(source, output, settings);
        // With no file there is no header to take the format from, so rate and channels are set by
        // hand and the output fields are derived from them.
        if (case_ == QStringLiteral("missing")) {
            task.sourceSampleRate = 44100;
            task.sourceChannels = 2;
            DeriveTaskOutput(task, settings, 1000);
        }
        // Assigning output as well keeps the %DST% text and the final existence check on the path
        // the task really uses.
        if (case_ == QStringLiteral("nofolder"))
            task.destinationPath = output = path(QStringLiteral("no/such/folder/out.wav"));
        if (case_ == QStringLiteral("badcode"))
            task.outputFormat = 9;
        if (case_ == QStringLiteral("badsource"))
            task.sourceFormat = 0;
        // Clearing needsResampling as well keeps the resample stage out of the run, whatever the
        // altered channel count would call for.
        if (case_ == QStringLiteral("zerochannels")) {
            task.outputChannels = 0;
            task.needsResampling = 0;
        }
        if (case_ == QStringLiteral("fifo")) {
            // mkfifo fails if the path exists, so the regular file has to go first; the folder
            // case removes it for the same reason.
            QVERIFY(QFile::remove(source));
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        }
        if (case_ == QStringLiteral("folder")) {
            QVERIFY(QFile::remove(source));
            QVERIFY(QDir().mkdir(source));
        }

        const TaskResult result = RunTask(task, settings);
        QVERIFY(!result.running);
        expectedError.replace(QStringLiteral("%SRC%"), source).replace(QStringLiteral("%DST%"), output);
        // Comparing the whole list also proves that the failure is reported once, not again by the
        // other stage as it shuts down.
        QCOMPARE(result.observer->errors(), QStringList{expectedError});
        QCOMPARE(QFile::exists(output), outputExists);
    }

    // 256 channels make a 4096-frame block one sample larger than the ring: decoder and encoder
    // would wait for each other for ever.
    void blocksLargerThanTheRingStillConvert() {
        const QString source = path(QStringLiteral("wide.wav"));
        const QString output = path(QStringLiteral("wide.out.wav"));
        const int channels = 256;
        // One full block of 4096 frames, or 1,048,576 samples, followed by a partial one of 1904
        // frames.
        const int64_t frames = 6000;
        QVERIFY(WriteWav(source, 8000, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames,
                         [](int64_t frame, int channel) { return ((frame + channel) % 100) / 200.0; }));
        OutputSettings settings = WavSettings();
        settings.wavChannels = 1; // every channel mixed into one, through the resample stage
        const CConversionTask task = MakeWavTask(source, output, settings);
        QCOMPARE(task.needsResampling, 1);

        const TaskResult result = RunTask(task, settings);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));
        WavContent out;
        QVERIFY(ReadWav(output, out));
        QCOMPARE(out.channels, 1);
        // The output is mono, so samples and frames are the same number, and an unchanged rate
        // means all 6000 must arrive.
        QCOMPARE(int64_t(out.samples.size()), frames);
    }

    void refusedThreadsFailTheTask_data() {
        QTest::addColumn<int>("wavChannels");
        // The number of thread starts that still succeed before one is refused. With 1 output
        // channel the resampler starts first and then starts the encoder, so 0 refuses the
        // resampler and 1 the encoder.
        QTest::addColumn<int>("startsBeforeRefusal");
        QTest::newRow("encoder thread") << 2 << 0;
        QTest::newRow("resample thread") << 1 << 0;
        QTest::newRow("encoder thread started by the resampler") << 1 << 1;
    }
    // A system out of threads fails the task with a line that says so, instead of ending the process.
    void refusedThreadsFailTheTask() {
        QFETCH(int, wavChannels);
        QFETCH(int, startsBeforeRefusal);
        const QString source = path(QStringLiteral("refused.wav"));
        // 20 s of stereo are 1,764,000 samples, more than the ring holds. With no thread to empty
        // it the decoder cannot simply run to its end, so the failure has to stop it.
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 20));
        OutputSettings settings = WavSettings();
        settings.wavChannels = wavChannels;
        const CConversionTask task =
            MakeWavTask(source, RowPath(m_dir.path(), QStringLiteral(".wav")), settings);

        StageThread::refuseStartForTesting(startsBeforeRefusal);
        const TaskResult result = RunTask(task, settings);
        // The setting is static and outlives this test. It is undone before the checks, because a
        // failing QVERIFY returns at once and would leave later tests unable to start threads.
        StageThread::refuseStartForTesting(-1);

        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(),
                 QStringList{QStringLiteral(
                     "Could not start a conversion thread: Resource temporarily unavailable")});
    }

    void writeFailureIsReported() {
        const QString source = path(QStringLiteral("big.wav"));
        const QString output = path(QStringLiteral("big.out.wav"));
        // 5 s of 16-bit stereo need 882,000 bytes, so a limit of 100,000 is reached well into the
        // conversion, not while opening the file.
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 5));
        const OutputSettings settings = WavSettings();
        const CConversionTask task = MakeWavTask(source, output, settings);

        // A file-size limit stands in for a full disk.
        const TaskResult result = RunTaskWithFileSizeLimit(task, settings, 100000);

        QVERIFY(!result.running);
        // value(0) yields an empty string for an empty list, so a missing error fails the
        // comparison and does not crash. Only the first line is checked.
        QCOMPARE(result.observer->errors().value(0), QStringLiteral("Output file write error"));
    }

    void existingDestinationIsNeverReplaced() {
        // The runner picks a free name; the encoder still refuses a file that appeared in between.
        const QString source = path(QStringLiteral("keep.wav"));
        const QString output = path(QStringLiteral("keep.out.wav"));
        QVERIFY(WriteToneWav(source, 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000));
        QFile existing(output);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("precious");
        // Closing flushes the text to disk before the pipeline runs, and lets the same object be
        // opened again for reading below.
        existing.close();

        const OutputSettings settings = WavSettings();
        const TaskResult result = RunTask(MakeWavTask(source, output, settings), settings);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(),
                 QStringList{QStringLiteral("Error : could not open file : %1").arg(output)});
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("precious"));
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWavPipeline)
#include "tst_wav_pipeline.moc"
