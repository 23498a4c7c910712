// A stage that hangs: the batch abandons it after the wait limit and ends with its error line, and
// the next batch converts correctly with instances and buffers of its own. A component whose open
// hangs holds up no other task of its batch, and the batch's cancel still ends it in time.
#include "batch/batch_runner.h"
#include "batch/batch_session.h"
#include "engine/formats/wma/wma_components.h"
#include "engine/program_folder.h"
#include "platform/component_registry/component_registry.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

using namespace fixture;

class TestAbandonedStage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_config; // the component registry of this test, never the user's
    QLibrary m_component{QStringLiteral(STALLING_COMPONENT)};
    std::unique_ptr<WmaComponents> m_wma;

    void (*m_stallNextWrite)() = nullptr;
    bool (*m_writeIsStalled)() = nullptr;
    void (*m_letStalledWriteGo)() = nullptr;
    int (*m_instancesCreated)() = nullptr;
    void (*m_stallOpenOf)(const char*) = nullptr;
    bool (*m_openIsStalled)() = nullptr;
    void (*m_letStalledOpenGo)() = nullptr;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    template <typename Function> void resolve(Function& function, const char* name) {
        function = reinterpret_cast<Function>(m_component.resolve(name));
        QVERIFY2(function, name);
    }

    // The WMA file decoded to WAV through the pipeline.
    WavContent decode(const QString& wma) {
        const OutputSettings toWav = WavSettings();
        const CConversionTask task = MakeWmaTask(m_wma->reader(), wma, wma + QStringLiteral(".wav"), toWav);
        WavContent content;
        if (RunTask(task, toWav).running)
            ReadWav(task.destinationPath, content);
        return content;
    }

private slots:
    void initTestCase() {
        // Registered (and so loaded once and let go) before the test holds the library itself.
        QString error;
        m_wma = StartWmaComponents(m_config.path(), QStringLiteral(STALLING_COMPONENT), error);
        QVERIFY2(m_wma, qPrintable(error));
        QVERIFY2(m_component.load(), qPrintable(m_component.errorString()));
        resolve(m_stallNextWrite, "StallNextWrite");
        resolve(m_writeIsStalled, "WriteIsStalled");
        resolve(m_letStalledWriteGo, "LetStalledWriteGo");
        resolve(m_instancesCreated, "InstancesCreated");
        resolve(m_stallOpenOf, "StallOpenOf");
        resolve(m_openIsStalled, "OpenIsStalled");
        resolve(m_letStalledOpenGo, "LetStalledOpenGo");
        QCOMPARE(m_instancesCreated(), 2);
    }

    void hungStageIsAbandonedAndNothingIsSharedWithIt() {
        const QString source = path(QStringLiteral("tone.wav"));
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 3, 1000, 0.5));
        const OutputSettings settings = WmaSettings();

        // The encoder of the first batch stalls inside the component with the owner's writing instance.
        m_stallNextWrite();
        auto firstObserver = std::make_shared<HeadlessObserver>();
        auto first = MakeBatch({MakeWavTask(source, path(QStringLiteral("first.wma")), settings)}, settings,
                               firstObserver);
        first->stageWaitLimit = std::chrono::milliseconds(200);
        RunBatchToEnd(first);
        QVERIFY(m_writeIsStalled()); // abandoned, not ended
        // The stage may still write its output: the file stays, named.
        QCOMPARE(firstObserver->errors(),
                 (QStringList{QStringLiteral("A conversion thread did not stop in time and was abandoned."),
                              QStringLiteral("Converting status: ERROR."),
                              QStringLiteral("Incomplete output left: %1")
                                  .arg(QDir::toNativeSeparators(path(QStringLiteral("first.wma"))))}));
        QVERIFY(!firstObserver->done());

        // The next batch runs while the abandoned stage still holds its instance and buffers.
        auto secondObserver = std::make_shared<HeadlessObserver>();
        auto second = MakeBatch({MakeWavTask(source, path(QStringLiteral("second.wma")), settings)}, settings,
                                secondObserver);
        QVERIFY(second->control->buffers != first->control->buffers);
        RunBatchToEnd(second);
        QVERIFY2(secondObserver->done(), qPrintable(secondObserver->errors().join(u'\n')));
        QCOMPARE(m_instancesCreated(), 3); // a fresh writing instance, not the stalled one

        const WavContent out = decode(path(QStringLiteral("second.wma")));
        QVERIFY(out.channels > 0 && out.sampleRate > 0);
        const double seconds = double(out.samples.size() / size_t(out.channels)) / out.sampleRate;
        QVERIFY2(std::abs(seconds - 3.0) < 0.25, qPrintable(QString::number(seconds)));
        QVERIFY(std::abs(analysis::ToneFrequency(out.samples, out.channels, 0, out.sampleRate) - 1000) < 3);

        // Let go, the abandoned stage ends on its own and the owner's instance is free again.
        m_letStalledWriteGo();
        first.reset();
        QTRY_VERIFY_WITH_TIMEOUT(firstObserver.use_count() == 1, 30000);
        QCOMPARE(WmaComponents::leaseWriter().instance(), m_wma->writer());
    }

    // The first task's component hangs in its open, while the name it was given is being handed over
    // to it. The other tasks still get names, the one that wants the same name too the next free one,
    // and convert on the other lane; the cancel then ends the batch within the owner's wait, and the
    // hung task's name is still free for its own component once that goes on.
    void hungOpenHoldsUpNoOtherTask() {
        const QString source = path(QStringLiteral("second.wav"));
        const int64_t frames = 44100;
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames, 1000, 0.5));
        const QString folder = path(QStringLiteral("open"));
        const OutputSettings settings = WmaSettings();
        auto observer = std::make_shared<HeadlessObserver>();
        std::vector<CConversionTask> tasks;
        for (const char* name : {"a", "b", "a", "d"})
            tasks.push_back(
                MakeWavTask(source, folder + u'/' + QLatin1String(name) + QStringLiteral(".wma"), settings));
        BatchSession session(MakeBatch(tasks, settings, observer));
        session.batch()->jobs = 2;
        const ConversionControl& control = *session.batch()->control;

        m_stallOpenOf("/open/a.wma");
        // The stall is let go however the test ends, so no thread waits for it for ever.
        const auto letGo = qScopeGuard([this] { m_letStalledOpenGo(); });
        // The second task holds until the first one's open hangs, so the names after it are decided
        // while the first name is being handed over.
        session.setPaused(true);
        QVERIFY(session.start());
        QTRY_VERIFY_WITH_TIMEOUT(m_openIsStalled(), 10000);
        session.setPaused(false);
        // Every sample of the other three encoded, and only the batch's worker, the hung task's job
        // thread and its encoder left running.
        QTRY_VERIFY_WITH_TIMEOUT(control.samplesDoneTotal.load() == 3 * tasks[1].totalOutputSamples &&
                                     StageThread::unfinishedCount() == 3,
                                 30000);
        QVERIFY(m_openIsStalled());

        QElapsedTimer clock;
        clock.start();
        session.cancel();
        while (!session.pollStages())
            QTest::qWait(10);
        QVERIFY2(clock.elapsed() < 3 * kCancelWaitLimit.count() + 500,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(session.wait(std::chrono::milliseconds(0))); // the worker ended within the wait
        QCOMPARE(session.state(), BatchSession::State::Cancelled);

        // The three tasks are logged as converted, each under its own name.
        const QStringList lines = observer->texts();
        QCOMPARE(lines.count(QStringLiteral("Converting status: OK.")), 3);
        for (const QString& name :
             {QStringLiteral("b.wma"), QStringLiteral("a (2).wma"), QStringLiteral("d.wma")})
            QVERIFY2(
                lines.contains(
                    QStringLiteral("Destination: %1.").arg(QDir::toNativeSeparators(folder + u'/' + name))),
                qPrintable(lines.join(u'\n')));
        QCOMPARE(
            QDir(folder).entryList(QDir::Files),
            (QStringList{QStringLiteral("a (2).wma"), QStringLiteral("b.wma"), QStringLiteral("d.wma")}));
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            const WavContent out = decode(folder + u'/' + name);
            QVERIFY2(out.channels == 2 && out.sampleRate == 44100, qPrintable(name));
            const double seconds = double(out.samples.size() / 2) / out.sampleRate;
            QVERIFY2(std::abs(seconds - 1.0) < 0.25, qPrintable(name + u' ' + QString::number(seconds)));
        }

        // Let go, the hung open creates the first task's file under the name kept for it.
        m_letStalledOpenGo();
        QTRY_COMPARE_WITH_TIMEOUT(StageThread::unfinishedCount(), 0, 30000);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/a.wma")));
    }
};

QTEST_GUILESS_MAIN(TestAbandonedStage)
#include "tst_abandoned_stage.moc"
