// Verifying outputs: every format's output decodes back as written, and a damaged or replaced one fails
// its task and is removed only when it is the file written.
#include "batch/batch_runner.h"
#include "batch/output_check.h"
#include "engine/formats/format_table.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/pipeline.h"
#include "engine/pipeline/sample_buffers.h"
#include "tests/support/headless_observer.h"
#include "tests/support/wav_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

using namespace fixture;

namespace {

// How a test damages an output between its encoder and its check.
enum class Damage { FlipMiddleByte, CutInHalf, ReplaceByAnotherFile };

// Changes one byte in place, so the file keeps its size. It returns false when the file can't be
// opened or the position can't be read, and a caller can then tell a failed setup from a failed
// check.
bool FlipByte(const QString& path, qint64 at) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(at))
        return false;
    char byte = 0;
    // Reading the byte moves the position on by one, so the second seek goes back; without it the
    // write would land on the next byte.
    if (!file.getChar(&byte) || !file.seek(at))
        return false;
    // XOR with a mask that isn't zero changes the byte whatever its value, for example 0x00
    // becomes 0x5A, so the damage can't turn out to be a no-op.
    return file.putChar(char(byte ^ 0x5A));
}

} // namespace

// Lets QTest carry the enum in a data column. The macro has to stand at global scope, so it comes
// after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Damage)

class TestOutputCheck : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Mpg123Library m_mpg123;
    QString m_mono16;
    QString m_stereo24;

    // Only the output format differs from the WAV fixture settings; the other options stay the
    // same from row to row.
    OutputSettings settingsFor(int format) const {
        OutputSettings settings = WavSettings();
        settings.outputFormat = format;
        return settings;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_mpg123.isReady());
        m_mono16 = m_dir.filePath(QStringLiteral("mono16.wav"));
        m_stereo24 = m_dir.filePath(QStringLiteral("stereo24.wav"));
        // The last argument counts frames: 44100 * 3 / 2 multiplies first and gives 66150, which
        // is 1.5 seconds.
        QVERIFY(WriteToneWav(m_mono16, 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 3 / 2));
        // 96000 frames, 2 seconds. Rate, channel count and sample depth all differ from the mono
        // source, so a mix-up between two tasks running together would show.
        QVERIFY(WriteToneWav(m_stereo24, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000 * 2));
    }

    // The rows come from the format table, so a format added there with an encoder is tested
    // without a change here.
    void batchVerifiesEachFormat_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("lossless");
        for (const AudioFormatEntry& format : AudioFormats()) {
            if (format.code == AudioFormat::Wma || !format.encode)
                continue; // WMA needs its component; its decoder is checked with it elsewhere
            // Decides which wording the test expects in the log: "exactly" for these three
            // formats, and its absence for the others.
            const bool lossless = format.code == AudioFormat::Wav || format.code == AudioFormat::Flac ||
                                  format.code == AudioFormat::Alac;
            QTest::newRow(format.menuText) << int(format.code) << lossless;
        }
    }
    // Two sources converted side by side, each output decoded back in full: the lossless ones to the very
    // samples written (a 24-bit source kept at 24 bits, or cut to 16 for WAV), the lossy ones to the length.
    void batchVerifiesEachFormat() {
        QFETCH(int, format);
        QFETCH(bool, lossless);
        const OutputSettings settings = settingsFor(format);
        // Each format writes to a folder of its own. The trailing slash matters, because the file
        // names are appended to this string directly.
        const QString folder = m_dir.filePath(QStringLiteral("batch%1/").arg(format));
        QVERIFY(QDir().mkpath(folder));
        const QString extension = AudioFormat::OutputExtension(format);
        std::vector<CConversionTask> tasks{
            MakeWavTask(m_mono16, folder + QStringLiteral("mono16.") + extension, settings),
            MakeWavTask(m_stereo24, folder + QStringLiteral("stereo24.") + extension, settings)};
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch(tasks, settings, observer);
        // One lane for each of the two tasks, so that both can be converted and verified at the
        // same time.
        batch->jobs = 2;
        batch->verifyOutputs = true;
        RunBatchToEnd(batch);

        QVERIFY2(batch->completed.load(), qPrintable(observer->texts().join(u'\n')));
        QCOMPARE(observer->errors(), QStringList());
        const QStringList verified = observer->texts().filter(QStringLiteral("Output verified: "));
        QCOMPARE(verified.size(), 2);
        // The comparison works both ways: a lossless output must be reported as exact, and a lossy
        // one must not be.
        for (const QString& line : verified)
            QCOMPARE(line.contains(QStringLiteral("exactly")), lossless);
        QVERIFY(QFile::exists(tasks[0].destinationPath) && QFile::exists(tasks[1].destinationPath));
    }

    // An empty reason leaves only the common prefix to be matched in damagedOutputs, so the rows
    // for cut files accept whatever reason the check gives.
    void damagedOutputs_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("reason");
        // The middle of a WAV file lies in its sample data, far behind the header. The file still
        // decodes to its full length, and only comparing the samples can reveal the change.
        QTest::newRow("WAV sample changed")
            << int(AudioFormat::Wav) << Damage::FlipMiddleByte
            << QStringLiteral("its decoded samples differ from those written");
        // FLAC frames carry checksums, so here the same flipped byte shows up as a decoding
        // failure and not as different samples.
        QTest::newRow("FLAC frame damaged") << int(AudioFormat::Flac) << Damage::FlipMiddleByte
                                            << QStringLiteral("it does not decode to its end");
        QTest::newRow("ALAC cut") << int(AudioFormat::Alac) << Damage::CutInHalf << QString();
        QTest::newRow("MP3 cut") << int(AudioFormat::Mp3) << Damage::CutInHalf << QString();
        QTest::newRow("Opus cut") << int(AudioFormat::Opus) << Damage::CutInHalf << QString();
        QTest::newRow("name taken by another file") << int(AudioFormat::Ogg) << Damage::ReplaceByAnotherFile
                                                    << QStringLiteral("its name now refers to another file");
    }
    // The check fails the task with the reason in red; it removes the output it wrote, and never a file
    // that took the output's name since.
    void damagedOutputs() {
        QFETCH(int, format);
        QFETCH(Damage, damage);
        QFETCH(QString, reason);
        const OutputSettings settings = settingsFor(format);
        const QString output = m_dir
                                   .filePath(QStringLiteral("damaged%1.%2")
                                                 .arg(QLatin1String(QTest::currentDataTag()))
                                                 .arg(AudioFormat::OutputExtension(format)))
                                   .replace(u' ', u'_');
        auto observer = std::make_shared<HeadlessObserver>();
        // The run is put together by hand, without a batch, so that the test can step in between
        // the conversion and the check.
        auto run = std::make_shared<TaskRun>();
        run->task = MakeWavTask(m_stereo24, output, settings);
        run->verifyOutput = true;
        run->control = std::make_shared<ConversionControl>();
        run->control->observer = observer;
        run->control->buffers = std::make_shared<SampleBuffers>();
        run->control->settings = settings;
        // Set by hand because no batch starts this run; further down the test expects the failed
        // check to have cleared it.
        run->control->running = true;
        QVERIFY(ConvertTaskAndWait(run, kStageWaitLimit).converted);
        QVERIFY(run->createdOutput >= 0);

        const qint64 size = QFileInfo(output).size();
        const QByteArray other("not the output");
        switch (damage) {
        case Damage::FlipMiddleByte:
            QVERIFY(FlipByte(output, size / 2));
            break;
        case Damage::CutInHalf:
            QVERIFY(QFile::resize(output, size / 2));
            break;
        case Damage::ReplaceByAnotherFile: {
            // The written file is moved, not deleted. It goes on existing, so the file system
            // can't give its identity to the new file that takes the name.
            QVERIFY(QFile::rename(output, output + QStringLiteral(".moved")));
            // The file object ends with this block, which flushes and closes it before the check
            // looks at the name.
            QFile file(output);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(other) == other.size());
            break;
        }
        }

        QVERIFY(!CheckWrittenOutput(run, kStageWaitLimit));
        QVERIFY(!run->control->isRunning());
        const QStringList errors = observer->errors();
        QVERIFY2(!errors.isEmpty(), qPrintable(observer->texts().join(u'\n')));
        const QString& line = errors.last();
        QVERIFY2(line.startsWith(QStringLiteral("Output verification failed: ") + reason), qPrintable(line));
        if (damage == Damage::ReplaceByAnotherFile) {
            // The message must not claim a removal, and the content read back below shows that the
            // other file was left as it was.
            QVERIFY(!line.contains(QStringLiteral("removed")));
            QFile file(output);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), other);
        } else {
            QVERIFY2(line.endsWith(QStringLiteral("The output %1 was removed.").arg(output)),
                     qPrintable(line));
            QVERIFY(!QFile::exists(output));
        }
        ReleaseCreatedOutput(*run);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOutputCheck)
#include "tst_output_check.moc"
