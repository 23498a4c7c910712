// A batch that encodes its last files in chunks: when the runner gives a task the idle jobs, that the
// chunked output of a batch is the single-stream one, that chunk threads run only when the option is on,
// and that a cancel in the middle of a chunked task ends it as any cancelled task ends.
#include "batch/batch_runner.h"
#include "batch/parallel_runner.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sndfile.h>
#include <thread>

using namespace fixture;

namespace {

OutputSettings FlacSettings() {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Flac;
    settings.flacCompression = 8;
    return settings;
}

double Busy(int64_t frame, int channel) {
    const uint64_t x = uint64_t(frame) * 2654435761u + uint64_t(channel) * 40503u;
    const double noise = double((x ^ (x >> 13)) % 65536) / 65536.0 - 0.5;
    return 0.5 * std::sin(double(frame) * 0.013 * (channel + 1)) + 0.3 * noise;
}

int ThreadsOfThisProcess() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Masked(const QStringList& lines, const QString& folder) {
    static const QRegularExpression time(
        QStringLiteral("\\d+\\.\\d\\d secs, (overall )?speed \\d+\\.\\d\\dx"));
    QStringList masked;
    for (QString line : lines)
        masked.append(line.replace(time, QStringLiteral("<time>"))
                          .replace(QDir::toNativeSeparators(folder), QStringLiteral("<out>")));
    return masked;
}

} // namespace

class TestChunkedBatch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_long;

    struct Outcome {
        std::shared_ptr<ConversionBatch> batch;
        std::shared_ptr<HeadlessObserver> observer;
        int mostThreads = 0;
    };

    // Runs the batch to its end, counting the threads of the process as it goes.
    Outcome run(const QStringList& sources, const QString& folder, int jobs, bool chunked,
                uint64_t cancelAfterSamples = 0) {
        const OutputSettings settings = FlacSettings();
        std::vector<CConversionTask> tasks;
        for (const QString& source : sources)
            tasks.push_back(MakeTask(
                source, folder + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".flac"),
                settings));
        Outcome outcome{nullptr, std::make_shared<HeadlessObserver>()};
        outcome.batch = MakeBatch(tasks, settings, outcome.observer);
        outcome.batch->jobs = jobs;
        outcome.batch->chunked = chunked;
        // Each output decoded in full once written must give back the samples the encoder hashed.
        outcome.batch->verifyOutputs = true;
        if (!StartBatch(outcome.batch))
            return outcome;
        std::shared_ptr<StageThread> worker = outcome.batch->workerThread.take();
        while (!worker->hasEnded()) {
            outcome.mostThreads = std::max(outcome.mostThreads, ThreadsOfThisProcess());
            if (cancelAfterSamples > 0 &&
                outcome.batch->control->samplesDoneTotal.load() >= cancelAfterSamples) {
                outcome.batch->control->cancelled = true;
                outcome.batch->control->stop();
                cancelAfterSamples = 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker->waitFor(std::chrono::seconds(30));
        return outcome;
    }

private slots:
    void initTestCase() {
        m_long = m_dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(WriteWav(m_long, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 90, Busy));
    }

    // Only with fewer files left than jobs, and only with the option on, does a task get the jobs.
    void chunkThreadsFollowTheFilesLeft_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("filesLeft");
        QTest::addColumn<uint>("threads");
        QTest::newRow("a single file on two jobs") << true << 2 << 1 << 2u;
        QTest::newRow("a single file on eight jobs") << true << 8 << 1 << 8u;
        QTest::newRow("the last two of a batch on four jobs") << true << 4 << 2 << 4u;
        QTest::newRow("as many files as jobs") << true << 4 << 4 << 0u;
        QTest::newRow("more files than jobs") << true << 2 << 7 << 0u;
        QTest::newRow("one job") << true << 1 << 1 << 0u;
        QTest::newRow("the option off") << false << 4 << 1 << 0u;
    }
    void chunkThreadsFollowTheFilesLeft() {
        QFETCH(bool, chunked);
        QFETCH(int, jobs);
        QFETCH(int, filesLeft);
        QFETCH(uint, threads);
        QCOMPARE(ChunkThreadsFor(chunked, jobs, filesLeft), uint32_t(threads));
    }

    // One long file on three jobs: chunk threads run with the option on, none with it off, and the two
    // outputs are the same bytes (a chunked FLAC is the single encoder's stream).
    void aSingleFileUsesEveryJob() {
        const int before = ThreadsOfThisProcess();
        const QString onFolder = m_dir.filePath(QStringLiteral("on"));
        const QString offFolder = m_dir.filePath(QStringLiteral("off"));
        const Outcome on = run({m_long}, onFolder, 3, true);
        const Outcome off = run({m_long}, offFolder, 3, false);
        QVERIFY2(on.batch->completed && off.batch->completed, qPrintable(on.observer->texts().join(u'\n')));
        // The worker, the task's job thread, its encoder, and three chunk workers beyond that.
        QVERIFY2(on.mostThreads >= off.mostThreads + 3,
                 qPrintable(QStringLiteral("%1 %2").arg(on.mostThreads).arg(off.mostThreads)));
        QCOMPARE(ThreadsOfThisProcess(), before);
        const QByteArray chunked = Content(onFolder + QStringLiteral("/long.flac"));
        QVERIFY(!chunked.isEmpty());
        QVERIFY(chunked == Content(offFolder + QStringLiteral("/long.flac")));
        QVERIFY(
            RunTool(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-w"), QStringLiteral("-s"),
                                             onFolder + QStringLiteral("/long.flac")}));
        QCOMPARE(Masked(on.observer->texts(), onFolder), Masked(off.observer->texts(), offFolder));
        QVERIFY(on.observer->texts().join(u'\n').contains(QStringLiteral("Output verified")));
    }

    // The tail of a batch: three files on two jobs, the last one chunked, the same outputs as without.
    void theLastFileOfABatch() {
        const QString shortOne = m_dir.filePath(QStringLiteral("short.wav"));
        const QString second = m_dir.filePath(QStringLiteral("second.wav"));
        QVERIFY(WriteWav(shortOne, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 3, Busy));
        QVERIFY(WriteWav(second, 48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000 * 7 + 5, Busy));
        const QStringList sources = {shortOne, second, m_long};
        const QString onFolder = m_dir.filePath(QStringLiteral("tail-on"));
        const QString offFolder = m_dir.filePath(QStringLiteral("tail-off"));
        const Outcome on = run(sources, onFolder, 2, true);
        const Outcome off = run(sources, offFolder, 2, false);
        QVERIFY(on.batch->completed && off.batch->completed);
        for (const QString& name :
             {QStringLiteral("short"), QStringLiteral("second"), QStringLiteral("long")}) {
            const QByteArray joined = Content(onFolder + u'/' + name + QStringLiteral(".flac"));
            QVERIFY(!joined.isEmpty());
            QVERIFY2(joined == Content(offFolder + u'/' + name + QStringLiteral(".flac")), qPrintable(name));
        }
        QCOMPARE(Masked(on.observer->texts(), onFolder), Masked(off.observer->texts(), offFolder));
    }

    // A cancel in the middle of a chunked task: every chunk thread ends, and the batch ends as it does
    // for a task encoded as one stream, with the same lines.
    void cancelInTheMiddle() {
        const int before = ThreadsOfThisProcess();
        QStringList logs[2];
        for (int chunked = 0; chunked < 2; ++chunked) {
            const QString folder = m_dir.filePath(QStringLiteral("cancel%1").arg(chunked));
            const Outcome outcome = run({m_long}, folder, 3, chunked == 1, 44100 * 2 * 20);
            QVERIFY(!outcome.batch->completed);
            QVERIFY(outcome.batch->control->cancelled);
            QCOMPARE(ThreadsOfThisProcess(), before);
            logs[chunked] = Masked(outcome.observer->texts(), folder);
            QVERIFY2(logs[chunked].contains(QStringLiteral("Converting status: ERROR.")),
                     qPrintable(logs[chunked].join(u'\n')));
        }
        QCOMPARE(logs[1], logs[0]);
    }
};

QTEST_GUILESS_MAIN(TestChunkedBatch)
#include "tst_chunked_batch.moc"
