// Sources cut off partway, of every format the encoders of the common tools write, and an empty file:
// the output holds as much as ffmpeg decodes from the same damaged file, and the log says in words what
// happened and where.
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/pipeline/source_file.h"
#include "tests/support/headless_observer.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <optional>
#include <sndfile.h>

using namespace fixture;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 10;
// Between the rounding of the last frame each decoder keeps and an MP3 decoder's last partial frame.
constexpr double kToleranceSeconds = 0.05;

OutputSettings OpusSettings() {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Opus;
    settings.opusBitrate = 128;
    settings.opusVbr = 1;
    return settings;
}

// Encodes `wav` into `target` with the format's own tool, as a library found on a disk was made.
bool EncodeWithTool(const QString& format, const QString& wav, const QString& target) {
    const QString quiet = QStringLiteral("--quiet");
    if (format == QStringLiteral("flac"))
        return RunTool(QStringLiteral("flac"),
                       {QStringLiteral("-s"), QStringLiteral("-f"), wav, QStringLiteral("-o"), target});
    if (format == QStringLiteral("mp3"))
        return RunTool(QStringLiteral("lame"), {quiet, wav, target});
    if (format == QStringLiteral("ogg"))
        return RunTool(QStringLiteral("oggenc"), {QStringLiteral("-Q"), wav, QStringLiteral("-o"), target});
    if (format == QStringLiteral("opus"))
        return RunTool(QStringLiteral("opusenc"), {quiet, wav, target});
    if (format == QStringLiteral("m4a")) // the index first, so a file cut short still opens
        return RunTool(QStringLiteral("ffmpeg"),
                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                        QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("aac"),
                        QStringLiteral("-movflags"), QStringLiteral("+faststart"), target});
    return QFile::copy(wav, target);
}

// The seconds ffmpeg decodes from `path` (through a WAV it writes next to it); 0 when it decodes none.
double SecondsFfmpegDecodes(const QString& path) {
    const QString wav = path + QStringLiteral(".ffmpeg.wav");
    if (!RunTool(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-y"), QStringLiteral("-i"),
                  path, QStringLiteral("-f"), QStringLiteral("wav"), wav}))
        return 0;
    WavContent content;
    if (!ReadWav(wav, content) || content.channels < 1 || content.sampleRate < 1)
        return 0;
    return double(content.samples.size()) / content.channels / content.sampleRate;
}

} // namespace

class DamagedSourcesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::optional<Mpg123Library> m_mpg123;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_mpg123.emplace();
        QVERIFY2(m_mpg123->isReady(), qPrintable(m_mpg123->startError()));
    }

    // Each source is a 10 s tone cut off at 49 % of its bytes (or emptied), converted to Opus, whose
    // encoder is slow enough that most of what was decoded still waits in the ring when the decoder
    // stops. A decoder whose library reports the damage ends the task with the error status and says
    // where; one whose library sees a clean end of a shorter stream ends as usual. A track of an album
    // image (from 3 s on) names the place in the image, where the damage is.
    void decodeAllBeforeTheDamage_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("keptPercent");
        QTest::addColumn<int>("startSeconds");
        QTest::addColumn<QString>("expectedError");
        const QString cutOff = QStringLiteral("The file is cut off or damaged after 00:00:04.");
        QTest::newRow("FLAC cut off") << QStringLiteral("flac") << 49 << 0 << cutOff;
        QTest::newRow("AAC in M4A cut off") << QStringLiteral("m4a") << 49 << 0 << cutOff;
        QTest::newRow("MP3 cut off") << QStringLiteral("mp3") << 49 << 0 << QString();
        QTest::newRow("Ogg Vorbis cut off") << QStringLiteral("ogg") << 49 << 0 << QString();
        QTest::newRow("Opus cut off") << QStringLiteral("opus") << 49 << 0 << QString();
        QTest::newRow("WAV cut off") << QStringLiteral("wav") << 49 << 0 << QString();
        QTest::newRow("track of a FLAC image cut off") << QStringLiteral("flac") << 49 << 3 << cutOff;
        QTest::newRow("track of an M4A image cut off") << QStringLiteral("m4a") << 49 << 3 << cutOff;
        QTest::newRow("empty FLAC") << QStringLiteral("flac") << 0 << 0
                                    << QStringLiteral("File Error: The file is empty");
    }
    void decodeAllBeforeTheDamage() {
        QFETCH(QString, format);
        QFETCH(int, keptPercent);
        QFETCH(int, startSeconds);
        QFETCH(QString, expectedError);
        const QString wav = RowPath(m_dir.path(), QStringLiteral(".tone.wav"));
        const QString source = RowPath(m_dir.path(), QStringLiteral(".") + format);
        const QString output = RowPath(m_dir.path(), QStringLiteral(".out.opus"));
        QVERIFY(WriteToneWav(wav, kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, int64_t(kRate) * kSeconds));
        QVERIFY(EncodeWithTool(format, wav, source));
        QFile file(source);
        QVERIFY(file.resize(file.size() * keptPercent / 100));
        const double reference = SecondsFfmpegDecodes(source);
        if (keptPercent > 0)
            QVERIFY2(reference > 2, qPrintable(QString::number(reference)));

        CConversionTask task = MakeTask(source, output, OpusSettings());
        task.sourceStartFrame = uint64_t(startSeconds) * kRate;
        const TaskResult result = RunTask(task, OpusSettings());
        QCOMPARE(result.observer->errors(),
                 expectedError.isEmpty() ? QStringList{} : QStringList{expectedError});
        QCOMPARE(result.running, expectedError.isEmpty());
        if (expectedError.contains(QStringLiteral("after"))) {
            const auto whole = uint32_t(reference);
            QVERIFY2(expectedError.contains(QString::asprintf("after 00:00:%02u.", whole)),
                     qPrintable(QString::number(reference)));
        }
        const double converted = SecondsFfmpegDecodes(output);
        QVERIFY2(
            std::abs(converted - (reference - startSeconds)) <= kToleranceSeconds,
            qPrintable(QStringLiteral("converted %1 s, ffmpeg decodes %2 s").arg(converted).arg(reference)));
    }

    // The list's reader asks the same question before it hands a file to any library.
    void emptyFileIsUnreadable() {
        const QString empty = m_dir.filePath(QStringLiteral("empty.mp3"));
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(SourceUnreadableReason(empty), QStringLiteral("The file is empty"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        QCOMPARE(SourceUnreadableReason(empty), QString());
    }
};

QTEST_GUILESS_MAIN(DamagedSourcesTest)
#include "tst_damaged_sources.moc"
