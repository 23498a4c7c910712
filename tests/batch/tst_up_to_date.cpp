// Whether an earlier output stands for a new conversion: only a complete one, no older than its source.
#include "batch/batch_runner.h"
#include "batch/up_to_date.h"
#include "engine/formats/format_table.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "tests/support/headless_observer.h"
#include "tests/support/wav_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>
#include <thread>

using namespace fixture;

class TestUpToDate : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Mpg123Library> m_mpg123;
    QString m_source;
    static constexpr double kSeconds = 3.0;

    ReadingContexts m_contexts; // leased from the test's own library as the outputs read need it
    ReadingContexts& contexts() { return m_contexts; }

    // A fresh output of the source in `format`, with the source a minute older.
    QString convert(int format, const QString& name) {
        OutputSettings settings = WavSettings();
        settings.outputFormat = format;
        const QString output = m_dir.filePath(name + u'.' + AudioFormat::OutputExtension(format));
        QFile::remove(output);
        if (!RunTask(MakeWavTask(m_source, output, settings), settings).running)
            return {};
        return output;
    }

private slots:
    void initTestCase() {
        m_mpg123 = std::make_unique<Mpg123Library>();
        QVERIFY(m_mpg123->isReady());
        m_source = m_dir.filePath(QStringLiteral("source.wav"));
        QVERIFY(
            WriteToneWav(m_source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, int64_t(44100 * kSeconds)));
        QFile source(m_source);
        QVERIFY(source.open(QIODevice::ReadWrite));
        QVERIFY(
            source.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }

    void outputs_data() {
        QTest::addColumn<int>("format");
        // Whether a copy cut short reads short. MP3 and FLAC outputs state their length in a header that
        // the encoder completes at the end, so only a cut of a finished file keeps the full length there.
        QTest::addColumn<bool>("cutReadsShort");
        for (const int format : {int(AudioFormat::Wav), int(AudioFormat::Mp3), int(AudioFormat::Ogg),
                                 int(AudioFormat::Flac), int(AudioFormat::Opus)})
            QTest::newRow(FindAudioFormat(format)->menuText)
                << format << (format != AudioFormat::Mp3 && format != AudioFormat::Flac);
    }
    // A complete output counts; the same output cut short (a crash), a source changed since, a source of
    // another length, or no output at all does not.
    void outputs() {
        QFETCH(int, format);
        QFETCH(bool, cutReadsShort);
        const QString output = convert(format, QStringLiteral("out%1").arg(format));
        QVERIFY(!output.isEmpty());
        const QFileInfo source(m_source);
        QVERIFY(OutputIsUpToDate(output, source, kSeconds, contexts()));
        QVERIFY(!OutputIsUpToDate(output, source, kSeconds + 0.25, contexts()));
        QVERIFY(!OutputIsUpToDate(output + QStringLiteral(".missing"), source, kSeconds, contexts()));

        // Cut to two thirds, as a power cut leaves it.
        const QString cut =
            m_dir.filePath(QStringLiteral("cut%1").arg(format)) + u'.' + AudioFormat::OutputExtension(format);
        QVERIFY(QFile::copy(output, cut));
        QVERIFY(QFile::resize(cut, QFileInfo(output).size() * 2 / 3));
        if (cutReadsShort)
            QVERIFY(!OutputIsUpToDate(cut, source, kSeconds, contexts()));

        // The source changed after the output was written.
        QFile touched(m_source);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(
            touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        touched.close();
        QVERIFY(!OutputIsUpToDate(output, QFileInfo(m_source), kSeconds, contexts()));
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                    QFileDevice::FileModificationTime));
    }

    void aLinkNeverCounts() {
        const QString output = convert(AudioFormat::Wav, QStringLiteral("linked"));
        const QString link = m_dir.filePath(QStringLiteral("link.wav"));
        QVERIFY(QFile::link(output, link));
        QVERIFY(!OutputIsUpToDate(link, QFileInfo(m_source), kSeconds, contexts()));
    }

    // A batch cancelled half-way through its second file, then run again: the finished output is skipped,
    // the one cut off is converted again under a new name, the one never started is converted.
    void aCancelledBatchRunAgainConvertsWhatWasCutOff() {
        const QString folder = m_dir.filePath(QStringLiteral("cancelled/"));
        QVERIFY(QDir().mkpath(folder));
        OutputSettings settings = WavSettings();
        settings.outputFormat = AudioFormat::Mp3;
        std::vector<CConversionTask> tasks;
        for (const auto& [name, seconds] : {std::pair{"one", 1}, {"two", 60}, {"three", 1}}) {
            const QString source = folder + QLatin1String(name) + QStringLiteral(".wav");
            QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * seconds));
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
            tasks.push_back(
                MakeWavTask(source, folder + QLatin1String(name) + QStringLiteral(".mp3"), settings));
        }
        const auto runBatch = [&](bool cancelHalfWay) {
            auto observer = std::make_shared<HeadlessObserver>();
            auto batch = MakeBatch(tasks, settings, observer);
            batch->skipUpToDate = true;
            if (!StartBatch(batch))
                return batch;
            const uint64_t halfWay = tasks[0].totalOutputSamples + tasks[1].totalOutputSamples / 2;
            while (cancelHalfWay && batch->control->samplesDoneTotal.load() < halfWay)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (cancelHalfWay)
                batch->control->stop();
            if (auto worker = batch->workerThread.take())
                worker->waitFor(std::chrono::minutes(1));
            return batch;
        };

        const auto cancelled = runBatch(true);
        QVERIFY(!cancelled->completed.load());
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.mp3")}),
                 (QStringList{QStringLiteral("one.mp3"), QStringLiteral("two.mp3")}));

        const auto again = runBatch(false);
        QVERIFY(again->completed.load());
        QCOMPARE(again->skippedUpToDate.load(), 1);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.mp3")}),
                 (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3"),
                              QStringLiteral("two (2).mp3"), QStringLiteral("two.mp3")}));
        QVERIFY(OutputIsUpToDate(folder + QStringLiteral("two (2).mp3"), QFileInfo(tasks[1].sourcePath), 60.0,
                                 contexts()));
    }
};

QTEST_GUILESS_MAIN(TestUpToDate)
#include "tst_up_to_date.moc"
