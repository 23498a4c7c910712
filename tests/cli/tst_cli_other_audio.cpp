// sonavert-cli over the other audio read through FFmpeg: a folder of WavPack, AIFF, Matroska and a video
// is listed by --info with its Type and texts and converted to FLAC and MP3; --stream picks a video's
// second audio stream for both; a video without audio is skipped with the reason; --format refuses the
// read-only entry; a 5.1 source keeps its channels in FLAC and is mixed down for MP3.
#include "tests/cli/cli_fixture.h"

#include <QTest>

using namespace clitest;

// Builds one small library of real files with wavpack and ffmpeg, then runs the command line
// program over it and checks exit codes, --info cells and the streams of the written files. The
// library is made once in initTestCase and its path kept in m_folder; the tests only read it and
// write to output folders of their own, so they do not depend on one another. The sources differ
// on purpose in sample rate, channel count or tags, so that a cell or a probe result tells which
// file, and which stream of it, was read.
class TestCliOtherAudio : public CliFixture {
    Q_OBJECT

    QString m_folder;

    // The shared options go in front and the caller's list ends with the output file. With
    // -nostdin ffmpeg cannot ask whether to replace an existing file and fails instead, so each
    // output name can be made once per test folder.
    bool ffmpeg(const QStringList& arguments) {
        return Tool(QStringLiteral("ffmpeg"),
                    QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")} +
                        arguments);
    }

    // The --info line of `name`, split into its cells.
    static QStringList InfoCells(const CliRun& info, const QString& name) {
        for (const QString& line : Lines(info.out)) {
            // The tab belongs to the match, so the name has to fill the whole first cell:
            // "film.mp4" does not match a row that starts with "film.mp4.bak".
            if (line.startsWith(name + u'\t'))
                return line.split(u'\t');
        }
        // Callers read the result with value(n), which gives an empty string for a missing index,
        // so an absent row shows as a failed comparison and not as an access past the end.
        return {};
    }

private slots:
    void initTestCase() {
        setUpCase();
        m_folder = path(QStringLiteral("library"));
        QVERIFY(QDir().mkpath(m_folder));
        const QString tone = path(QStringLiteral("tone.wav"));
        makeWav(tone, 44100, 2, 1.0);
        const QString mono = path(QStringLiteral("mono.wav"));
        // Rate and channel count both differ from the 44100 Hz stereo tone, which lets the tests
        // tell the two audio streams of film.mp4 apart.
        makeWav(mono, 22050, 1, 1.0);
        const QString surround = path(QStringLiteral("surround.wav"));
        makeWav(surround, 48000, 6, 1.0);
        QVERIFY(Tool(QStringLiteral("wavpack"),
                     {QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("Artist=Pack Artist"), tone,
                      QStringLiteral("-o"), m_folder + QStringLiteral("/pack.wv")}));
        // The AIFF muxer writes ID3v2 tags only when -write_id3v2 is set, and the title cell is
        // checked against that text.
        QVERIFY(ffmpeg({QStringLiteral("-i"), tone, QStringLiteral("-write_id3v2"), QStringLiteral("1"),
                        QStringLiteral("-metadata"), QStringLiteral("title=Mac Title"),
                        m_folder + QStringLiteral("/mac.aiff")}));
        QVERIFY(ffmpeg({QStringLiteral("-i"), surround, QStringLiteral("-c:a"), QStringLiteral("flac"),
                        m_folder + QStringLiteral("/surround.mka")}));
        // The maps fix the stream order: the test picture from input 0, then the stereo tone as
        // first audio stream and the mono tone as second. Without them ffmpeg would pick a single
        // audio stream, and --stream 2 would have nothing to find.
        QVERIFY(
            ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=64x48:duration=1"), QStringLiteral("-i"), tone,
                    QStringLiteral("-i"), mono, QStringLiteral("-map"), QStringLiteral("0"),
                    QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-map"), QStringLiteral("2"),
                    QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                    QStringLiteral("aac"), m_folder + QStringLiteral("/film.mp4")}));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=64x48:duration=1"), QStringLiteral("-c:v"),
                        QStringLiteral("mpeg4"), m_folder + QStringLiteral("/silent.mkv")}));
    }

    void infoListsEveryKind() {
        const CliRun info = run({QStringLiteral("--info"), m_folder});
        QCOMPARE(info.exitCode, 0);
        QCOMPARE(InfoCells(info, QStringLiteral("pack.wv")).value(2), QStringLiteral("WavPack"));
        QCOMPARE(InfoCells(info, QStringLiteral("pack.wv")).value(4), QStringLiteral("Pack Artist"));
        QCOMPARE(InfoCells(info, QStringLiteral("mac.aiff")).value(2), QStringLiteral("AIFF"));
        QCOMPARE(InfoCells(info, QStringLiteral("mac.aiff")).value(8), QStringLiteral("Mac Title"));
        QCOMPARE(InfoCells(info, QStringLiteral("surround.mka")).value(16), QStringLiteral("6"));
        QCOMPARE(InfoCells(info, QStringLiteral("film.mp4")).value(2), QStringLiteral("MP4 (AAC)"));
        QCOMPARE(InfoCells(info, QStringLiteral("film.mp4")).value(16), QStringLiteral("2 (Stereo)"));
        QCOMPARE(InfoCells(info, QStringLiteral("silent.mkv")).value(2), QStringLiteral("Unknown"));
        QVERIFY2(info.err.contains(QStringLiteral("silent.mkv: File Error: The file holds no audio stream")),
                 qPrintable(info.err));

        // The folder listing above showed the film as "2 (Stereo)", its first audio stream. The
        // same file now has to report 22050 Hz and one channel, the values of mono.wav.
        const CliRun second = run({QStringLiteral("--info"), QStringLiteral("--stream"), QStringLiteral("2"),
                                   m_folder + QStringLiteral("/film.mp4")});
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(InfoCells(second, QStringLiteral("film.mp4")).value(15), QStringLiteral("22050 Hz"));
        QCOMPARE(InfoCells(second, QStringLiteral("film.mp4")).value(16), QStringLiteral("1 (Mono)"));
    }

    void convertsToFlacAndMp3_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("flac") << QStringLiteral("flac");
        QTest::newRow("mp3") << QStringLiteral("mp3");
    }
    void convertsToFlacAndMp3() {
        QFETCH(QString, format);
        // Each format gets its own folder, so the files of one data row cannot satisfy the checks
        // of the other.
        const QString out = path(QStringLiteral("out-") + format);
        const CliRun converted = run({QStringLiteral("--format"), format, QStringLiteral("--quiet"),
                                      QStringLiteral("--out"), out, m_folder});
        // The video without audio is skipped, the others converted.
        QCOMPARE(converted.exitCode, 1);
        QVERIFY2(converted.err.contains(QStringLiteral("Skipped, not a readable audio file")),
                 qPrintable(converted.err));
        for (const char* name : {"pack", "mac", "surround", "film"})
            QVERIFY2(QFileInfo::exists(out + u'/' + QLatin1String(name) + u'.' + format), name);
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/silent.") + format));
        // FLAC keeps the six channels; MP3 holds two, the surround mixed down.
        const QString surround = Probe(out + QStringLiteral("/surround.") + format);
        QCOMPARE(surround, format == QLatin1String("flac") ? QStringLiteral("flac,48000,6")
                                                           : QStringLiteral("mp3,48000,2"));
        // section(',', 2) keeps the text from the third field on: "flac,44100,2" gives "2".
        QCOMPARE(Probe(out + QStringLiteral("/pack.") + format).section(u',', 2), QStringLiteral("2"));
    }

    void streamChoosesTheSecondLanguage() {
        const QString out = path(QStringLiteral("out-second"));
        const CliRun converted =
            run({QStringLiteral("--format"), QStringLiteral("flac"), QStringLiteral("--stream"),
                 QStringLiteral("2"), QStringLiteral("--quiet"), QStringLiteral("--out"), out,
                 m_folder + QStringLiteral("/film.mp4")});
        QCOMPARE(converted.exitCode, 0);
        QCOMPARE(Probe(out + QStringLiteral("/film.flac")), QStringLiteral("flac,22050,1"));
        // A file of one stream has no second one.
        const CliRun none = run({QStringLiteral("--format"), QStringLiteral("flac"),
                                 QStringLiteral("--stream"), QStringLiteral("2"), QStringLiteral("--quiet"),
                                 QStringLiteral("--out"), out, m_folder + QStringLiteral("/pack.wv")});
        // The stream number is well formed and this file merely lacks it, so the run fails with 1
        // and not with the 2 of a usage error.
        QCOMPARE(none.exitCode, 1);
        QVERIFY2(none.err.contains(QStringLiteral("The file holds no such audio stream")),
                 qPrintable(none.err));
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Qt Test calls the data function after initTestCase, so m_folder is already set here.
        QTest::newRow("the read-only entry is no output")
            << QStringList{QStringLiteral("--format"), QStringLiteral("other audio"), m_folder}
            << QStringLiteral("--format must be");
        QTest::newRow("stream 0") << QStringList{QStringLiteral("--stream"), QStringLiteral("0"), m_folder}
                                  << QStringLiteral("--stream must be");
        QTest::newRow("stream text") << QStringList{QStringLiteral("--stream"), QStringLiteral("two"),
                                                    m_folder}
                                     << QStringLiteral("--stream must be");
    }
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CliRun result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
    }
};

QTEST_MAIN(TestCliOtherAudio)
#include "tst_cli_other_audio.moc"
