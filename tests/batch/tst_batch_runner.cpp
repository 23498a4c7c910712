// The batch runner: the log of a batch, free destination names, folders, and how a batch ends.
#include "batch/batch_runner.h"
#include "batch/task_log_lines.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

using namespace fixture;

namespace {

// Tests compare this line exactly and count it to tell where a task's block begins, so its length
// of 99 hyphens has to match what the runner logs.
const QString kSeparator(99, u'-');

// The lines of one successful task, with the time line matched as a pattern.
QStringList TaskLines(const QString& source, const QString& destination) {
    // The order counts, because callers compare whole lists. The time line differs from run to
    // run, so a placeholder stands here and WithTimesMasked puts the same one into the real log.
    // Paths go in exactly as the task was given them.
    return {kSeparator,
            QStringLiteral("Start a new converting task."),
            QStringLiteral("Source:  %1.").arg(source),
            QStringLiteral("Destination: %1.").arg(destination),
            QStringLiteral("<time>"),
            QStringLiteral("Converting status: OK.")};
}

// Takes the list by value, so the observer's lines stay as logged and only the copy is masked.
QStringList WithTimesMasked(QStringList lines) {
    // Anchored at both ends and strict about two decimals: "Time elapsed 0.05 secs, speed 9.80x."
    // is masked, while "0.5 secs" is left as it is and makes the comparison fail. So the format is
    // still tested although the numbers are not.
    static const QRegularExpression time(
        QStringLiteral("^Time elapsed \\d+\\.\\d\\d secs, speed \\d+\\.\\d\\dx\\.$"));
    static const QRegularExpression total(
        QStringLiteral("^Total time elapsed \\d+\\.\\d\\d secs, overall speed \\d+\\.\\d\\dx\\.$"));
    for (QString& line : lines) {
        if (time.match(line).hasMatch())
            line = QStringLiteral("<time>");
        else if (total.match(line).hasMatch())
            line = QStringLiteral("<total>");
    }
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test, and all of them share one temporary folder. Each test
// therefore uses source names and output folders of its own; a reused name would make the runner
// pick a numbered one and upset the exact comparisons. Most tests build a batch with a
// HeadlessObserver, run it to its end, then check the observer's lines, the control's counters and
// the files on disk.
class TestBatchRunner : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The default of 22050 frames at 44100 Hz is half a second of stereo, which makes 44100
    // interleaved samples.
    QString makeSource(const QString& name, int64_t frames = 22050) {
        const QString source = path(name);
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // QString; qFatal ends the whole run instead.
        if (!WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames))
            qFatal("cannot write fixture");
        return source;
    }

private slots:
    void oneTaskLogsAndCompletes() {
        const QString source = makeSource(QStringLiteral("one.wav"));
        const QString destination = path(QStringLiteral("out1/one.wav"));
        auto observer = std::make_shared<HeadlessObserver>();
        // Nothing here creates the out1 folder, so reading the output back below also proves that
        // the runner made it.
        auto batch = MakeBatch({MakeWavTask(source, destination, WavSettings())}, WavSettings(), observer);
        RunBatchToEnd(batch);

        QCOMPARE(WithTimesMasked(observer->texts()), TaskLines(source, destination));
        QVERIFY(observer->done());
        QCOMPARE(observer->titles(), QStringList{QStringLiteral("Converting 1/1")});
        QCOMPARE(observer->sourceText(), source);
        QCOMPARE(observer->destinationText(), destination);
        WavContent out;
        QVERIFY(ReadWav(destination, out));
        // 22050 frames times 2 channels: the vector counts single samples, not frames.
        QCOMPARE(out.samples.size(), size_t(44100));
        // 22050 / 44100 is 0.5 seconds; the slightly lower bound leaves room for float rounding.
        QVERIFY(batch->control->secondsDoneTotal.load() > 0.49f);
    }

    void threeTasksEndWithTotals() {
        std::vector<CConversionTask> tasks;
        QStringList expected;
        for (int i = 1; i <= 3; ++i) {
            const QString source = makeSource(QStringLiteral("three%1.wav").arg(i));
            const QString destination = path(QStringLiteral("out3/three%1.wav").arg(i));
            tasks.push_back(MakeWavTask(source, destination, WavSettings()));
            expected += TaskLines(source, destination);
        }
        // The totals come with a separator of their own. The one-task test expects neither, so
        // they belong to batches of several tasks.
        expected += {kSeparator, QStringLiteral("<total>")};
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch(tasks, WavSettings(), observer);
        RunBatchToEnd(batch);

        QCOMPARE(WithTimesMasked(observer->texts()), expected);
        QVERIFY(observer->done());
        QCOMPARE(observer->titles(),
                 (QStringList{QStringLiteral("Converting 1/3"), QStringLiteral("Converting 2/3"),
                              QStringLiteral("Converting 3/3")}));
        // Each task's lines come under its own number, never the one before.
        int task = 0; // a separator opens each task's block, and the totals
        for (const HeadlessObserver::Line& line : observer->lines()) {
            task += line.text == kSeparator ? 1 : 0;
            // Four separators are logged for three tasks. The fourth raises the count to 4, which
            // leaves the totals unchecked, as they belong to no task. A first line that was no
            // separator would be compared with "Converting 0/3" and fail.
            if (task <= 3)
                QCOMPARE(line.title, QStringLiteral("Converting %1/3").arg(task));
        }
        // The counter runs over the whole batch and counts both channels: 3 * 22050 * 2 = 132300.
        QCOMPARE(batch->control->samplesDoneTotal.load(), 3ull * 44100);
        const auto progress = observer->progress();
        QCOMPARE(progress.back().batch, 100.0f);
        QVERIFY(std::all_of(progress.begin(), progress.end(),
                            [](auto p) { return p.file <= 100 && p.batch <= 100; }));
    }

    void existingOutputsGetTheNextFreeName() {
        const QString source = makeSource(QStringLiteral("song.wav"));
        QDir().mkpath(path(QStringLiteral("taken")));
        // Both the wanted name and the first numbered one are taken, so the search has to go past
        // (2) and arrive at (3).
        for (const QString& name : {QStringLiteral("taken/song.wav"), QStringLiteral("taken/song (2).wav")}) {
            QFile f(path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        auto observer = std::make_shared<HeadlessObserver>();
        RunBatchToEnd(MakeBatch({MakeWavTask(source, path(QStringLiteral("taken/song.wav")), WavSettings())},
                                WavSettings(), observer));

        const QString chosen = path(QStringLiteral("taken/song (3).wav"));
        // The log and the observer must show the name really written, not the one the task asked
        // for.
        QVERIFY(observer->texts().contains(QStringLiteral("Destination: %1.").arg(chosen)));
        QCOMPARE(observer->destinationText(), chosen);
        QVERIFY(QFileInfo(chosen).size() > 44);
        for (const QString& name : {QStringLiteral("taken/song.wav"), QStringLiteral("taken/song (2).wav")}) {
            QFile f(path(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("keep me"));
        }
    }

    void folderThatCannotBeCreatedStopsTheBatch() {
        const QString source = makeSource(QStringLiteral("nofolder.wav"));
        // A plain file where a parent folder is needed makes creating blocker/sub impossible,
        // whatever rights the test runs with.
        QFile blocker(path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        const QString folder = path(QStringLiteral("blocker/sub"));
        auto observer = std::make_shared<HeadlessObserver>();
        // The second task could convert on its own, so its missing output at the end shows that
        // the batch stopped and did not just skip the first.
        auto batch = MakeBatch({MakeWavTask(source, folder + QStringLiteral("/x.wav"), WavSettings()),
                                MakeWavTask(source, path(QStringLiteral("fine/x.wav")), WavSettings())},
                               WavSettings(), observer);
        RunBatchToEnd(batch);

        QCOMPARE(
            observer->texts(),
            (QStringList{kSeparator, QStringLiteral("Fail to create folder %1 !").arg(folder),
                         QStringLiteral("The batch stopped at a failed file: 0 of 2 files converted.")}));
        // The folder line and the closing line count as errors; the separator is the third text
        // and is not one.
        QCOMPARE(observer->errors().size(), 2);
        QVERIFY(!observer->done());
        QVERIFY(!batch->control->isRunning());
        QVERIFY(!QFile::exists(path(QStringLiteral("fine/x.wav"))));
    }

    // The second of four tasks fails: by default the batch ends there, with a line saying how far it
    // got; a batch that keeps going converts the others and ends on the list of failures.
    void failingSecondTaskStopsTheRest_data() {
        QTest::addColumn<bool>("keepGoing");
        QTest::newRow("stop the batch") << false;
        QTest::newRow("go on with the next file") << true;
    }
    void failingSecondTaskStopsTheRest() {
        QFETCH(bool, keepGoing);
        // Both rows write to out4. Without this, files left by the first row would push the second
        // row's outputs to numbered names, and the checks for existing files could pass on old
        // ones.
        QDir(path(QStringLiteral("out4"))).removeRecursively();
        std::vector<CConversionTask> tasks;
        for (int i = 1; i <= 4; ++i) {
            const QString source = i == 2 ? path(QStringLiteral("vanished.wav"))
                                          : makeSource(QStringLiteral("four%1.wav").arg(i));
            CConversionTask task =
                MakeWavTask(source, path(QStringLiteral("out4/four%1.wav").arg(i)), WavSettings());
            // There is no file to read the format from, so rate and channels are filled in by hand
            // before DeriveTaskOutput works on the task.
            if (i == 2) { // listed once, gone since
                task.sourceSampleRate = 44100;
                task.sourceChannels = 2;
                DeriveTaskOutput(task, WavSettings(), 44100);
            }
            tasks.push_back(task);
        }
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch(tasks, WavSettings(), observer);
        batch->keepGoing = keepGoing;
        RunBatchToEnd(batch);

        const QStringList lines = observer->texts();
        const QStringList failure = {QStringLiteral("File Error: No such file or directory"),
                                     QStringLiteral("Converting status: ERROR.")};
        if (keepGoing) {
            const QStringList listed = {
                QStringLiteral("1 of 4 files failed."),
                QStringLiteral("Failed: %1").arg(path(QStringLiteral("vanished.wav")))};
            QCOMPARE(observer->errors(), failure + listed);
            QCOMPARE(lines.count(QStringLiteral("Converting status: OK.")), 3);
            // A batch that keeps going counts as done even though one of its files failed.
            QVERIFY(observer->done());
            QCOMPARE(batch->failedTasks.load(), 1);
            for (int i : {1, 3, 4})
                QVERIFY(QFile::exists(path(QStringLiteral("out4/four%1.wav").arg(i))));
            return;
        }
        QCOMPARE(lines.last(), QStringLiteral("The batch stopped at a failed file: 1 of 4 files converted."));
        // The closing line is itself reported as an error, after the two lines of the failed task.
        QCOMPARE(observer->errors(), failure + QStringList{lines.last()});
        // Tasks one and two were started, and the third never was.
        QCOMPARE(lines.count(QStringLiteral("Start a new converting task.")), 2);
        QCOMPARE(observer->titles().size(), 2);
        QCOMPARE(batch->currentTaskIndex.load(), 1); // the task that failed
        QVERIFY(!observer->done());
        QVERIFY(QFile::exists(path(QStringLiteral("out4/four1.wav"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("out4/four3.wav"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("out4/four4.wav"))));
    }

    void cancelEndsWithErrorStatus() {
        const QString source = makeSource(QStringLiteral("long.wav"), 44100 * 20);
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch({MakeWavTask(source, path(QStringLiteral("cancel/long.wav")), WavSettings()),
                                MakeWavTask(source, path(QStringLiteral("cancel/long2.wav")), WavSettings())},
                               WavSettings(), observer);
        // Set before the start, so the 20 second source cannot be converted before the cancel
        // arrives. It is never cleared: the stop has to free a held task as well.
        batch->control->paused = true; // hold the first task so that Cancel lands inside it
        StartBatch(batch);
        QTRY_VERIFY_WITH_TIMEOUT(observer->texts().contains(QStringLiteral("Start a new converting task.")),
                                 5000);
        batch->control->cancelled = true;
        batch->control->stop();
        // Taking the thread out of the batch lets the test wait for it with a limit, so a worker
        // that hangs fails the test and does not block it.
        auto worker = batch->workerThread.take();
        QVERIFY(worker->waitFor(std::chrono::seconds(5)));

        // The partial output stays, and is named.
        QCOMPARE(
            observer->texts().mid(observer->texts().size() - 2),
            (QStringList{
                QStringLiteral("Converting status: ERROR."),
                QStringLiteral("Incomplete output left: %1").arg(path(QStringLiteral("cancel/long.wav")))}));
        // The second task must not start once the batch is cancelled.
        QCOMPARE(observer->texts().count(QStringLiteral("Start a new converting task.")), 1);
        QVERIFY(!observer->done());
        QVERIFY(QFile::exists(path(QStringLiteral("cancel/long.wav")))); // the partial output stays
    }

    void batchWithoutAWorkerThreadFailsWithItsLine() {
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch({MakeWavTask(makeSource(QStringLiteral("nothread.wav")),
                                            path(QStringLiteral("nothread/out.wav")), WavSettings())},
                               WavSettings(), observer);
        // Has to come before StartBatch, whose attempt to start the worker is the one to be
        // refused.
        StageThread::refuseStartForTesting(0);
        QVERIFY(!StartBatch(batch));
        QVERIFY(!batch->control->isRunning());
        // A failed start leaves the batch neither running nor holding a thread that someone would
        // have to wait for.
        QVERIFY(!batch->workerThread.get());
        QCOMPARE(observer->errors(),
                 QStringList{QStringLiteral(
                     "Could not start a conversion thread: Resource temporarily unavailable")});
        QVERIFY(!QFile::exists(path(QStringLiteral("nothread/out.wav"))));
    }

    void releasedSampleBuffersEndTheBatchWithOneLine() {
        const QString source = makeSource(QStringLiteral("nobuffers.wav"));
        SampleBufferOwner owner;
        owner.release();
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch({MakeWavTask(source, path(QStringLiteral("nobuffers/x.wav")), WavSettings())},
                               WavSettings(), observer);
        // Replaces the buffers the batch was made with, and must happen before the run. The owner
        // has already released these, so the batch has none to work with.
        batch->control->buffers = owner.buffers();
        RunBatchToEnd(batch);
        QCOMPARE(observer->errors(), QStringList{tasklog::kNoSampleBuffers});
        QVERIFY(!observer->done());
        QVERIFY(!QFile::exists(path(QStringLiteral("nobuffers/x.wav"))));
    }

    void emptyBatchCompletesAtOnce() {
        auto observer = std::make_shared<HeadlessObserver>();
        // No tasks means no separator and no totals either, yet the batch still reports that it is
        // done.
        RunBatchToEnd(MakeBatch({}, WavSettings(), observer));
        QVERIFY(observer->done());
        QVERIFY(observer->texts().isEmpty());
    }

    void sourceIsNeverModified() {
        const QString source = makeSource(QStringLiteral("untouched.wav"));
        QFile before(source);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray original = before.readAll();
        // Closed so that the conversion runs without this handle on the source, and because a
        // QFile that is still open cannot be opened again below.
        before.close();
        const QDateTime modified = QFileInfo(source).lastModified();

        // Destination equals the source: the runner must write beside it, not over it.
        auto observer = std::make_shared<HeadlessObserver>();
        RunBatchToEnd(MakeBatch({MakeWavTask(source, source, WavSettings())}, WavSettings(), observer));
        QVERIFY(observer->done());
        QVERIFY(before.open(QIODevice::ReadOnly));
        QCOMPARE(before.readAll(), original);
        // A rewrite with the same bytes would pass the content check; the modification time
        // catches it. A new QFileInfo is built here, so the time is read afresh.
        QCOMPARE(QFileInfo(source).lastModified(), modified);
        QVERIFY(QFile::exists(path(QStringLiteral("untouched (2).wav"))));
    }
};

// Supplies a main with a QCoreApplication and no GUI, so the test needs no display. The moc output
// has to be included after it because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBatchRunner)
#include "tst_batch_runner.moc"
