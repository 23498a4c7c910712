// The tags and the MP3 header frame go into the very file the encoder created, even when, while the task
// ran, someone who can write to the output folder gave its name to another file: a symbolic link to a
// file of the user's, or another regular file after moving the output away. Each tagged format through
// the whole pipeline, with the real encoders.
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/pipeline.h"
#include "engine/tags/tag_writers.h"
#include "tests/support/mp3_inspection.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <sndfile.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <thread>
#include <unistd.h>

using namespace fixture;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString TitleOf(const QString& path) {
    const TagLib::FileRef file(QFile::encodeName(path).constData(), false);
    return file.isNull() || !file.tag() ? QString()
                                        : QString::fromStdWString(file.tag()->title().toWString());
}

// How many descriptors of this process refer to the file at `path` (by where the file is now).
int DescriptorsOf(const QString& path) {
    const QByteArray wanted = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    int count = 0;
    const QStringList entries =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        char target[4096];
        const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + entry.toLatin1();
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, length) == wanted)
            ++count;
    }
    return count;
}

OutputSettings SettingsFor(int format) {
    OutputSettings settings = format == AudioFormat::Wma ? WmaSettings() : OutputSettings();
    settings.outputFormat = format;
    return settings;
}

CConversionTask TaskFor(const QString& source, const QString& destination, int format, const QString& title) {
    CConversionTask task = MakeWavTask(source, destination, SettingsFor(format));
    // Tags of a kind that every output format writes; for MP3, ID3v1 and ID3v2.
    task.sourceTagTypes = TagKind::Asf;
    task.artist = QStringLiteral("Artist");
    task.title = title;
    return task;
}

// A task through the whole pipeline on a thread of its own, paused from the start: the encoder creates
// its output and then waits, so the test can take the name away from it before any audio is encoded.
class PausedTask {
public:
    PausedTask(const CConversionTask& task, const OutputSettings& settings)
        : m_observer(std::make_shared<HeadlessObserver>()), m_run(std::make_shared<TaskRun>()) {
        m_run->task = task;
        m_run->control = MakeBatch({}, settings, m_observer)->control;
        m_run->control->samplesTotal = task.totalOutputSamples;
        m_run->control->running = true;
        m_run->control->paused = true;
        m_run->control->buffers->reset();
        m_worker = std::thread([this] { m_end = ConvertTaskAndWait(m_run, std::chrono::seconds(30)); });
    }
    ~PausedTask() { finish(); }

    void cancel() {
        m_run->control->cancelled = true;
        m_run->control->stop();
    }
    // Lets the encoder go on and waits for every stage; what the task ended with.
    TaskEnd finish() {
        m_run->control->paused = false;
        if (m_worker.joinable())
            m_worker.join();
        return m_end;
    }
    const HeadlessObserver& observer() const { return *m_observer; }
    const std::shared_ptr<TaskRun>& run() const { return m_run; }

private:
    std::shared_ptr<HeadlessObserver> m_observer;
    std::shared_ptr<TaskRun> m_run;
    TaskEnd m_end;
    std::thread m_worker;
};

} // namespace

class TestSwappedDestination : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_config; // the component registry of this test, never the user's
    std::unique_ptr<WmaComponents> m_components;
    QString m_source;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        QString error;
        m_components = StartWmaComponents(m_config.path(), BuiltWmaComponent(), error);
        QVERIFY2(m_components, qPrintable(error));
        m_source = path(QStringLiteral("source.wav"));
        QVERIFY(WriteToneWav(m_source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1000, 0.5));
    }

    void tagsGoIntoTheCreatedFile_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("symlink"); // else the output is moved away and a copy of the victim put there
        QTest::addColumn<bool>("cancelled");
        const std::pair<const char*, int> formats[] = {
            {"MP3", AudioFormat::Mp3}, {"Ogg Vorbis", AudioFormat::Ogg}, {"WMA", AudioFormat::Wma}};
        for (const auto& [name, format] : formats) {
            QTest::addRow("%s, name made a symbolic link", name) << format << true << false;
            QTest::addRow("%s, output moved, another file put in its place", name)
                << format << false << false;
            QTest::addRow("%s, name made a symbolic link, task cancelled", name) << format << true << true;
        }
    }
    void tagsGoIntoTheCreatedFile() {
        QFETCH(int, format);
        QFETCH(bool, symlink);
        QFETCH(bool, cancelled);
        const QString extension = u'.' + AudioFormat::OutputExtension(format);
        const OutputSettings settings = SettingsFor(format);

        // The victim: a file of the user's in the same format, which every tag writer would take.
        const QString victim = RowPath(m_dir.path(), QStringLiteral(".victim") + extension);
        const TaskResult made =
            RunTask(TaskFor(m_source, victim, format, QStringLiteral("Victim")), settings);
        QVERIFY2(made.running, qPrintable(made.observer->errors().join(u'\n')));
        const QByteArray victimBytes = ReadAll(victim);
        QVERIFY(!victimBytes.isEmpty());

        const QString destination = RowPath(m_dir.path(), extension);
        const QString moved = RowPath(m_dir.path(), QStringLiteral(".moved") + extension);
        PausedTask task(TaskFor(m_source, destination, format, QStringLiteral("Converted")), settings);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(destination), 10000);
        // Long enough for the encoder to have finished creating its output and to wait in its loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        QVERIFY(QFile::rename(destination, moved));
        if (symlink)
            QVERIFY(QFile::link(victim, destination));
        else
            QVERIFY(QFile::copy(victim, destination));
        if (cancelled)
            task.cancel();
        const TaskEnd end = task.finish();

        QCOMPARE(end.converted, !cancelled);
        QCOMPARE(task.observer().errors(), QStringList());
        // Nothing reached through the name was written.
        QCOMPARE(ReadAll(victim), victimBytes);
        QCOMPARE(QFileInfo(destination).isSymLink(), symlink);
        if (!symlink)
            QCOMPARE(ReadAll(destination), victimBytes);
        // The encoder's own file got its tags and, for MP3, its header frame with the final counts.
        QCOMPARE(TitleOf(moved), QStringLiteral("Converted"));
        if (format == AudioFormat::Mp3) {
            const mp3inspect::Mp3Layout layout = mp3inspect::ReadLayout(moved);
            QVERIFY(layout.hasHeaderFrame);
            QCOMPARE(size_t(layout.headerFrames), layout.audioFrames.size());
        }
        // And it is held open no longer.
        QCOMPARE(task.run()->createdOutput, -1);
        QCOMPARE(DescriptorsOf(moved), 0);
    }

    // A file that a library created by name is held for its tags only when the name still leads to what
    // it has just made; otherwise nothing is kept, and the tag writer reports the file and writes nothing.
    void onlyAFreshFileOfOursIsKept_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the created file") << QString() << true;
        QTest::newRow("symbolic link") << QStringLiteral("symlink") << false;
        QTest::newRow("second name of a file") << QStringLiteral("hardlink") << false;
        QTest::newRow("FIFO") << QStringLiteral("fifo") << false;
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("nothing") << QStringLiteral("missing") << false;
    }
    void onlyAFreshFileOfOursIsKept() {
        QFETCH(QString, obstacle);
        QFETCH(bool, kept);

        const QString victim = RowPath(m_dir.path(), QStringLiteral(".victim.wma"));
        const TaskResult made = RunTask(TaskFor(m_source, victim, AudioFormat::Wma, QStringLiteral("Victim")),
                                        SettingsFor(AudioFormat::Wma));
        QVERIFY2(made.running, qPrintable(made.observer->errors().join(u'\n')));
        const QByteArray victimBytes = ReadAll(victim);

        const QString destination = RowPath(m_dir.path(), QStringLiteral(".wma"));
        const QByteArray name = QFile::encodeName(destination);
        if (obstacle.isEmpty())
            QVERIFY(QFile::copy(victim, destination));
        else if (obstacle == QLatin1String("symlink"))
            QVERIFY(QFile::link(victim, destination));
        else if (obstacle == QLatin1String("hardlink"))
            QCOMPARE(::link(QFile::encodeName(victim).constData(), name.constData()), 0);
        else if (obstacle == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (obstacle == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(destination));

        auto observer = std::make_shared<HeadlessObserver>();
        TaskRun run;
        run.task = TaskFor(m_source, destination, AudioFormat::Wma, QStringLiteral("Converted"));
        run.control = MakeBatch({}, SettingsFor(AudioFormat::Wma), observer)->control;
        run.control->running = true;
        QCOMPARE(KeepCreatedOutput(run), kept);
        QCOMPARE(run.createdOutput >= 0, kept);

        const int written = WriteOutputTags(run);
        QCOMPARE(written, int(kept));
        QCOMPARE(observer->errors(), kept ? QStringList()
                                          : QStringList{QStringLiteral("Fail to write tag!") +
                                                        QDir::toNativeSeparators(destination)});
        QVERIFY(run.control->isRunning()); // as for any file that cannot take tags
        QCOMPARE(ReadAll(victim), victimBytes);
        if (kept)
            QCOMPARE(TitleOf(destination), QStringLiteral("Converted"));
        ReleaseCreatedOutput(run);
        QCOMPARE(run.createdOutput, -1);
    }
};

QTEST_GUILESS_MAIN(TestSwappedDestination)
#include "tst_swapped_destination.moc"
