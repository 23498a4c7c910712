// Several tasks at once: the same outputs and the same log as one after another, failure, cancel and
// pause rules, and names that never collide.
#include "batch/batch_runner.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/formats/wma/wma_components.h"
#include "engine/program_folder.h"
#include "platform/component_registry/component_registry.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

using namespace fixture;

namespace {

// Returns an empty string when the program isn't on the search path.
QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The samples a file decodes to, as ffmpeg decodes it: 16-bit, interleaved.
QByteArray Decoded(const QString& file) {
    // The raw file is left beside the decoded one, so a test that counts the files in a folder
    // must do so before calling this.
    const QString raw = file + QStringLiteral(".raw");
    // The -y option overwrites an earlier raw file without asking. When ffmpeg fails the result is
    // an empty array, which callers have to test for.
    if (!RunTool(Tool("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                  file, QStringLiteral("-f"), QStringLiteral("s16le"), raw}))
        return {};
    QFile decoded(raw);
    return decoded.open(QIODevice::ReadOnly) ? decoded.readAll() : QByteArray();
}

// The log with times, speeds and the batch's own output folder masked.
QStringList Masked(const QStringList& lines, const QString& folder) {
    // Matches both the line of a single task and the overall one: "1.50 secs, speed 30.25x" and
    // "1.50 secs, overall speed 30.25x" both become "<time>". Both numbers need exactly two
    // decimals, so a change to the log's number format would leave the times unmasked.
    static const QRegularExpression time(
        QStringLiteral("\\d+\\.\\d\\d secs, (overall )?speed \\d+\\.\\d\\dx"));
    QStringList masked;
    for (QString line : lines)
        masked.append(line.replace(time, QStringLiteral("<time>"))
                          .replace(QDir::toNativeSeparators(folder), QStringLiteral("<out>")));
    // The folder was masked in its native form, with the platform's separators, because that is
    // how the log shows paths.
    return masked;
}

} // namespace

class TestParallelBatch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the components that are started on it, so it is destroyed after them and its
    // folder outlives their use of it.
    QTemporaryDir m_config; // the component registry of this test, never the user's
    std::unique_ptr<WmaComponents> m_wma;
    Mpg123Library m_mpg123;
    QStringList m_sources; // one of each source format, with rate and channel changes and tags

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Creates missing parent folders, so a name may contain one, as "first/song.wav" does. The
    // length is turned into whole frames: 48000 Hz for 1.5 seconds gives 72000. A failure ends the
    // program through qFatal, since QVERIFY can't be used in a function that returns a value.
    QString makeWav(const QString& name, int rate, int channels, double seconds) {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).path());
        if (!WriteToneWav(file, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, int64_t(rate * seconds),
                          440, 0.4))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

    // Names the output after its source, with the extension of the chosen format. A WMA source
    // needs the reader of the started component, so such a task can be built only after
    // initTestCase has set m_wma.
    CConversionTask task(const QString& source, const QString& folder, const OutputSettings& settings) const {
        const QFileInfo info(source);
        const QString destination = folder + u'/' + info.completeBaseName() + u'.' +
                                    AudioFormat::OutputExtension(settings.outputFormat);
        if (info.suffix() == QStringLiteral("wma"))
            return MakeWmaTask(m_wma->reader(), source, destination, settings);
        return MakeTask(source, destination, settings);
    }

    // Keeps the observer together with its batch, so that a test can read the log after the worker
    // has ended.
    struct BatchRun {
        std::shared_ptr<ConversionBatch> batch;
        std::shared_ptr<HeadlessObserver> observer;
    };
    // The number of jobs is set here, before the batch starts; the batch is returned not yet
    // running, which lets a test pause it first.
    BatchRun makeBatch(const std::vector<CConversionTask>& tasks, const OutputSettings& settings, int jobs) {
        BatchRun result{nullptr, std::make_shared<HeadlessObserver>()};
        result.batch = MakeBatch(tasks, settings, result.observer);
        result.batch->jobs = jobs;
        return result;
    }

private slots:
    void initTestCase() {
        QString error;
        // The components have to be started before the WMA source is made further down, because
        // that file is written by a conversion of its own.
        m_wma = StartWmaComponents(m_config.path(), BuiltWmaComponent(), error);
        QVERIFY2(m_wma, qPrintable(error));

        const QString stereo = makeWav(QStringLiteral("stereo.wav"), 44100, 2, 2.0);
        const QString mono = makeWav(QStringLiteral("mono48.wav"), 48000, 1, 1.5);
        const QString mp3 = path(QStringLiteral("tagged.mp3"));
        QVERIFY(
            RunTool(Tool("lame"), {QStringLiteral("--quiet"), QStringLiteral("--tt"), QStringLiteral("Title"),
                                   QStringLiteral("--ta"), QStringLiteral("Artist"), stereo, mp3}));
        const QString ogg = path(QStringLiteral("tagged.ogg"));
        // The 48000 Hz mono tone is stored at 22050 Hz, which adds another source rate to the
        // list.
        QVERIFY(RunTool(Tool("oggenc"),
                        {QStringLiteral("-Q"), QStringLiteral("--resample"), QStringLiteral("22050"),
                         QStringLiteral("-a"), QStringLiteral("Artist"), QStringLiteral("-o"), ogg, mono}));
        const OutputSettings toWma = WmaSettings();
        const CConversionTask wma = MakeWavTask(stereo, path(QStringLiteral("made.wma")), toWma);
        // A result still marked as running is what tells that the conversion succeeded.
        QVERIFY(RunTask(wma, toWma).running);
        // The order here is the order of the tasks in the batch, and so the order in which the
        // logs are compared.
        m_sources = {stereo, mp3, mono, ogg, wma.destinationPath};
    }

    void sameOutputsAndLogAsOneAfterAnother_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("MP3") << int(AudioFormat::Mp3);
        QTest::newRow("Ogg Vorbis") << int(AudioFormat::Ogg);
        QTest::newRow("WAV, resampled to 22050 Hz mono") << int(AudioFormat::Wav);
        QTest::newRow("WMA") << int(AudioFormat::Wma);
    }
    void sameOutputsAndLogAsOneAfterAnother() {
        QFETCH(int, format);
        OutputSettings settings = format == AudioFormat::Wma ? WmaSettings() : WavSettings();
        settings.outputFormat = format;
        // These two fields give what the name of the WAV row says, 22050 Hz mono, so the 44100 Hz
        // stereo source goes through a change of both rate and channels.
        settings.wavRateIndex = 5;
        settings.wavChannels = 1;

        // Both maps are keyed by the number of jobs; the run with one job is the reference for the
        // other two.
        std::map<int, QStringList> logs;
        std::map<int, std::vector<QByteArray>> decoded;
        for (int jobs : {1, 2, 3}) {
            // Each number of jobs gets its own folder. In a shared one the later runs would find
            // the names taken and write to names such as "stereo (2)".
            const QString folder = RowPath(m_dir.path(), QStringLiteral("_j%1").arg(jobs));
            std::vector<CConversionTask> tasks;
            // as_const keeps the loop from detaching the shared list and copying it.
            for (const QString& source : std::as_const(m_sources))
                tasks.push_back(task(source, folder, settings));
            BatchRun run = makeBatch(tasks, settings, jobs);
            RunBatchToEnd(run.batch);
            QVERIFY2(run.observer->done(), qPrintable(run.observer->texts().join(u'\n')));
            // Elapsed times, speeds and the folder differ between runs even when all goes well, so
            // they are masked before the logs are compared.
            logs[jobs] = Masked(run.observer->texts(), folder);
            for (const CConversionTask& t : tasks) {
                decoded[jobs].push_back(Decoded(t.destinationPath));
                // Decoded returns an empty array on failure, and two failed decodes would compare
                // as equal, so an empty result has to fail here.
                QVERIFY2(!decoded[jobs].back().isEmpty(), qPrintable(t.destinationPath));
            }
        }
        QCOMPARE(logs[2], logs[1]);
        QCOMPARE(logs[3], logs[1]);
        QVERIFY(decoded[2] == decoded[1]);
        QVERIFY(decoded[3] == decoded[1]);
    }

    // Tasks that end while the next one is being started give their lanes back: a batch of many short
    // tasks never stalls with every lane held by a task already logged.
    void shortTasksNeverStallTheBatch() {
        // 0.05 seconds at 8000 Hz is only 400 frames, so a task can end while the batch is still
        // starting the next one.
        const QString source = makeWav(QStringLiteral("short.wav"), 8000, 1, 0.05);
        const QString folder = path(QStringLiteral("short"));
        std::vector<CConversionTask> tasks;
        for (int i = 0; i < 400; ++i)
            tasks.push_back(MakeWavTask(source, folder + QStringLiteral("/s%1.wav").arg(i), WavSettings()));
        BatchRun run = makeBatch(tasks, WavSettings(), 2);
        QVERIFY(StartBatch(run.batch));
        // The time limit turns a stall into a failed test, where an unlimited wait would hang.
        QVERIFY(run.batch->workerThread.get()->waitFor(std::chrono::seconds(30)));
        QVERIFY(run.observer->done());
        // The names run from s0 to s399 without a repeat, so a count of 400 means that no task was
        // lost.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 400);
    }

    // Task 2 of 5 fails at once while the others are paused: task 1 still completes, task 3, running,
    // is cancelled and its output removed, and tasks 4 and 5 never start.
    void firstFailureEndsTheBatch() {
        const QString folder = path(QStringLiteral("failure"));
        const QString longSource = makeWav(QStringLiteral("long-for-failure.wav"), 44100, 2, 30);
        const OutputSettings settings = WavSettings();
        std::vector<CConversionTask> tasks;
        for (const QString& name : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                    QStringLiteral("four"), QStringLiteral("five")}) {
            tasks.push_back(MakeWavTask(longSource, folder + u'/' + name + QStringLiteral(".wav"), settings));
        }
        // The path is changed after the task has been built. Its destination stays two.wav, and
        // the fault appears only when the task runs and looks for its source.
        tasks[1].sourcePath = path(QStringLiteral("missing.wav"));
        // Three lanes hold tasks 1 to 3, so tasks 4 and 5 have to wait until a lane is free.
        BatchRun run = makeBatch(tasks, settings, 3);
        // Pausing before the start keeps task 1 from finishing, and task 3 from getting far,
        // before task 2 has failed.
        run.batch->control->paused = true;
        StartBatch(run.batch);
        // Every running task has reserved its name; the second has failed at its first step by now.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + QStringLiteral("/three.wav")), 10000);
        // Gives the batch time to meet the failure while the other two tasks are still held.
        QTest::qWait(200);
        run.batch->control->paused = false;
        // After the pause, task 1 still has its whole 30 seconds of audio to convert, hence the
        // generous limit.
        QVERIFY(run.batch->workerThread.take()->waitFor(std::chrono::seconds(60)));

        QVERIFY(!run.observer->done());
        QVERIFY(!run.batch->control->isRunning());
        const QStringList lines = Masked(run.observer->texts(), folder);
        const QString separator(99, u'-');
        const QString shownSource = QDir::toNativeSeparators(longSource);
        // The log follows the list, not the clock: task 2 failed while task 1 was paused, yet the
        // lines of task 1 come first. Task 3 appears only in its cancel line, and tasks 4 and 5
        // not at all.
        QCOMPARE(
            lines,
            (QStringList{separator, QStringLiteral("Start a new converting task."),
                         QStringLiteral("Source:  %1.").arg(shownSource),
                         QStringLiteral("Destination: <out>%1one.wav.").arg(QDir::separator()),
                         QStringLiteral("Time elapsed <time>."), QStringLiteral("Converting status: OK."),
                         separator, QStringLiteral("Start a new converting task."),
                         QStringLiteral("Source:  %1.").arg(QDir::toNativeSeparators(tasks[1].sourcePath)),
                         QStringLiteral("Destination: <out>%1two.wav.").arg(QDir::separator()),
                         QStringLiteral("File Error: No such file or directory"),
                         QStringLiteral("Converting status: ERROR."),
                         QStringLiteral("Cancelled: %1. Its incomplete output <out>%2three.wav was removed.")
                             .arg(shownSource, QDir::separator()),
                         QStringLiteral("The batch stopped at a failed file: 1 of 5 files converted.")}));
        // Nothing may be left under the names of the failed and the cancelled task either.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("one.wav")});
        WavContent one;
        QVERIFY(ReadWav(folder + QStringLiteral("/one.wav"), one));
        // 44100 frames times 30 seconds times 2 channels is 2646000 samples, so task 1 was
        // converted in full and not cut short by the failure of task 2.
        QCOMPARE(one.samples.size(), size_t(44100 * 30 * 2));
    }

    // Pause holds every running task; Cancel stops them all: the current task ends as a cancelled task
    // does (its partial output stays), the others' partial outputs are removed.
    void pauseHoldsAndCancelStopsEveryTask() {
        const QString folder = path(QStringLiteral("cancel"));
        const QString longSource = makeWav(QStringLiteral("cancel-long.wav"), 44100, 2, 30);
        const OutputSettings settings = WavSettings();
        std::vector<CConversionTask> tasks;
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            tasks.push_back(MakeWavTask(longSource, folder + u'/' + name + QStringLiteral(".wav"), settings));
        // Two lanes for three tasks: a and b hold them while paused, so c can't start and its file
        // must not appear.
        BatchRun run = makeBatch(tasks, settings, 2);
        run.batch->control->paused = true;
        StartBatch(run.batch);
        // The file of b appears when its task has reserved the name, which shows that both lanes
        // are in use.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + QStringLiteral("/b.wav")), 10000);
        // A task that ignored the pause would have time here to encode something and raise the
        // total above zero.
        QTest::qWait(300);
        QCOMPARE(run.batch->control->samplesDoneTotal.load(), 0ull); // nothing encoded while paused
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/c.wav")));

        // The flag is set before the stop, so that the stop isn't taken for a failure. The pause
        // is still on at this point.
        run.batch->control->cancelled = true;
        run.batch->control->stop();
        // The batch was never resumed, so this wait succeeds only if the stop also reaches tasks
        // that are held by the pause.
        QVERIFY(run.batch->workerThread.take()->waitFor(std::chrono::seconds(30)));
        const QStringList lines = run.observer->texts();
        // Only the current task, a, ends with a status line; b, which ran beside it, is reported
        // by its cancel line alone.
        QVERIFY2(lines.count(QStringLiteral("Converting status: ERROR.")) == 1,
                 qPrintable(lines.join(u'\n')));
        QCOMPARE(lines.last(), QStringLiteral("Cancelled: %1. Its incomplete output %2 was removed.")
                                   .arg(QDir::toNativeSeparators(longSource),
                                        QDir::toNativeSeparators(folder + QStringLiteral("/b.wav"))));
        QVERIFY(!run.observer->done());
        // The partial a.wav stays, b.wav has been removed and c.wav was never created.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("a.wav")});
    }

    // Two tasks that would write the same name, and a file that takes a name while the batch runs:
    // names are decided in list order and nothing is overwritten.
    void namesNeverCollide() {
        const QString folder = path(QStringLiteral("names"));
        QVERIFY(QDir().mkpath(folder));
        const QString longSource = makeWav(QStringLiteral("names-long.wav"), 44100, 2, 20);
        const QString first = makeWav(QStringLiteral("first/song.wav"), 44100, 2, 0.5);
        const QString second = makeWav(QStringLiteral("second/song.wav"), 22050, 1, 0.5);
        const OutputSettings settings = WavSettings();
        // The second and third tasks ask for the same name. Their sources differ in channel count,
        // stereo and mono, which later tells whose output got which name.
        const std::vector<CConversionTask> tasks = {
            MakeWavTask(longSource, folder + QStringLiteral("/long.wav"), settings),
            MakeWavTask(first, folder + QStringLiteral("/song.wav"), settings),
            MakeWavTask(second, folder + QStringLiteral("/song.wav"), settings),
            MakeWavTask(first, folder + QStringLiteral("/late.wav"), settings)};
        // With two lanes and the pause on, the long task and the first song hold both lanes. The
        // last task therefore can't reserve late.wav before the test creates it.
        BatchRun run = makeBatch(tasks, settings, 2);
        run.batch->control->paused = true;
        StartBatch(run.batch);
        // Once song.wav exists the second task has started, so both lanes are taken and it is time
        // to add the foreign file.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + QStringLiteral("/song.wav")), 10000);
        // A file that appears before the last task starts.
        QFile foreign(folder + QStringLiteral("/late.wav"));
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write("someone else's");
        // Closing writes the content out before the batch goes on, and lets the same object be
        // opened again for reading at the end.
        foreign.close();
        run.batch->control->paused = false;
        QVERIFY(run.batch->workerThread.take()->waitFor(std::chrono::seconds(60)));
        QVERIFY(run.observer->done());

        WavContent one, two;
        QVERIFY(ReadWav(folder + QStringLiteral("/song.wav"), one));
        QVERIFY(ReadWav(folder + QStringLiteral("/song (2).wav"), two));
        // Two channels under the plain name show that the earlier task in the list got it, and the
        // one channel of the numbered file belongs to the later task.
        QCOMPARE(one.channels, 2);
        QCOMPARE(two.channels, 1);
        QVERIFY(foreign.open(QIODevice::ReadOnly));
        // The foreign file must keep its content; the task that wanted its name has to move on to
        // "late (2).wav".
        QCOMPARE(foreign.readAll(), QByteArray("someone else's"));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/late (2).wav")));
    }
};

// No display is needed, since the tests run on a QCoreApplication. The moc include has to follow
// the class, whose Q_OBJECT code it supplies.
QTEST_GUILESS_MAIN(TestParallelBatch)
#include "tst_parallel_batch.moc"
