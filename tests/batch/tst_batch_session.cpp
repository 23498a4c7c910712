// A batch session driven as the window and the terminal drive it: how a batch ends (completed, failed,
// cancelled) for one and several jobs, what a cancel leaves behind, and a pause that holds the encoders.
#include "batch/batch_session.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

using namespace fixture;

Q_DECLARE_METATYPE(BatchSession::State)

class TestBatchSession : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    SampleBufferOwner m_buffers;
    QString m_short;
    QString m_long;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A session as the front ends make one: from a request and the batch's settings.
    std::shared_ptr<BatchSession> session(const std::vector<CConversionTask>& tasks, int jobs,
                                          const std::shared_ptr<HeadlessObserver>& observer,
                                          const OutputSettings& settings = WavSettings()) {
        ConversionRequest request;
        request.tasks = tasks;
        for (const CConversionTask& task : tasks)
            request.samplesTotal += task.totalOutputSamples;
        return std::make_shared<BatchSession>(std::move(request),
                                              BatchSetup{settings, m_buffers.buffers(), jobs, observer});
    }

    // `count` tasks of `source` into a folder of this test row, named a.wav, b.wav, ...
    std::vector<CConversionTask> tasks(const QString& source, int count, QString& folder,
                                       const OutputSettings& settings = WavSettings()) const {
        folder = RowPath(m_dir.path(), QString());
        std::vector<CConversionTask> result;
        for (int i = 0; i < count; ++i) {
            const QString name =
                QString(QChar(u'a' + i)) + u'.' + AudioFormat::OutputExtension(settings.outputFormat);
            result.push_back(MakeWavTask(source, folder + u'/' + name, settings));
        }
        return result;
    }

private slots:
    void initTestCase() {
        m_short = path(QStringLiteral("short.wav"));
        m_long = path(QStringLiteral("long.wav"));
        QVERIFY(WriteToneWav(m_short, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025));
        QVERIFY(WriteToneWav(m_long, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 30));
    }

    void endStates_data() {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("missingTask"); // the task whose source is gone, or -1
        QTest::addColumn<BatchSession::State>("state");
        for (int jobs : {1, 2}) {
            QTest::addRow("%d job(s), every task converts", jobs)
                << jobs << -1 << BatchSession::State::Completed;
            QTest::addRow("%d job(s), the second task fails", jobs)
                << jobs << 1 << BatchSession::State::Failed;
        }
    }
    void endStates() {
        QFETCH(int, jobs);
        QFETCH(int, missingTask);
        QFETCH(BatchSession::State, state);

        QString folder;
        std::vector<CConversionTask> list = tasks(m_short, 3, folder);
        if (missingTask >= 0)
            list[size_t(missingTask)].sourcePath = path(QStringLiteral("gone.wav"));
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = session(list, jobs, observer);
        QCOMPARE(batch->state(), BatchSession::State::Ready);
        QVERIFY(batch->start());
        QVERIFY(batch->wait(std::chrono::seconds(60)));

        QCOMPARE(batch->state(), state);
        QCOMPARE(observer->done(), state == BatchSession::State::Completed);
        QCOMPARE(batch->isRunning(), state == BatchSession::State::Completed);
        // The tasks before a failure are converted, the ones after it never written.
        QVERIFY(QFile::exists(folder + QStringLiteral("/a.wav")));
        // With two jobs the third task runs beside the failing one, and on a busy machine it can end
        // before the failure is seen: then it is a whole conversion and stays. Never a partial one.
        const QString third = folder + QStringLiteral("/c.wav");
        if (state == BatchSession::State::Completed || jobs == 1) {
            QCOMPARE(QFile::exists(third), state == BatchSession::State::Completed);
        } else if (QFile::exists(third)) {
            WavContent out;
            QVERIFY(ReadWav(third, out));
            QCOMPARE(out.samples.size(), size_t(11025 * 2));
        }
        if (state == BatchSession::State::Completed) {
            for (const CConversionTask& task : list) {
                WavContent out;
                QVERIFY(ReadWav(task.destinationPath, out));
                QCOMPARE(out.samples.size(), size_t(11025 * 2));
            }
            // The owner takes in the end: reports still on their way are late.
            batch->endRun();
            QVERIFY(!batch->isRunning());
            QCOMPARE(batch->state(), BatchSession::State::Completed);
        } else {
            // With two jobs the third task may have started before the failure was seen: it is then
            // cancelled with a line of its own.
            QCOMPARE(observer->errors().count(QStringLiteral("Converting status: ERROR.")), 1);
            // The log ends with the failed task's block, or with the third's when it ended whole.
            QCOMPARE(batch->batch()->currentTaskIndex.load(), QFile::exists(third) ? 2 : missingTask);
        }
    }

    void cancelStopsEveryTaskAndRemovesIncompleteOutputs_data() {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<QStringList>("removed"); // the cancelled tasks' outputs that were removed
        QTest::newRow("one job") << 1 << QStringList{};
        QTest::newRow("two jobs") << 2 << QStringList{QStringLiteral("b.wav")};
        QTest::newRow("three jobs") << 3 << QStringList{QStringLiteral("b.wav"), QStringLiteral("c.wav")};
    }
    // The current task ends as a cancelled task does and keeps its partial output; every other task that
    // was running has its incomplete output removed; no task starts after the cancel.
    void cancelStopsEveryTaskAndRemovesIncompleteOutputs() {
        QFETCH(int, jobs);
        QFETCH(QStringList, removed);
        QString folder;
        const std::vector<CConversionTask> list = tasks(m_long, 4, folder);
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = session(list, jobs, observer);
        batch->setPaused(true); // every running task holds until the cancel
        QVERIFY(batch->start());
        const QString lastRunning = folder + u'/' + QChar(u'a' + jobs - 1) + QStringLiteral(".wav");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lastRunning), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            observer->texts().contains(QStringLiteral("Source:  %1.").arg(QDir::toNativeSeparators(m_long))),
            10000);
        QTest::qWait(200);

        batch->cancel();
        QCOMPARE(batch->state(), BatchSession::State::Cancelled);
        QVERIFY(!batch->isRunning());
        // Driven as a timer drives it: each step returns at once.
        QElapsedTimer clock;
        clock.start();
        while (!batch->pollStages())
            QTest::qWait(10);
        QVERIFY2(clock.elapsed() < 3 * kCancelWaitLimit.count() + 500,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(batch->wait(std::chrono::seconds(30)));
        QCOMPARE(batch->state(), BatchSession::State::Cancelled);
        QVERIFY(!observer->done());
        QTRY_COMPARE_WITH_TIMEOUT(StageThread::unfinishedCount(), 0, 5000);

        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("a.wav")});
        const QStringList lines = observer->texts();
        QCOMPARE(lines.count(QStringLiteral("Converting status: ERROR.")), 1);
        for (const QString& name : removed) {
            QVERIFY2(lines.contains(QStringLiteral("Cancelled: %1. Its incomplete output %2 was removed.")
                                        .arg(QDir::toNativeSeparators(m_long),
                                             QDir::toNativeSeparators(folder + u'/' + name))),
                     qPrintable(lines.join(u'\n')));
        }
        QCOMPARE(lines.count(QStringLiteral("Start a new converting task.")), 1);
    }

    void pauseHoldsProgress_data() {
        QTest::addColumn<int>("jobs");
        QTest::newRow("one job") << 1;
        QTest::newRow("two jobs") << 2;
    }
    void pauseHoldsProgress() {
        QFETCH(int, jobs);
        // Ogg Vorbis encodes slowly enough to be caught in the middle.
        OutputSettings settings;
        settings.outputFormat = AudioFormat::Ogg;
        QString folder;
        const std::vector<CConversionTask> list = tasks(m_long, 2, folder, settings);
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = session(list, jobs, observer, settings);
        const ConversionControl& control = *batch->batch()->control;
        QVERIFY(batch->start());
        QTRY_VERIFY_WITH_TIMEOUT(control.samplesDoneTotal.load() > 0, 10000);

        QVERIFY(!batch->setPaused(true));
        QVERIFY(batch->isPaused());
        // Whatever chunk an encoder had in hand is written; after that nothing moves.
        QTest::qWait(300);
        const uint64_t heldAt = control.samplesDoneTotal.load();
        QTest::qWait(500);
        QCOMPARE(control.samplesDoneTotal.load(), heldAt);
        QVERIFY(heldAt < control.samplesTotal.load());
        QCOMPARE(batch->state(), BatchSession::State::Running);

        QVERIFY(batch->setPaused(false));
        QVERIFY(batch->wait(std::chrono::seconds(60)));
        QCOMPARE(batch->state(), BatchSession::State::Completed);
        QCOMPARE(control.samplesDoneTotal.load(), control.samplesTotal.load());
    }
};

QTEST_GUILESS_MAIN(TestBatchSession)
#include "tst_batch_session.moc"
