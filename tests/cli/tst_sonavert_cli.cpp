// sonavert-cli end to end: the real program on real files, in both directions, its usage errors,
// its --info lines, its log and exit codes, and Ctrl-C.
#include "tests/support/wav_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <dirent.h>
#include <map>
#include <sndfile.h>
#include <unistd.h>

using namespace fixture;

namespace {

// What a finished run left behind. The exit code stays -1 when the program did not end normally, a
// value that no test expects, so a crash cannot pass for a regular result.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Empty parts are dropped, so the newline at the end of a text adds no line: "a\nb\n" gives two
// entries. Blank lines in the middle vanish as well, and the line counts in the tests are
// therefore counts of lines with text.
QStringList Lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// A fixture tool (lame, oggenc) run to completion; true when it exited with 0.
bool Tool(const QString& program, const QStringList& arguments) {
    // A program that is not installed makes waitForFinished return false, so a missing tool and a
    // failing one look the same to the caller.
    QProcess process;
    process.start(program, arguments);
    // The order matters: the exit status and code mean something only once the process has
    // finished, and the code only after a normal exit. The limit is 60 seconds.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Every log line is numbered and timed as the progress window shows it.
bool AllNumberedAndTimed(const QString& text) {
    // Three or more digits, a space, a time, a space and then text: "001 12:00:00 Loading"
    // matches, "1 12:00:00 Loading" does not. Being static, the expression is built once and
    // reused by later calls.
    static const QRegularExpression pattern(QStringLiteral("^\\d{3,} \\d\\d:\\d\\d:\\d\\d \\S"));
    const QStringList lines = Lines(text);
    // all_of is true for an empty range, so an empty text has to be refused separately; otherwise
    // a run that logged nothing would count as well numbered.
    return !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [](const QString& line) {
        return pattern.match(line).hasMatch();
    });
}

} // namespace

// Starts the real program as a child process in each test and judges it from outside: exit code,
// the two output streams and the files on disk. start() launches it with a settings folder and
// home below m_dir, run() waits for it and gathers the results, and the make functions build the
// input. The tests share m_dir and m_config and keep apart by using folder names of their own. The
// exit codes checked are 0 for success, 1 when something was not converted, 2 for a usage error
// and 130 after a cancel.
class TestSonavertCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_config;

    // Only joins the name to the temporary folder and creates nothing, so folders have to be made
    // by makeWav or mkpath. Tests also rely on this: a path that was merely named must still not
    // exist after a run that should write nothing.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // `environment` adds to or overrides the test's own settings folder and home.
    QProcess* start(const QStringList& arguments, const QMap<QString, QString>& overrides = {}) {
        // The test object is the parent, yet callers delete the process themselves when they are
        // done. The parent matters when a failing QVERIFY returns early from a test and skips that
        // delete: the process object is then destroyed with the test object.
        auto* process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The rest of the system environment is kept, so that the program starts as it would from
        // a shell. Only the settings folder and the home are moved, which keeps the settings of
        // whoever runs the tests out of the results.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        // The overrides go in last because insert replaces an existing value. A caller that passes
        // XDG_CONFIG_HOME thus gets its own folder and not m_config.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            environment.insert(it.key(), it.value());
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(SONAVERT_CLI), arguments);
        // A program that cannot be started would fail each test for the same reason, so qFatal
        // ends the whole test program here. It also means that callers never receive a process
        // that did not start.
        if (!process->waitForStarted())
            qFatal("sonavert-cli did not start");
        return process;
    }

    CliRun run(const QStringList& arguments, const QMap<QString, QString>& overrides = {}) {
        QProcess* process = start(arguments, overrides);
        process->waitForFinished(120000);
        // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned
        // into -1. Both streams are read here because the process object is deleted right after.
        CliRun result{process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                      QString::fromLocal8Bit(process->readAllStandardOutput()),
                      QString::fromLocal8Bit(process->readAllStandardError())};
        delete process;
        return result;
    }

    // Records `library` in the component registry under `config`, as the build and Mendkit do.
    static bool registerComponent(const QString& config, const QString& library) {
        // The registration tool is looked up in the folder of the program under test, so the two
        // come from the same build.
        const QString program = QFileInfo(QStringLiteral(SONAVERT_CLI)).path();
        QProcess registration;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The registry lives below the folder given here, and each folder can hold a different
        // component. The tests use this: m_config gets the WMA component from the program's
        // folder, while "stalling-config" gets the stalling one, and neither sees the other.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        registration.setProcessEnvironment(environment);
        registration.start(program + QStringLiteral("/sonavert-regsvr"), {library, QStringLiteral("/s")});
        return registration.waitForFinished() && registration.exitCode() == 0;
    }

    // What the stalling component logged in a run, one event a line.
    static QStringList ComponentEvents(const QString& log) {
        QFile file(log);
        // A log that does not exist gives an empty list, the same as a log without events. A run
        // that is expected not to touch the component is therefore compared with an empty list,
        // with no file needed.
        return file.open(QIODevice::ReadOnly) ? Lines(QString::fromUtf8(file.readAll())) : QStringList();
    }

    // Creates the folder of the file too, so callers can name a path several levels deep. The
    // length in frames is the rate times the seconds, cut to a whole number: the defaults give
    // 44100 * 1.5 = 66150 frames, and 8000 Hz for 0.2 s gives 1600.
    void makeWav(const QString& file, int rate = 44100, int channels = 2, double seconds = 1.5) {
        QDir().mkpath(QFileInfo(file).path());
        // QVERIFY in a helper returns only from that helper, and the test would go on without its
        // input. qFatal stops the whole program at the point where the file could not be written.
        if (!WriteToneWav(file, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, int64_t(rate * seconds)))
            qFatal("cannot write %s", qPrintable(file));
    }

    void makeMp3(const QString& file) {
        const QString wav = file + QStringLiteral(".source.wav");
        makeWav(wav);
        // The tags are part of the test data: infoLines expects the non-ASCII artist and title and
        // the "3/12" track number in the cells of this file. Changing them here means changing
        // them there.
        if (!Tool(QStringLiteral("lame"),
                  {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                   QStringLiteral("--ta"), QStringLiteral("Ärtist"), QStringLiteral("--tt"),
                   QStringLiteral("Tïtle"), QStringLiteral("--tn"), QStringLiteral("3/12"),
                   QStringLiteral("--add-id3v2"), wav, file}))
            qFatal("lame failed");
        // The WAV was written beside the MP3. Left in place, it would turn up as one more audio
        // file when a test gives the whole folder to the program, and the counts of rows and
        // outputs would be off.
        QFile::remove(wav);
    }

    // The default rate and channel count are the values that infoLines expects for voice.ogg,
    // "22050 Hz" and "1 (Mono)". They differ from those of makeWav, so a row that took its figures
    // from the wrong file would show.
    void makeOgg(const QString& file, int rate = 22050, int channels = 1) {
        const QString wav = file + QStringLiteral(".source.wav");
        makeWav(wav, rate, channels);
        // Two ARTIST fields: oggenc writes the first, vorbiscomment appends the second.
        if (!Tool(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-a"),
                                             QStringLiteral("Artist A"), QStringLiteral("-o"), file, wav}) ||
            !Tool(QStringLiteral("vorbiscomment"),
                  {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("ARTIST=Artist B"), file}))
            qFatal("oggenc or vorbiscomment failed");
        QFile::remove(wav);
    }

    static SF_INFO WavInfo(const QString& file) {
        // libsndfile wants the format field to be zero when a file is opened for reading, so the
        // structure starts out cleared. It is cleared again if the open fails, so callers then
        // compare with zeros and their checks fail instead of reading leftovers.
        SF_INFO info{};
        SNDFILE* sound = sf_open(QFile::encodeName(file).constData(), SFM_READ, &info);
        if (sound)
            sf_close(sound);
        else
            info = SF_INFO{};
        return info;
    }

    // Duration in seconds and codec of a file, as ffprobe sees it.
    static QString Probe(const QString& file) {
        // Gives one line for each stream with codec, sample rate and channel count, such as
        // "mp3,44100,2"; p=0 leaves out the section name that ffprobe would put in front. If the
        // file does not exist, nothing is printed and the result is an empty string, so comparing
        // it also proves that the output is there.
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                     QStringLiteral("csv=p=0"), file});
        probe.waitForFinished();
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase() {
        // Qt Test runs this before the other test functions and before their data functions. The
        // folders are real because the help text is later expected to name home/Music as the
        // default output folder.
        m_config = path(QStringLiteral("config"));
        QDir().mkpath(m_config);
        QDir().mkpath(path(QStringLiteral("home/Music")));
    }

    void helpAndVersion() {
        const CliRun help = run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("--same-as-source")));
        // Where the outputs go without --out: the output folder of Config.ini, by default the music folder.
        QVERIFY2(help.out.contains(QDir::toNativeSeparators(path(QStringLiteral("home/Music/")))),
                 qPrintable(help.out));
        QVERIFY(
            help.out.contains(QDir::toNativeSeparators(m_config + QStringLiteral("/Sonavert/Config.ini"))));
        QVERIFY(help.out.contains(QStringLiteral("skipped as unreadable")));
        const CliRun version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        // The version is written out as text, so this line has to change together with the
        // program's version.
        QVERIFY(version.out.contains(QStringLiteral("Sonavert 7.2.8")));
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The rows hold placeholders, which usageErrors replaces with real paths before the run.
        // "@wav" becomes an existing WAV file and "@out" a folder that is never created.
        const QString wav = QStringLiteral("@wav");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--fast"), wav} << QStringLiteral("unknown option");
        QTest::newRow("bad format") << QStringList{QStringLiteral("--format"), QStringLiteral("aiff"), wav}
                                    << QStringLiteral("--format must be");
        // This row also uses the "--format=mp3" spelling, while the others give the value as an
        // argument of its own. The error has to be about the bit rate, which shows that the joined
        // form was understood.
        QTest::newRow("bit rate not in the table")
            << QStringList{QStringLiteral("--format=mp3"), QStringLiteral("--bitrate"), QStringLiteral("100"),
                           wav}
            << QStringLiteral("--bitrate must be");
        QTest::newRow("bit rate for Ogg")
            << QStringList{QStringLiteral("--format"), QStringLiteral("ogg"), QStringLiteral("--bitrate"),
                           QStringLiteral("128"), wav}
            << QStringLiteral("does not apply to OGG");
        QTest::newRow("rate not in the table")
            << QStringList{QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--rate"),
                           QStringLiteral("44000"), wav}
            << QStringLiteral("--rate must be");
        QTest::newRow("joint stereo for WAV")
            << QStringList{QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--channels"),
                           QStringLiteral("joint"), wav}
            << QStringLiteral("--channels must be auto, mono or stereo");
        // Values just outside the range are used where the limits are known from other tests: 10
        // is accepted as Ogg quality in ctrlCCancels, so 11 is the first one too high. In the same
        // way FLAC compression 8 is accepted in flacAtEachCompression and 9 is refused here.
        QTest::newRow("quality out of range")
            << QStringList{QStringLiteral("--format"), QStringLiteral("ogg"), QStringLiteral("--quality"),
                           QStringLiteral("11"), wav}
            << QStringLiteral("--quality must be");
        QTest::newRow("compression out of range")
            << QStringList{QStringLiteral("--format"), QStringLiteral("flac"),
                           QStringLiteral("--compression"), QStringLiteral("9"), wav}
            << QStringLiteral("--compression must be");
        QTest::newRow("compression for Ogg")
            << QStringList{QStringLiteral("--format"), QStringLiteral("ogg"), QStringLiteral("--compression"),
                           QStringLiteral("5"), wav}
            << QStringLiteral("does not apply to OGG");
        // For AAC the message spells out the range, from 32 to 320, and 31 is the nearest value
        // below it. The MP3 row above is refused for another reason, since 100 lies between
        // accepted rates.
        QTest::newRow("AAC bit rate out of range")
            << QStringList{QStringLiteral("--format"), QStringLiteral("aac"), QStringLiteral("--bitrate"),
                           QStringLiteral("31"), wav}
            << QStringLiteral("--bitrate must be a whole number from 32 to 320 for AAC output");
        QTest::newRow("AAC quality out of range")
            << QStringList{QStringLiteral("--format"), QStringLiteral("aac"), QStringLiteral("--quality"),
                           QStringLiteral("6"), wav}
            << QStringLiteral("--quality must be a whole number from 1 to 5 for AAC output");
        QTest::newRow("AAC vbr neither on nor off")
            << QStringList{QStringLiteral("--format"), QStringLiteral("aac"), QStringLiteral("--vbr"),
                           QStringLiteral("1"), wav}
            << QStringLiteral("--vbr must be on or off");
        QTest::newRow("bit rate for ALAC")
            << QStringList{QStringLiteral("--format"), QStringLiteral("alac"), QStringLiteral("--bitrate"),
                           QStringLiteral("128"), wav}
            << QStringLiteral("does not apply to ALAC");
        // The message lists the accepted names and quotes the one given. A new output format
        // therefore has to be added to this text as well.
        QTest::newRow("format names every format")
            << QStringList{QStringLiteral("--format"), QStringLiteral("m4a"), wav}
            << QStringLiteral("--format must be wav, mp3, wma, ogg, flac, opus, aac or alac, not \"m4a\"");
        QTest::newRow("profile out of range")
            << QStringList{QStringLiteral("--format"), QStringLiteral("wma"), QStringLiteral("--profile"),
                           QStringLiteral("5"), wav}
            << QStringLiteral("--profile must be");
        QTest::newRow("unknown layout")
            << QStringList{QStringLiteral("--layout"), QStringLiteral("deep"), wav}
            << QStringLiteral("--layout must be flat, tree or tags");
        QTest::newRow("unknown replaygain scope")
            << QStringList{QStringLiteral("--replaygain"), QStringLiteral("disc"), wav}
            << QStringLiteral("--replaygain must be track or album, not \"disc\"");
        QTest::newRow("unknown normalize scope")
            << QStringList{QStringLiteral("--normalize"), QStringLiteral("disc"), wav}
            << QStringLiteral("--normalize must be track or album, not \"disc\"");
        QTest::newRow("tags and normalizing together")
            << QStringList{QStringLiteral("--replaygain"), QStringLiteral("track"),
                           QStringLiteral("--normalize"), QStringLiteral("album"), wav}
            << QStringLiteral("--replaygain and --normalize exclude each other");
        QTest::newRow("loudness without --info") << QStringList{QStringLiteral("--loudness"), wav}
                                                 << QStringLiteral("--loudness goes with --info");
        // A pattern is checked before anything is converted: "../" would place the output beside
        // the output folder and not in it.
        QTest::newRow("pattern leaving the output folder")
            << QStringList{QStringLiteral("--pattern"), QStringLiteral("../{title}"), wav}
            << QStringLiteral("--pattern: The name pattern must stay within the output folder.");
        QTest::newRow("dry run with --info")
            << QStringList{QStringLiteral("--info"), QStringLiteral("--dry-run"), wav}
            << QStringLiteral("--info takes no conversion options");
        QTest::newRow("too many jobs") << QStringList{QStringLiteral("--jobs"), QStringLiteral("17"), wav}
                                       << QStringLiteral("--jobs must be");
        // The output folder is given as the path of the WAV file itself. The path exists, so the
        // refusal must come from its not being a folder.
        QTest::newRow("output folder is a file")
            << QStringList{QStringLiteral("--out"), QStringLiteral("@wav"), wav}
            << QStringLiteral("--out must name a folder;");
        QTest::newRow("two destinations") << QStringList{QStringLiteral("--out"), QStringLiteral("@out"),
                                                         QStringLiteral("--same-as-source"), wav}
                                          << QStringLiteral("exclude each other");
        // The option stands last, after the file, so nothing follows that could be taken for its
        // value.
        QTest::newRow("missing value")
            << QStringList{wav, QStringLiteral("--format")} << QStringLiteral("--format needs a value");
        // The path lies below the output folder that no row ever creates, so the file cannot
        // exist.
        QTest::newRow("missing file")
            << QStringList{QStringLiteral("@out/none.wav")} << QStringLiteral("no such file or folder");
        QTest::newRow("nothing given") << QStringList{} << QStringLiteral("no files or folders given");
    }

    // A usage error names the problem, exits with 2 and converts nothing.
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The rows share this folder name, and the test checks at the end that it does not exist.
        // If one row did create it, the rows after it would fail too, so the first failing row is
        // the one to look at.
        const QString out = path(QStringLiteral("usage-out"));
        const QString wav = path(QStringLiteral("usage.wav"));
        makeWav(wav);
        // The replacement works inside the text of an argument, which is needed for
        // "@out/none.wav", and an argument without a placeholder stays as it is.
        for (QString& argument : arguments)
            argument.replace(QStringLiteral("@wav"), wav).replace(QStringLiteral("@out"), out);

        const CliRun result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // The message belongs on the error stream alone. Output on the normal stream would mean
        // that the program had started to list or convert before it refused.
        QVERIFY(result.out.isEmpty());
        QVERIFY(!QFileInfo::exists(out));
    }

    // --info prints the header and one line of the eighteen cells per file, as the list shows them.
    void infoLines() {
        const QString folder = path(QStringLiteral("info dir"));
        makeWav(folder + QStringLiteral("/tone.wav"));
        // The file is shorter than a second on purpose: its length cell is expected to be empty
        // below, while the 1.5 s of tone.wav show as "00:00:01". The upper-case extension checks
        // that the file is still taken for a WAV.
        makeWav(folder + QStringLiteral("/six.WAV"), 48000, 6, 0.6);
        makeMp3(folder + QStringLiteral("/song.mp3"));
        makeOgg(folder + QStringLiteral("/sub/voice.ogg"));
        QFile fake(folder + QStringLiteral("/fake.mp3"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not audio at all\n");
        fake.close();

        const CliRun result = run({QStringLiteral("--info"), QStringLiteral("--recursive"), folder});
        QCOMPARE(result.exitCode, 0);
        const QStringList lines = Lines(result.out);
        // One header and five files: two WAV, the MP3, the Ogg file in the subfolder and fake.mp3,
        // which gets a row although it cannot be read. An unreadable file does not change the exit
        // code of --info either.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0].split(u'\t').size(), 18);
        QVERIFY(lines[0].startsWith(QStringLiteral("Name\tPath\tType\tTag\tArtist")));
        QMap<QString, QStringList> rows;
        for (const QString& line : lines.mid(1)) {
            const QStringList cells = line.split(u'\t');
            QCOMPARE(cells.size(), 18);
            // Keyed by the Name cell, so the checks below do not depend on the row order. This
            // works because no two files in the folder have the same name.
            rows.insert(cells[0], cells);
        }
        // Folder order: WAV files, then MP3 files, then the subfolder.
        QCOMPARE(lines[1].section(u'\t', 0, 0), QStringLiteral("six.WAV"));
        QCOMPARE(lines.last().section(u'\t', 0, 0), QStringLiteral("voice.ogg"));

        const QStringList tone = rows.value(QStringLiteral("tone.wav"));
        QCOMPARE(tone[1], folder + u'/');
        QCOMPARE(tone[2], QStringLiteral("WAV"));
        // mid(14) takes the last four cells: length, sample rate, channels and bit rate. The
        // length is cut to whole seconds, so 1.5 s reads as one second.
        QCOMPARE(tone.mid(14), (QStringList{QStringLiteral("00:00:01"), QStringLiteral("44100 Hz"),
                                            QStringLiteral("2 (Stereo)"), QStringLiteral("1445 kbps")}));
        const QStringList six = rows.value(QStringLiteral("six.WAV"));
        QCOMPARE(six.mid(14, 3), (QStringList{QString(), QStringLiteral("48000 Hz"), QStringLiteral("6")}));
        const QStringList song = rows.value(QStringLiteral("song.mp3"));
        // Only the beginning is compared, which leaves the minor version of the tag to lame. The
        // bit rate is checked by its unit alone for a similar reason, as it depends on the
        // encoder.
        QVERIFY2(song[3].startsWith(QStringLiteral("ID3v2.")), qPrintable(song[3]));
        QCOMPARE(song[4], QStringLiteral("Ärtist"));
        QCOMPARE(song[7], QStringLiteral("3/12"));
        QCOMPARE(song[8], QStringLiteral("Tïtle"));
        QVERIFY2(song[17].endsWith(QStringLiteral(" kbps")), qPrintable(song[17]));
        const QStringList voice = rows.value(QStringLiteral("voice.ogg"));
        QCOMPARE(voice[3], QStringLiteral("Vorbis Comment"));
        // The file holds two ARTIST fields, and the cell shows both, joined with a space and in
        // the order they were written.
        QCOMPARE(voice[4], QStringLiteral("Artist A Artist B"));
        QCOMPARE(voice.mid(15, 2), (QStringList{QStringLiteral("22050 Hz"), QStringLiteral("1 (Mono)")}));
        // Not MPEG audio: the library's message goes to the terminal and the Type cell says so.
        QCOMPARE(rows.value(QStringLiteral("fake.mp3"))[2], QStringLiteral("Unknown"));
        QVERIFY2(result.err.contains(QStringLiteral("Trouble with mpg123: ")), qPrintable(result.err));
    }

    // An album image with its cue sheet: --info lists the tracks, not the image, whether the folder or
    // the sheet is given; converting the folder makes one tagged output per track, named by the layout.
    void cueSheetTracks() {
        const QString folder = path(QStringLiteral("cue album"));
        makeWav(folder + QStringLiteral("/album.wav"), 44100, 2, 3.0);
        makeWav(folder + QStringLiteral("/single.wav"));
        QFile sheet(folder + QStringLiteral("/album.cue"));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        // Cue times are minutes, seconds and frames, with 75 frames to the second. INDEX 01 of the
        // second track at 00:01:40 is 1 + 40/75, about 1.53 s, which leaves about 1.47 s of the 3
        // s image and the length cell "00:00:01". The gap from INDEX 00 to INDEX 01 does not count
        // as part of that track.
        sheet.write("PERFORMER \"Ärtist\"\nTITLE \"Älbum\"\nFILE \"album.wav\" WAVE\n"
                    "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                    "  TRACK 02 AUDIO\n    TITLE \"Twö\"\n    INDEX 00 00:01:00\n    INDEX 01 00:01:40\n");
        sheet.close();

        // Collects the Name cell of each row in order; mid(1) drops the header line.
        const auto names = [](const CliRun& result) {
            QStringList first;
            for (const QString& line : Lines(result.out).mid(1))
                first << line.section(u'\t', 0, 0);
            return first;
        };
        const CliRun byFolder = run({QStringLiteral("--info"), folder});
        QCOMPARE(byFolder.exitCode, 0);
        QCOMPARE(names(byFolder), (QStringList{QStringLiteral("01 - One"), QStringLiteral("02 - Twö"),
                                               QStringLiteral("single.wav")}));
        // Index 0 is the header and index 1 the first track, so this is the row of the second one.
        // Artist and album come from the top of the sheet, because the track itself gives only a
        // title.
        const QStringList two = Lines(byFolder.out)[2].split(u'\t');
        QCOMPARE(two[1], folder + u'/');
        QCOMPARE(two[4], QStringLiteral("Ärtist"));
        QCOMPARE(two[6], QStringLiteral("Älbum"));
        QCOMPARE(two[7], QStringLiteral("2"));
        QCOMPARE(two[8], QStringLiteral("Twö"));
        QCOMPARE(two[14], QStringLiteral("00:00:01")); // 1.6 s from its INDEX 01 to the end
        const CliRun bySheet = run({QStringLiteral("--info"), folder + QStringLiteral("/album.cue")});
        QCOMPARE(bySheet.exitCode, 0);
        QCOMPARE(names(bySheet), (QStringList{QStringLiteral("01 - One"), QStringLiteral("02 - Twö")}));

        const QString out = path(QStringLiteral("cue out"));
        const CliRun converted =
            run({QStringLiteral("--format"), QStringLiteral("opus"), QStringLiteral("--out"), out,
                 QStringLiteral("--layout"), QStringLiteral("tags"), folder});
        QVERIFY2(converted.exitCode == 0, qPrintable(converted.err));
        // Three outputs: the two tracks and single.wav, which no sheet mentions. The image is
        // replaced by its tracks, and the check further down makes sure that no album.opus
        // appears.
        QCOMPARE(converted.out.count(QStringLiteral("Converting status: OK.")), 3);
        // The source runs at 44100 Hz, but Opus decodes at 48000 Hz, so this is the rate that
        // ffprobe reports.
        QCOMPARE(Probe(out + QStringLiteral("/Ärtist/Älbum/01 - One.opus")), QStringLiteral("opus,48000,2"));
        QCOMPARE(Probe(out + QStringLiteral("/Ärtist/Älbum/02 - Twö.opus")), QStringLiteral("opus,48000,2"));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Unknown Artist/Unknown Album/album.opus")));

        // A lossless track verifies against what was written, and counts as up to date by its own
        // length on the next run.
        const QString flacOut = path(QStringLiteral("cue flac"));
        // The same arguments serve both runs. The first has to write and verify the two tracks,
        // the second has to find them up to date, so the folder must not change in between.
        const QStringList toFlac{QStringLiteral("--format"),
                                 QStringLiteral("flac"),
                                 QStringLiteral("--out"),
                                 flacOut,
                                 QStringLiteral("--skip-existing"),
                                 QStringLiteral("--verify"),
                                 folder + QStringLiteral("/album.cue")};
        const CliRun first = run(toFlac);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QCOMPARE(QDir(flacOut).entryList(QDir::Files),
                 (QStringList{QStringLiteral("01 - One.flac"), QStringLiteral("02 - Twö.flac")}));
        const CliRun second = run(toFlac);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        QCOMPARE(second.out.count(QStringLiteral("Skipped, up to date: ")), 2);

        // A sheet's WMA image is read through the component, which starts for it as for a WMA file.
        const QString program = QFileInfo(QStringLiteral(SONAVERT_CLI)).path();
        // The component is registered in m_config, which the following tests use too. The
        // registration stays there, since nothing removes it.
        QVERIFY(registerComponent(m_config, program + QStringLiteral("/NCTWMAFile2.dll")));
        const QString wmaFolder = path(QStringLiteral("cue wma"));
        QVERIFY(QDir().mkpath(wmaFolder));
        QVERIFY(Tool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                      folder + QStringLiteral("/album.wav"), QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                      wmaFolder + QStringLiteral("/album.wma")}));
        QVERIFY(QFile::copy(folder + QStringLiteral("/album.cue"), wmaFolder + QStringLiteral("/album.cue")));
        QFile wmaSheet(wmaFolder + QStringLiteral("/album.cue"));
        QVERIFY(wmaSheet.open(QIODevice::ReadWrite));
        // The copied sheet has to name the WMA image, or its tracks would point to a WAV file that
        // is not in this folder. The file is emptied before the new text goes in, so no rest of
        // the old text can remain whatever the lengths.
        const QByteArray text = wmaSheet.readAll().replace("album.wav", "album.wma");
        QVERIFY(wmaSheet.resize(0) && wmaSheet.write(text) == text.size());
        wmaSheet.close();
        const CliRun wma = run({QStringLiteral("--info"), wmaFolder + QStringLiteral("/album.cue")});
        QVERIFY2(wma.exitCode == 0, qPrintable(wma.err));
        const QStringList wmaLines = Lines(wma.out);
        QCOMPARE(wmaLines.size(), 3);
        QCOMPARE(wmaLines[1].section(u'\t', 2, 2), QStringLiteral("WMA"));
        // section with 15 and 16 returns both cells with the tab between them, so one comparison
        // covers rate and channels.
        QCOMPARE(wmaLines[2].section(u'\t', 15, 16), QStringLiteral("44100 Hz\t2 (Stereo)"));
    }

    // --info --loudness decodes each file and adds its figures, as ffmpeg's meter gives them; a file that
    // cannot be decoded gets empty cells.
    void infoWithLoudness() {
        const QString folder = path(QStringLiteral("info loudness"));
        makeWav(folder + QStringLiteral("/tone.wav"), 44100, 2, 3);
        QFile fake(folder + QStringLiteral("/fake.mp3"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not audio at all\n");
        fake.close();

        const CliRun result = run({QStringLiteral("--info"), QStringLiteral("--loudness"),
                                   QStringLiteral("--jobs"), QStringLiteral("2"), folder});
        QCOMPARE(result.exitCode, 0);
        const QStringList lines = Lines(result.out);
        QCOMPARE(lines.size(), 3);
        // The usual eighteen cells come first, so the loudness columns start at index 18, and a
        // full row has 21 cells.
        QCOMPARE(lines[0].split(u'\t').mid(18),
                 (QStringList{QStringLiteral("Loudness (LUFS)"), QStringLiteral("Range (LU)"),
                              QStringLiteral("True Peak (dBTP)")}));
        QMap<QString, QStringList> rows;
        for (const QString& line : lines.mid(1))
            rows.insert(line.section(u'\t', 0, 0), line.split(u'\t'));
        // Compared with a list of three empty strings and not with an empty list: the cells must
        // be there, just without a value. If the row itself were missing, mid(18) would give an
        // empty list and the check would fail.
        QCOMPARE(rows.value(QStringLiteral("fake.mp3")).mid(18), QStringList(3, QString()));
        const QStringList tone = rows.value(QStringLiteral("tone.wav"));
        QCOMPARE(tone.size(), 21);

        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
                      folder + QStringLiteral("/tone.wav"), QStringLiteral("-af"),
                      QStringLiteral("ebur128=peak=true"), QStringLiteral("-f"), QStringLiteral("null"),
                      QStringLiteral("-")});
        QVERIFY(ffmpeg.waitForFinished(30000));
        const QString report = QString::fromUtf8(ffmpeg.readAllStandardError());
        // ffmpeg prints running values while it measures, so the search starts at the last
        // "Summary:". The match is case-sensitive, which lets "Peak" pass over the heading "True
        // peak:" and find the figure below it. The number is the first capture, sign included.
        const auto figure = [&](const QString& label) {
            const QRegularExpression pattern(label + QStringLiteral(":\\s+(-?[0-9.]+)"));
            return pattern.match(report, report.lastIndexOf(QStringLiteral("Summary:")))
                .captured(1)
                .toDouble();
        };
        const QString shown = tone.join(u' ');
        // Both sides are rounded to one decimal, so two readings of the same loudness can differ
        // by 0.1. The limit of 0.15 allows for that and for the inexact decimals of a double, but
        // not for a difference of 0.2.
        QVERIFY2(std::abs(tone[18].toDouble() - figure(QStringLiteral("I"))) <= 0.15, qPrintable(shown));
        QVERIFY2(std::abs(tone[20].toDouble() - figure(QStringLiteral("Peak"))) <= 0.15, qPrintable(shown));
        // A steady tone has no loudness range; ffmpeg counts the windows that the start fills only in
        // part, and gives a short file a range of its own.
        QCOMPARE(tone[19], QStringLiteral("0.0"));
    }

    // --info reads on several threads and prints what one thread prints, byte for byte: the lines in
    // the same order and the messages of damaged files and unreadable names where they came before,
    // for every format it reads, names in any script, in a folder and its subfolders.
    void infoIsTheSameOnEveryThreadCount() {
        const QString program = QFileInfo(QStringLiteral(SONAVERT_CLI)).path();
        QVERIFY(registerComponent(m_config, program + QStringLiteral("/NCTWMAFile2.dll")));
        const QString made = path(QStringLiteral("threads-made"));
        makeWav(made + QStringLiteral("/tone.wav"), 44100, 2, 1.0);
        makeMp3(made + QStringLiteral("/song.mp3"));
        makeOgg(made + QStringLiteral("/voice.ogg"));
        const struct {
            const char* name;
            const char* codec;
        } encoded[] = {{"Ωμέγα.flac", "flac"},
                       {"日本語.opus", "libopus"},
                       {"Ärger.m4a", "aac"},
                       {"Привет.wma", "wmav2"}};
        for (const auto& file : encoded) {
            QVERIFY(Tool(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                          QStringLiteral("-i"), made + QStringLiteral("/tone.wav"),
                          QStringLiteral("-metadata"), QStringLiteral("title=Tïtle"), QStringLiteral("-c:a"),
                          QString::fromLatin1(file.codec), made + u'/' + QString::fromUtf8(file.name)}));
        }
        QFile fake(made + QStringLiteral("/fake.mp3"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not audio at all\n");
        fake.close();
        QFile junk(made + QStringLiteral("/junk.wav"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("RIFF....nonsense");
        junk.close();

        // The same files three times over: at the top, in a subfolder and one below it.
        const QString folder = path(QStringLiteral("threads"));
        // The list is taken once the sources are complete. It holds nine names: tone, song, voice,
        // the four encoded files, fake and junk, as the make functions have removed their
        // temporary WAV files.
        const QStringList names = QDir(made).entryList(QDir::Files);
        for (const QString& sub : {QString(), QStringLiteral("/sub"), QStringLiteral("/sub/deeper")}) {
            QVERIFY(QDir().mkpath(folder + sub));
            for (const QString& name : names)
                QVERIFY(QFile::copy(made + u'/' + name, folder + sub + u'/' + name));
            // A lone 0xE9 byte is not valid UTF-8 and cannot be written as a QString path, so this
            // copy is made from raw bytes. It goes straight to the target folders and is not in
            // `names`, which is why the count below adds one.
            QVERIFY(CopyUnderRawName(made + QStringLiteral("/tone.wav"), folder + sub, "caf\xe9.wav"));
        }

        std::map<int, CliRun> runs;
        // The run with one job comes first and is the reference. The checks on counts and types
        // look at that run alone; the second run is then compared with it as a whole.
        for (int jobs : {1, 2}) {
            runs[jobs] = run({QStringLiteral("--info"), QStringLiteral("--jobs"), QString::number(jobs),
                              QStringLiteral("--recursive"), folder});
            QVERIFY2(runs[jobs].exitCode == 0, qPrintable(runs[jobs].err));
        }
        const QStringList lines = Lines(runs[1].out);
        // One header plus three folders of nine listed files and one badly named one: 1 + 3 * (9 +
        // 1) = 31 lines.
        QCOMPARE(lines.size(), 1 + 3 * (names.size() + 1));
        // The tabs on both sides make the text match a whole cell, so a type name inside a file
        // name or a title does not count.
        for (const char* type :
             {"\tWAV\t", "\tMP3\t", "\tOGG\t", "\tFLAC\t", "\tOPUS\t", "\tM4A\t", "\tWMA\t", "\tUnknown\t"})
            QVERIFY2(runs[1].out.contains(QLatin1String(type)), type);
        // Each of the three folders holds one fake.mp3 and one badly named file, so each message
        // has to appear three times: not lost, and not reported twice by different threads.
        QCOMPARE(runs[1].err.count(QStringLiteral("Trouble with mpg123: ")), 3);
        QCOMPARE(runs[1].err.count(QStringLiteral("The file name is not valid UTF-8")), 3);
        QCOMPARE(runs[2].out, runs[1].out);
        QCOMPARE(runs[2].err, runs[1].err);
    }

    // WAV files of a folder tree to MP3 in an output folder with awkward characters, and the MP3 and
    // Ogg files back to WAV next to their sources; unreadable files are skipped, nothing overwritten.
    void convertsInBothDirections() {
        // The folder name starts with a dot. It is given to the program directly, so its being a
        // hidden folder must not keep it from being walked.
        const QString folder = path(QStringLiteral("convert/.src"));
        makeWav(folder + QStringLiteral("/a b.wav"));
        makeWav(folder + QStringLiteral("/nested/Ç.WAV"), 22050, 1);
        QFile junk(folder + QStringLiteral("/junk.wav"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("RIFF....nonsense");
        junk.close();
        const QString out = path(QStringLiteral("convert/out dir/Ünïcode"));

        const CliRun toMp3 =
            run({QStringLiteral("--format"), QStringLiteral("mp3"), QStringLiteral("--bitrate"),
                 QStringLiteral("192"), QStringLiteral("--out"), out, QStringLiteral("--recursive"), folder});
        // junk.wav is skipped, so not every file was converted; the others still are.
        QVERIFY2(toMp3.exitCode == 1, qPrintable(toMp3.err));
        QVERIFY(toMp3.err.contains(QStringLiteral("Skipped, not a readable audio file: ")));
        QVERIFY(AllNumberedAndTimed(toMp3.out));
        QVERIFY(toMp3.out.contains(QStringLiteral("Finished converting, all done ^_^")));
        // Two files are converted: "a b.wav" and the one in the subfolder. Both outputs land
        // directly in the output folder, since no layout is asked for, and the 22050 Hz mono
        // source keeps its rate and channel.
        QCOMPARE(toMp3.out.count(QStringLiteral("Converting status: OK.")), 2);
        QVERIFY(toMp3.err.contains(QStringLiteral("Error : could not open file : ")));
        QVERIFY(toMp3.err.contains(QStringLiteral("junk.wav")));
        QCOMPARE(Probe(out + QStringLiteral("/a b.mp3")), QStringLiteral("mp3,44100,2"));
        QCOMPARE(Probe(out + QStringLiteral("/Ç.mp3")), QStringLiteral("mp3,22050,1"));

        const QString mp3 = out + QStringLiteral("/a b.mp3");
        makeOgg(out + QStringLiteral("/voice.ogg"));
        makeWav(out + QStringLiteral("/a b.wav"), 8000, 1, 0.1); // already there: must survive
        // The bytes are read before the run, to be compared with the file afterwards. The file is
        // 8000 Hz mono and 0.1 s long, quite unlike the conversion's result, so an overwrite could
        // not go unnoticed.
        const QByteArray before = [&] {
            QFile file(out + QStringLiteral("/a b.wav"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Two files are named directly, with their outputs going beside them. "a b.wav" is already
        // taken there, so the converted MP3 has to become "a b (2).wav".
        const CliRun toWav = run({QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--rate"),
                                  QStringLiteral("48000"), QStringLiteral("--wav-format"),
                                  QStringLiteral("s16"), QStringLiteral("--same-as-source"),
                                  QStringLiteral("--quiet"), mp3, out + QStringLiteral("/voice.ogg")});
        QVERIFY2(toWav.exitCode == 0, qPrintable(toWav.err));
        QVERIFY(toWav.out.isEmpty());
        QFile kept(out + QStringLiteral("/a b.wav"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
        const SF_INFO fromMp3 = WavInfo(out + QStringLiteral("/a b (2).wav"));
        QCOMPARE(fromMp3.samplerate, 48000);
        QCOMPARE(fromMp3.channels, 2);
        // MP3 stores whole frames, and the encoder adds some silence at the start and the end. A
        // frame of 1152 samples at 44100 Hz lasts about 26 ms, so the limit of 0.06 s leaves room
        // for roughly two frames.
        QVERIFY(qAbs(double(fromMp3.frames) / 48000 - 1.5) < 0.06);
        const SF_INFO fromOgg = WavInfo(out + QStringLiteral("/voice.wav"));
        QCOMPARE(fromOgg.samplerate, 48000);
        QCOMPARE(fromOgg.channels, 1);
    }

    // FLAC by name, at the compression level asked for: a smaller file at 8 than at 0, the same audio.
    void flacAtEachCompression() {
        const QString source = path(QStringLiteral("flac/tone.wav"));
        makeWav(source, 48000, 2, 2.0);
        qint64 sizes[2] = {};
        for (int i = 0; i < 2; ++i) {
            // The index times 8 gives the levels 0 and 8, each with a folder of its own so that
            // both files can be named tone.flac. The format is given in capitals here, which the
            // program has to accept as well.
            const QString out = path(QStringLiteral("flac/level%1").arg(i * 8));
            const CliRun result =
                run({QStringLiteral("--format"), QStringLiteral("FLAC"), QStringLiteral("--compression"),
                     QString::number(i * 8), QStringLiteral("--out"), out, source});
            QVERIFY2(result.exitCode == 0, qPrintable(result.err));
            const QString flac = out + QStringLiteral("/tone.flac");
            QCOMPARE(Probe(flac), QStringLiteral("flac,48000,2"));
            sizes[i] = QFileInfo(flac).size();
        }
        QVERIFY2(sizes[1] < sizes[0], qPrintable(QStringLiteral("%1 %2").arg(sizes[0]).arg(sizes[1])));
    }

    // A folder's tree is kept below the output folder, or names come from a pattern; a dry run prints
    // the same pairs, taken names resolved, and writes nothing.
    void layouts_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("outputs"); // below the output folder, in the folder walk's order
        // The second column gives the expected path of top.wav first and of deep.wav second, and
        // layouts() relies on that order.
        QTest::newRow("flat") << QStringList{}
                              << QStringList{QStringLiteral("top.wav"), QStringLiteral("deep.wav")};
        QTest::newRow("tree") << QStringList{QStringLiteral("--layout"), QStringLiteral("tree")}
                              << QStringList{QStringLiteral("top.wav"), QStringLiteral("A/B/deep.wav")};
        // {folder} stands for the source's folder below the one given on the command line. For
        // top.wav that is empty, and the slash after it has to go too: the result is "x-top.wav",
        // while the deep file becomes "A/B/x-deep.wav".
        QTest::newRow("pattern") << QStringList{QStringLiteral("--pattern"),
                                                QStringLiteral("{folder}/x-{name}")}
                                 << QStringList{QStringLiteral("x-top.wav"),
                                                QStringLiteral("A/B/x-deep.wav")};
    }
    void layouts() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, outputs);
        const QString library = path(QStringLiteral("library"));
        makeWav(library + QStringLiteral("/top.wav"), 8000, 1, 0.2);
        makeWav(library + QStringLiteral("/A/B/deep.wav"), 8000, 1, 0.2);
        const auto write = [](const QString& file, const QByteArray& bytes) {
            QFile image(file);
            return image.open(QIODevice::WriteOnly) && image.write(bytes) == bytes.size();
        };
        QVERIFY(write(library + QStringLiteral("/A/B/cover.jpg"), QByteArray("\xFF\xD8\xFF cover bytes")));
        QVERIFY(write(library + QStringLiteral("/Folder.png"), QByteArray("the library's own")));
        // The data tag is part of the folder name, so each row starts without outputs from the
        // rows before it. The library is shared by the rows and has the same content each time.
        const QString out = path(QStringLiteral("layout-%1").arg(QLatin1String(QTest::currentDataTag())));
        const QStringList arguments =
            QStringList{QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--recursive"),
                        QStringLiteral("--out"), out} +
            options + QStringList{library};

        const CliRun dry = run(arguments + QStringList{QStringLiteral("--dry-run")});
        QVERIFY2(dry.exitCode == 0, qPrintable(dry.err));
        // This has to be checked before the mkpath below, which creates the very folder that the
        // dry run must not create.
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(QDir().mkpath(out));
        // Placed before the real run, so that the picture at the top of the library meets a file
        // of the same name. Its different bytes tell at the end whether it was replaced.
        QVERIFY(write(out + QStringLiteral("/Folder.png"), QByteArray("already there")));
        QStringList expected;
        expected << library + QStringLiteral("/top.wav -> ") + out + u'/' + outputs[0]
                 << library + QStringLiteral("/A/B/deep.wav -> ") + out + u'/' + outputs[1];
        // The whole list is compared, so the dry run must print these two lines in the order of
        // the folder walk and nothing else on this stream.
        QCOMPARE(Lines(dry.out), expected);

        const CliRun converted = run(arguments);
        QVERIFY2(converted.exitCode == 0, qPrintable(converted.err));
        for (const QString& output : outputs)
            QVERIFY2(QFileInfo(out + u'/' + output).isFile(), qPrintable(output));
        // The deep folder's cover goes with its file when outputs get folders of their own; the one
        // already in the output folder is kept as it is.
        const QString coverOut = out + u'/' + QFileInfo(outputs[1]).path() + QStringLiteral("/cover.jpg");
        // In the flat layout there are no options, and no cover may appear. In the other two rows
        // the folder of the second output is "A/B", which is not ".", so the cover is expected
        // there. The comparison with "." also keeps the test right for a row whose deep file would
        // land at the top.
        QCOMPARE(QFileInfo(coverOut).isFile(),
                 options.isEmpty() ? false : QFileInfo(outputs[1]).path() != u'.');
        if (QFileInfo(coverOut).isFile()) {
            QFile copied(coverOut);
            QVERIFY(copied.open(QIODevice::ReadOnly));
            QCOMPARE(copied.readAll(), QByteArray("\xFF\xD8\xFF cover bytes"));
        }
        QFile kept(out + QStringLiteral("/Folder.png"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("already there"));

        // Now that the outputs exist, the dry run names the new names a second run would make.
        const CliRun again = run(arguments + QStringList{QStringLiteral("--dry-run")});
        // The base name comes from the expected output, so the pattern row looks for "x-top
        // (2).wav" and the other two for "top (2).wav".
        QVERIFY2(again.out.contains(QFileInfo(outputs[0]).completeBaseName() + QStringLiteral(" (2).wav")),
                 qPrintable(again.out));
    }

    // With --skip-existing a second run converts nothing; a source touched since, or an output cut short
    // as a power cut leaves it, is converted again under a new name, never over the old output.
    void skipsUpToDateOutputs() {
        const QString library = path(QStringLiteral("skip-library"));
        makeWav(library + QStringLiteral("/one.wav"), 8000, 1, 1.0);
        makeWav(library + QStringLiteral("/two.wav"), 8000, 1, 1.0);
        makeWav(library + QStringLiteral("/three.wav"), 8000, 1, 1.0);
        const QString out = path(QStringLiteral("skip-out"));
        const QStringList arguments = {QStringLiteral("--format"),        QStringLiteral("wav"),
                                       QStringLiteral("--out"),           out,
                                       QStringLiteral("--skip-existing"), library};
        const CliRun first = run(arguments);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QVERIFY(!first.out.contains(QStringLiteral("Skipped, up to date")));

        const CliRun second = run(arguments);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        QCOMPARE(second.out.count(QStringLiteral("Skipped, up to date: ")), 3);
        QVERIFY2(second.out.contains(QStringLiteral("3 of 3 files skipped, up to date.")),
                 qPrintable(second.out));
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 3);

        // One source changed after its output, one output cut short.
        QFile touched(library + QStringLiteral("/two.wav"));
        // The file is opened because setFileTime works on an open file; its content is left as it
        // was.
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(
            touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        touched.close();
        // Half a file still exists and is newer than its source, so only a look at its length or
        // content can show that it is not complete.
        QVERIFY(QFile::resize(out + QStringLiteral("/three.wav"),
                              QFileInfo(out + QStringLiteral("/three.wav")).size() / 2));
        // The dry run comes before the third run and must already foresee its decisions. It
        // changes nothing, so the third run still finds the same state.
        const CliRun dry = run(arguments + QStringList{QStringLiteral("--dry-run")});
        QVERIFY2(dry.out.contains(QStringLiteral("one.wav (up to date)")), qPrintable(dry.out));
        QVERIFY2(dry.out.contains(QStringLiteral("two (2).wav")), qPrintable(dry.out));
        const CliRun third = run(arguments);
        QVERIFY2(third.exitCode == 0, qPrintable(third.err));
        // Only one.wav is still up to date: two.wav has a newer source and three.wav a shortened
        // output.
        QCOMPARE(third.out.count(QStringLiteral("Skipped, up to date: ")), 1);
        // The old outputs remain beside the two new ones, five files in all. The list is sorted by
        // name, and a space sorts before a dot, so "three (2).wav" stands before "three.wav".
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{QStringLiteral("one.wav"), QStringLiteral("three (2).wav"),
                              QStringLiteral("three.wav"), QStringLiteral("two (2).wav"),
                              QStringLiteral("two.wav")}));
    }

    // A run that finds every output up to date has nothing to say of speeds or album gains.
    void runOfSkipsOnly() {
        const QString library = path(QStringLiteral("skip-only"));
        for (const QString name : {QStringLiteral("one"), QStringLiteral("two")}) {
            const QString wav = library + u'/' + name + QStringLiteral(".wav");
            makeWav(wav, 8000, 1, 1.0);
            QVERIFY(Tool(QStringLiteral("oggenc"),
                         {QStringLiteral("-Q"), QStringLiteral("-l"), QStringLiteral("Album"),
                          QStringLiteral("-a"), QStringLiteral("Band"), QStringLiteral("-o"),
                          library + u'/' + name + QStringLiteral(".ogg"), wav}));
            // Without this the folder would hold the WAV files too, and the run would report four
            // files instead of two.
            QFile::remove(wav);
        }
        const QStringList arguments = {
            QStringLiteral("--format"),        QStringLiteral("ogg"),
            QStringLiteral("--out"),           path(QStringLiteral("skip-only-out")),
            QStringLiteral("--replaygain"),    QStringLiteral("album"),
            QStringLiteral("--skip-existing"), library};
        const CliRun first = run(arguments);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        // The first run proves that the album line does appear when there is something to measure.
        // Without this check, its absence in the second run would say little.
        QVERIFY2(first.out.contains(QStringLiteral("Album gain of \"Album\"")), qPrintable(first.out));
        const CliRun second = run(arguments);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        QVERIFY2(second.out.contains(QStringLiteral("2 of 2 files skipped, up to date.")),
                 qPrintable(second.out));
        QVERIFY2(!second.out.contains(QStringLiteral("album gain"), Qt::CaseInsensitive),
                 qPrintable(second.out));
        // With nothing converted there is no audio to set against the time spent, and a speed
        // would come out as zero.
        QVERIFY2(!second.out.contains(QStringLiteral("speed 0.00x")), qPrintable(second.out));
        QVERIFY2(
            second.out.contains(QRegularExpression(QStringLiteral("Total time elapsed [0-9.]+ secs\\.\n"))),
            qPrintable(second.out));
    }

    // --verify decodes each output once written and says so in its task block, as --replaygain logs the
    // loudness it measured; neither is an --info option.
    void verifiesOutputs() {
        const QString library = path(QStringLiteral("verify-library"));
        makeWav(library + QStringLiteral("/one.wav"), 8000, 1, 1.0);
        makeWav(library + QStringLiteral("/two.wav"), 8000, 2, 1.0);
        for (const QString& format : {QStringLiteral("flac"), QStringLiteral("ogg")}) {
            const CliRun done =
                run({QStringLiteral("--format"), format, QStringLiteral("--verify"),
                     QStringLiteral("--replaygain"), QStringLiteral("track"), QStringLiteral("--out"),
                     path(QStringLiteral("verify-") + format), library});
            QVERIFY2(done.exitCode == 0, qPrintable(done.err));
            QCOMPARE(done.out.count(QStringLiteral("Output verified: ")), 2);
            QCOMPARE(done.out.count(QStringLiteral("Loudness: ")), 2);
            // FLAC is lossless, so its decoded output can be said to match exactly, once for each
            // of the two files. Ogg Vorbis is lossy, so the word must not appear at all.
            QCOMPARE(done.out.count(QStringLiteral("exactly")), format == QStringLiteral("flac") ? 2 : 0);
        }
        const CliRun refused = run({QStringLiteral("--info"), QStringLiteral("--verify"), library});
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.err.contains(QStringLiteral("--info takes no conversion options")),
                 qPrintable(refused.err));
    }

    // AAC and ALAC by name into M4A files: the AAC options reach the encoder (a higher bit rate, a
    // higher quality, a bigger file), ALAC keeps the source's depth.
    void m4aByName() {
        const QString source = path(QStringLiteral("m4a/tone.wav"));
        makeWav(source, 48000, 2, 2.0);
        // Converts the one source with the given options and returns the size of the output, or -1
        // if the run failed or the file does not hold the expected codec, rate and channels. The
        // comparisons below thus fail for a broken output too, since low and q1 also have to be
        // above zero.
        const auto convert = [&](const QString& folder, const QStringList& options) -> qint64 {
            const QString out = path(QStringLiteral("m4a/") + folder);
            const CliRun result = run(options + QStringList{QStringLiteral("--out"), out, source});
            if (result.exitCode != 0)
                qWarning("%s", qPrintable(result.err));
            const QString m4a = out + QStringLiteral("/tone.m4a");
            // The search is case-sensitive and looks for "alac" as a whole argument, so both "aac"
            // and "AAC" lead to the AAC text.
            const QString expected = options.contains(QStringLiteral("alac")) ? QStringLiteral("alac,48000,2")
                                                                              : QStringLiteral("aac,48000,2");
            return result.exitCode == 0 && Probe(m4a) == expected ? QFileInfo(m4a).size() : -1;
        };
        const QString format = QStringLiteral("--format");
        const qint64 low =
            convert(QStringLiteral("low"),
                    {format, QStringLiteral("aac"), QStringLiteral("--bitrate"), QStringLiteral("64")});
        // The capitals are deliberate: format names have to work in either case.
        const qint64 high =
            convert(QStringLiteral("high"),
                    {format, QStringLiteral("AAC"), QStringLiteral("--bitrate"), QStringLiteral("256")});
        const qint64 q1 = convert(QStringLiteral("q1"),
                                  {format, QStringLiteral("aac"), QStringLiteral("--vbr"),
                                   QStringLiteral("on"), QStringLiteral("--quality"), QStringLiteral("1")});
        const qint64 q5 = convert(QStringLiteral("q5"),
                                  {format, QStringLiteral("aac"), QStringLiteral("--vbr"),
                                   QStringLiteral("on"), QStringLiteral("--quality"), QStringLiteral("5")});
        const qint64 alac = convert(QStringLiteral("alac"), {format, QStringLiteral("alac")});
        QVERIFY2(low > 0 && high > low, qPrintable(QStringLiteral("%1 %2").arg(low).arg(high)));
        QVERIFY2(q1 > 0 && q5 > q1, qPrintable(QStringLiteral("%1 %2").arg(q1).arg(q5)));
        // Lossless audio of this tone takes more room than AAC at 256 kbps. As high is already
        // known to be positive, the check also covers a failed ALAC conversion, which would give
        // -1.
        QVERIFY(alac > high);
    }

    // The user's Config.ini chooses the format; an edited value out of range falls back to its default.
    void usesTheUsersSettings() {
        QDir().mkpath(m_config + QStringLiteral("/Sonavert"));
        QFile ini(m_config + QStringLiteral("/Sonavert/Config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The values show up in the probe at the end: the format number gives Vorbis, SameAsSrc
        // puts the file beside its source, and Channel=1 gives one channel. Freq=99 is the value
        // out of range, and the output comes out at 44100 Hz. No option on the command line names
        // any of these.
        ini.write("[OUTPUT]\nOutputFormat=4\nSameAsSrc=1\n[OGG]\nFreq=99\nChannel=1\n");
        ini.close();
        const QString source = path(QStringLiteral("settings/in.wav"));
        makeWav(source);
        const CliRun result = run({QStringLiteral("--quiet"), source});
        // Removed before the first check, because a failing QVERIFY returns from the test at once.
        // A file left behind would change the default format and folder for the tests that follow.
        QFile::remove(ini.fileName());
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(Probe(path(QStringLiteral("settings/in.ogg"))), QStringLiteral("vorbis,44100,1"));
    }

    void failuresExitNonZero() {
        const QString source = path(QStringLiteral("fail/in.wav"));
        makeWav(source);
        // A plain file stands where the next run needs a folder, so "fail/file/sub" cannot be
        // created. Unlike a folder without write permission, this also stops a user with full
        // rights.
        QFile blocker(path(QStringLiteral("fail/file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const CliRun blocked = run({QStringLiteral("--out"), path(QStringLiteral("fail/file/sub")), source});
        QCOMPARE(blocked.exitCode, 1);
        QVERIFY2(blocked.err.contains(QStringLiteral("Fail to create folder ")), qPrintable(blocked.err));
        QVERIFY(AllNumberedAndTimed(blocked.err));

        // The extension makes it a candidate, but the content is not audio. It is used twice:
        // alone, where nothing is left to convert, and then beside a good file.
        QFile text(path(QStringLiteral("fail/notes.ogg")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("text");
        text.close();
        const CliRun nothing =
            run({QStringLiteral("--out"), path(QStringLiteral("fail/out")), text.fileName()});
        // A well-formed command with nothing usable in it gives 1 and not the 2 of a usage error.
        QCOMPARE(nothing.exitCode, 1);
        QVERIFY(nothing.err.contains(QStringLiteral("Nothing to convert.")));

        // An unreadable file named beside a good one: the good one is converted all the same.
        const CliRun skipped =
            run({QStringLiteral("--format"), QStringLiteral("ogg"), QStringLiteral("--out"),
                 path(QStringLiteral("fail/skipped")), text.fileName(), source});
        QCOMPARE(skipped.exitCode, 1);
        QVERIFY(skipped.err.contains(QStringLiteral("Skipped, not a readable audio file: ")));
        QVERIFY(skipped.out.contains(QStringLiteral("Finished converting, all done ^_^")));
        QCOMPARE(Probe(path(QStringLiteral("fail/skipped/in.ogg"))), QStringLiteral("vorbis,44100,2"));
    }

    // A file that fails ends the run at once, with a line saying how far it got; with --keep-going the
    // files after it still convert and the run ends on the list of those that failed.
    void keepGoingAfterAFailure() {
        const QString library = path(QStringLiteral("keep-going/library"));
        for (const char* album : {"1", "2", "3"})
            makeWav(library + u'/' + QLatin1String(album) + QStringLiteral("/song.wav"), 8000, 1, 0.2);
        // Both runs use the same library and differ only in output folder and options. The tree
        // layout gives each song a folder named after its album, so the plain file named "2"
        // blocks exactly the middle one. One job at a time fixes the order: album 1 is done before
        // album 2 fails, and album 3 has not been started.
        const auto convert = [&](const QString& out, const QStringList& options) {
            QDir().mkpath(out);
            QFile blocker(out + QStringLiteral("/2")); // album 2's output folder cannot be made
            if (!blocker.open(QIODevice::WriteOnly))
                qFatal("cannot write the blocker");
            return run(QStringList{QStringLiteral("--format"), QStringLiteral("wav"),
                                   QStringLiteral("--jobs"), QStringLiteral("1"),
                                   QStringLiteral("--recursive"), QStringLiteral("--layout"),
                                   QStringLiteral("tree"), QStringLiteral("--out"), out} +
                       options + QStringList{library});
        };
        const QString stopOut = path(QStringLiteral("keep-going/stop"));
        const CliRun stopped = convert(stopOut, {});
        QCOMPARE(stopped.exitCode, 1);
        QVERIFY(QFileInfo::exists(stopOut + QStringLiteral("/1/song.wav")));
        QVERIFY(!QFileInfo::exists(stopOut + QStringLiteral("/3/song.wav")));
        QVERIFY2(stopped.err.contains(
                     QStringLiteral("The batch stopped at a failed file: 1 of 3 files converted.")),
                 qPrintable(stopped.err));

        const QString goOnOut = path(QStringLiteral("keep-going/go-on"));
        const CliRun wentOn = convert(goOnOut, {QStringLiteral("--keep-going")});
        QCOMPARE(wentOn.exitCode, 1);
        QVERIFY(QFileInfo::exists(goOnOut + QStringLiteral("/1/song.wav")));
        // 8000 frames a second for 0.2 s makes 1600, so the file after the failure was converted
        // in full and not merely created.
        QCOMPARE(WavInfo(goOnOut + QStringLiteral("/3/song.wav")).frames, sf_count_t(1600));
        const QStringList errors = Lines(wentOn.err);
        // Checked before the lines are indexed from the end. Three lines are the least expected:
        // the failure when it happened, the count and the name of the failed file.
        QVERIFY2(errors.size() >= 3, qPrintable(wentOn.err));
        // The comparison looks at the end of the line because number and time come first. The
        // count has to stand directly before the list, which here has one entry.
        QVERIFY2(errors[errors.size() - 2].endsWith(QStringLiteral(" 1 of 3 files failed.")),
                 qPrintable(wentOn.err));
        QVERIFY2(
            errors.last().endsWith(QStringLiteral(" Failed: ") + library + QStringLiteral("/2/song.wav")),
            qPrintable(wentOn.err));
        QVERIFY(!wentOn.out.contains(QStringLiteral("all done")));
    }

    // --quiet is an option only where options are read: after "--" it names a folder.
    void quietOnlyAsAnOption() {
        const QString folder = path(QStringLiteral("quiet"));
        // The folder really is named "--quiet", so the name can be taken either as an option or as
        // a folder.
        makeWav(folder + QStringLiteral("/--quiet/a.wav"));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        process.setProcessEnvironment(environment);
        // The argument has to be exactly "--quiet", with no path in front, so the program must run
        // in the folder that holds it. run() does not set a working directory, which is why the
        // process is set up here.
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral(SONAVERT_CLI),
                      {QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--out"),
                       folder + QStringLiteral("/out"), QStringLiteral("--"), QStringLiteral("--quiet")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        // The normal log on the output stream shows that quiet mode was not switched on, and the
        // file checked below shows that the name was used as a folder.
        QVERIFY2(out.contains(QStringLiteral("Converting status: OK.")), qPrintable(out));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/out/a.wav")));
    }

    // Names and tags may hold control characters; the terminal gets them as text ("\x1b"), never as
    // escape sequences, and an --info cell stays one cell.
    void controlCharactersAreShownNotSent() {
        const QString folder = path(QStringLiteral("control"));
        // Four visible characters, a backslash, x, 1 and b, which is the form expected in the
        // output wherever a name or tag holds the real escape character.
        const QString escape = QStringLiteral("\\x1b");
        makeWav(folder + QStringLiteral("/clear\x1b[2J.wav"));
        const QString wav = path(QStringLiteral("control-source.wav"));
        makeWav(wav);
        // The title holds an escape character, a tab and a line break. Printed as they are, the
        // tab would add a cell to the row and the line break would split it in two, so the cell
        // count below covers both.
        QVERIFY(
            Tool(QStringLiteral("lame"),
                 {QStringLiteral("--quiet"), QStringLiteral("--add-id3v2"), QStringLiteral("--tt"),
                  QStringLiteral("Red\x1b[31m\tcell\nline"), wav, folder + QStringLiteral("/title.mp3")}));
        // The content is not audio, so the name passes through another path as well: the messages
        // about unreadable files, which go to the error stream.
        QFile bad(folder + QStringLiteral("/bell\x07\x1b]0;title.wav"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not audio");
        bad.close();

        const CliRun info = run({QStringLiteral("--info"), folder});
        QCOMPARE(info.exitCode, 0);
        QVERIFY(!info.out.contains(u'\x1b') && !info.err.contains(u'\x1b'));
        QMap<QString, QStringList> rows;
        for (const QString& line : Lines(info.out).mid(1)) {
            const QStringList cells = line.split(u'\t');
            // The check comes before cells[0] is used, and it holds for the rows of unreadable
            // files too.
            QCOMPARE(cells.size(), 18);
            rows.insert(cells[0], cells);
        }
        QVERIFY2(rows.contains(QStringLiteral("clear%1[2J.wav").arg(escape)), qPrintable(info.out));
        QCOMPARE(rows.value(QStringLiteral("title.mp3")).value(8),
                 QStringLiteral("Red%1[31m\\x09cell\\x0aline").arg(escape));
        QVERIFY(rows.contains(QStringLiteral("bell\\x07%1]0;title.wav").arg(escape)));

        const CliRun converted = run({QStringLiteral("--format"), QStringLiteral("wav"),
                                      QStringLiteral("--out"), path(QStringLiteral("control-out")), folder});
        // The run converts the other two files and skips the one that is not audio, so it ends
        // with 1. Both streams then have names to show, one for the converted files and one for
        // the skipped file.
        QCOMPARE(converted.exitCode, 1);
        QVERIFY(!converted.out.contains(u'\x1b') && !converted.err.contains(u'\x1b'));
        QVERIFY2(converted.out.contains(QStringLiteral("clear%1[2J.wav.").arg(escape)),
                 qPrintable(converted.out));
        QVERIFY2(converted.err.contains(QStringLiteral("bell\\x07%1]0;title.wav").arg(escape)),
                 qPrintable(converted.err));
    }

    // A name with line breaks cannot print a line of its own: a reader message that quotes it shows the
    // breaks as "\x0a" and "\x0d", so no forged "Converting status" line appears.
    void lineBreaksInNamesCannotForgeLines() {
        const QString folder = path(QStringLiteral("forged"));
        QVERIFY(QDir().mkpath(folder));
        // Built like a real log line, with number, time and the success text, so that it would
        // pass for one if it ever stood at the start of a line.
        const QString forged = QStringLiteral("0099 12:00:00 Converting status: OK.");
        // The name has a line feed before the made-up line and a carriage return with a line feed
        // after it. Printed raw, it would give three lines, with the made-up one alone in the
        // middle.
        QFile bad(folder + QStringLiteral("/bad\n%1\r\n.wav").arg(forged));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not audio");
        bad.close();

        const CliRun converted = run({QStringLiteral("--format"), QStringLiteral("wav"),
                                      QStringLiteral("--out"), path(QStringLiteral("forged-out")), folder});
        QCOMPARE(converted.exitCode, 1);
        // The text itself may appear, and in the escaped message below it does. What must not
        // happen is a line that begins with it, so startsWith is used and not contains.
        for (const QString& line : Lines(converted.out) + Lines(converted.err))
            QVERIFY2(!line.startsWith(forged), qPrintable(converted.err));
        QVERIFY2(converted.err.contains(QStringLiteral("bad\\x0a%1\\x0d\\x0a.wav").arg(forged)),
                 qPrintable(converted.err));
    }

    // A name that is not valid UTF-8 (a Latin-1 byte from an old rip): --info lists the file as an
    // unreadable row with the byte escaped and the reason on the error stream, whether a folder holds
    // it or it is named itself; converting the folder converts the file beside it and exits with 1 for
    // the one it skipped.
    void namesThatAreNotUtf8() {
        const QString folder = path(QStringLiteral("latin1"));
        makeWav(folder + QStringLiteral("/plain.wav"));
        // The same valid WAV under the bad name: only the name makes it unreadable.
        QVERIFY(fixture::CopyUnderRawName(folder + QStringLiteral("/plain.wav"), folder, "a\xff.wav"));
        // A byte that is not valid UTF-8 is shown with capital hex digits, "\xFF", while control
        // characters appear in lower case, as in "\x1b".
        const QString shown = folder + QStringLiteral("/a\\xFF.wav");
        const QString reasonLine = shown + QStringLiteral(": File Error: The file name is not valid UTF-8");
        // The first three cells, name, path and type, with the tab after each one, so that
        // "Unknown" has to be the whole Type cell.
        const QString rowStart = QStringLiteral("a\\xFF.wav\t%1/\tUnknown\t").arg(folder);

        const CliRun info = run({QStringLiteral("--info"), folder});
        QCOMPARE(info.exitCode, 0);
        QStringList lines = Lines(info.out);
        // The header, the badly named file and plain.wav. The bad name starts with "a", so its row
        // comes first.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].startsWith(rowStart), qPrintable(info.out));
        QCOMPARE(lines[1].split(u'\t').size(), 18);
        QVERIFY(lines[2].startsWith(QStringLiteral("plain.wav\t")));
        QVERIFY2(info.err.contains(reasonLine), qPrintable(info.err));

        // Named itself: the argument's bytes name the file where its text does not. QProcess hands on
        // arguments as UTF-8, so the shell's printf makes the byte.
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        shell.setProcessEnvironment(environment);
        // After -c and the script, sh takes the next argument as $0, here the program, and the one
        // after it as $1, the path without its last byte. printf turns octal 377 into the byte
        // 0xFF. exec replaces the shell with the program, so the exit code read below is the
        // program's own.
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --info \"$1$(printf '\\377').wav\""),
                     QStringLiteral(SONAVERT_CLI), folder + QStringLiteral("/a")});
        QVERIFY(shell.waitForFinished(60000));
        const QString namedOut = QString::fromLocal8Bit(shell.readAllStandardOutput());
        const QString namedErr = QString::fromLocal8Bit(shell.readAllStandardError());
        QVERIFY2(shell.exitCode() == 0, qPrintable(namedErr));
        lines = Lines(namedOut);
        // The header and one row: plain.wav lies in the same folder but was not named.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].startsWith(rowStart), qPrintable(namedOut));
        QVERIFY2(namedErr.contains(reasonLine), qPrintable(namedErr));

        const CliRun converted = run(
            {QStringLiteral("--format"), QStringLiteral("mp3"), QStringLiteral("--same-as-source"), folder});
        QVERIFY2(converted.exitCode == 1, qPrintable(converted.err));
        QVERIFY2(converted.err.contains(QStringLiteral("Skipped, not a readable audio file: ") + shown),
                 qPrintable(converted.err));
        QCOMPARE(Probe(folder + QStringLiteral("/plain.mp3")), QStringLiteral("mp3,44100,2"));
        // Nothing else was made: the folder holds the two sources and the one output.
        int entries = 0;
        // The entries are read as raw bytes, with no decoding of names, so the badly named file is
        // counted like the others. If the folder cannot be opened, the count stays 0 and the
        // comparison fails.
        if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
            // The comparison adds 1 or 0, which leaves out "." and ".." and also other names that
            // start with a dot.
            while (const dirent* entry = ::readdir(dir))
                entries += entry->d_name[0] != '.';
            ::closedir(dir);
        }
        QCOMPARE(entries, 3);
    }

    // Ctrl-C cancels as the progress window's confirmed Cancel does: the task ends with an error line,
    // the partial output stays, and the exit code says so.
    void ctrlCCancels() {
        const QString source = path(QStringLiteral("cancel/long.wav"));
        // 240 s of stereo at 44100 Hz are more than ten million frames. Together with the highest
        // Ogg quality used here, that keeps the encoder busy long enough for the signal to arrive
        // in the middle.
        makeWav(source, 44100, 2, 240);
        const QString out = path(QStringLiteral("cancel/out"));
        QProcess* process =
            start({QStringLiteral("--format"), QStringLiteral("ogg"), QStringLiteral("--quality"),
                   QStringLiteral("10"), QStringLiteral("--out"), out, source});
        QString output;
        // The comma expression runs on each poll: it first appends what has arrived and then
        // searches the whole text. Reading empties the buffer of the process, so without
        // collecting the pieces a line split between two polls would be missed.
        QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromLocal8Bit(process->readAllStandardOutput()),
                                  output.contains(QStringLiteral("Destination: "))),
                                 20000);
        // The destination is logged when the task begins. The short wait lets some output be
        // written, so that the cancel leaves a partial file.
        QTest::qWait(300);
        ::kill(static_cast<pid_t>(process->processId()), SIGINT);
        QVERIFY(process->waitForFinished(20000));
        // 128 plus 2, the number of SIGINT, which is how shells report a program stopped by
        // Ctrl-C.
        QCOMPARE(process->exitCode(), 130);
        const QString err = QString::fromLocal8Bit(process->readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Converting status: ERROR.")), qPrintable(err));
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/long.ogg")));
        // The cut-off output stays, named in the log and again in the last lines.
        QCOMPARE(err.count(QStringLiteral("Incomplete output left: ") + out + QStringLiteral("/long.ogg")),
                 2);
        // The text collected while waiting and the rest that came later are searched together, as
        // either part could hold the closing line.
        QVERIFY(!(output + QString::fromLocal8Bit(process->readAllStandardOutput()))
                     .contains(QStringLiteral("Finished converting")));
        delete process;
    }

    void wmaComponentOnlyWhenUsed_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("events");
        const QString wav = QStringLiteral("%WAV%");
        // The expected events are the lines the component logs, in order, and an empty list means
        // that it was never used. The "%WAV%", "%WMA%" and "%OUT%" texts are replaced by paths in
        // the test function.
        QTest::newRow("--info without WMA files")
            << QStringList{QStringLiteral("--info"), wav} << QStringList{};
        QTest::newRow("WAV to WAV") << QStringList{QStringLiteral("--format"), QStringLiteral("wav"),
                                                   QStringLiteral("--out"), QStringLiteral("%OUT%"), wav}
                                    << QStringList{};
        QTest::newRow("WAV to WMA") << QStringList{QStringLiteral("--format"), QStringLiteral("wma"),
                                                   QStringLiteral("--out"), QStringLiteral("%OUT%"), wav}
                                    << QStringList{QStringLiteral("create"), QStringLiteral("create"),
                                                   QStringLiteral("profile"), QStringLiteral("unloaded")};
        // Reading logs no "profile" event, unlike the row before, where a WMA file is written.
        // Both end with "unloaded", which shows a regular end of the component.
        QTest::newRow("--info of a WMA file")
            << QStringList{QStringLiteral("--info"), QStringLiteral("%WMA%")}
            << QStringList{QStringLiteral("create"), QStringLiteral("create"), QStringLiteral("unloaded")};
    }
    // The terminal pays only for what it uses: the WMA instances and the profile file only for WMA.
    void wmaComponentOnlyWhenUsed() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, events);
        const QString config = path(QStringLiteral("stalling-config"));
        QVERIFY(registerComponent(config, QStringLiteral(STALLING_COMPONENT)));
        const QString wav = path(QStringLiteral("lazy/in.wav"));
        const QString wma = path(QStringLiteral("lazy/made/in.wma"));
        // The first row makes the WAV and converts it to the WMA file that the last row reads;
        // later rows find both. The preparing run gets no STALLING_COMPONENT_LOG, so its own
        // events do not mix with those being checked.
        if (!QFileInfo::exists(wav)) {
            makeWav(wav);
            QCOMPARE(run({QStringLiteral("--format"), QStringLiteral("wma"), QStringLiteral("--out"),
                          path(QStringLiteral("lazy/made")), wav},
                         {{QStringLiteral("XDG_CONFIG_HOME"), config}})
                         .exitCode,
                     0);
        }
        const QString log = RowPath(path(QStringLiteral("lazy")), QStringLiteral(".log"));
        const QString out = RowPath(path(QStringLiteral("lazy")), QString());
        arguments.replaceInStrings(QStringLiteral("%WAV%"), wav)
            .replaceInStrings(QStringLiteral("%WMA%"), wma)
            .replaceInStrings(QStringLiteral("%OUT%"), out);

        // The settings folder has to be the one where the stalling component was registered, or
        // the program would look in m_config and use another component or none.
        const CliRun result = run(arguments, {{QStringLiteral("XDG_CONFIG_HOME"), config},
                                              {QStringLiteral("STALLING_COMPONENT_LOG"), log}});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // The whole list is compared, so an extra event, a missing one or a changed order fails
        // the test.
        QCOMPARE(ComponentEvents(log), events);
    }

    // Cancelled while a stage hangs inside the component: the stage cannot be stopped, so the program
    // ends with the cancel's exit code without destroying what that stage still uses (the component's
    // static destructors never run).
    void cancelWithAHungStageExitsAtOnce() {
        const QString config = path(QStringLiteral("stalling-config"));
        QVERIFY(registerComponent(config, QStringLiteral(STALLING_COMPONENT)));
        const QString source = path(QStringLiteral("hung/in.wav"));
        makeWav(source, 44100, 2, 5);
        const QString log = path(QStringLiteral("hung/component.log"));
        // The last override makes the component hang during the conversion. The log variable is
        // set as well, because its missing last event is what the test looks for.
        QProcess* process = start({QStringLiteral("--format"), QStringLiteral("wma"), QStringLiteral("--out"),
                                   path(QStringLiteral("hung/out")), source},
                                  {{QStringLiteral("XDG_CONFIG_HOME"), config},
                                   {QStringLiteral("STALLING_COMPONENT_LOG"), log},
                                   {QStringLiteral("STALLING_COMPONENT_STALL"), QStringLiteral("1")}});
        QString output;
        QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromLocal8Bit(process->readAllStandardOutput()),
                                  output.contains(QStringLiteral("Destination: "))),
                                 20000);
        ::kill(static_cast<pid_t>(process->processId()), SIGINT);
        // The hung stage does not return by itself, so a program that waited for it would run into
        // this limit of 20 seconds.
        QVERIFY(process->waitForFinished(20000));
        // A program killed by the signal would count as a crash exit. A normal exit shows that it
        // took the signal itself and chose the code 130.
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 130);
        // The list stops after "profile". An "unloaded" event would mean that the component had
        // been torn down while the hung stage was still inside it.
        QCOMPARE(ComponentEvents(log), (QStringList{QStringLiteral("create"), QStringLiteral("create"),
                                                    QStringLiteral("profile")}));
        delete process;
    }

    void cancelWithAHungStageNamesWhatItLeaves_data() {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("signal");
        // Each row pairs a number of jobs with a signal, so one run has a second task under way
        // when the cancel comes and the other does not.
        QTest::newRow("one at a time, Ctrl-C") << 1 << SIGINT;
        QTest::newRow("two at once, SIGTERM") << 2 << SIGTERM;
    }
    // Cancelled while the first task's stage hangs inside the component, however the cancel comes: the
    // batch leaves that task behind and names its output, in the log and in the program's last line;
    // the second task, if it was converting, has its incomplete output removed before the program ends.
    // The program ends with the cancel's exit code, without the component's static destructors.
    void cancelWithAHungStageNamesWhatItLeaves() {
        QFETCH(int, jobs);
        QFETCH(int, signal);
        const QString config = path(QStringLiteral("stalling-config"));
        QVERIFY(registerComponent(config, QStringLiteral(STALLING_COMPONENT)));
        // The data tag becomes part of a folder name, with the spaces replaced: the first row uses
        // "left-one-at-a-time,-Ctrl-C". Each row thus has its own sources, outputs and marker
        // file.
        const QString folder =
            path(QStringLiteral("left-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        const QString first = folder + QStringLiteral("/in/a.wav");
        const QString second = folder + QStringLiteral("/in/b.wav");
        // Long enough that the second task is still converting when the signal comes.
        makeWav(first, 44100, 2, 60);
        makeWav(second, 44100, 2, 60);
        const QString out = folder + QStringLiteral("/out");
        const QString log = folder + QStringLiteral("/component.log");
        // A marker file whose path goes to the component in STALLING_COMPONENT_STALLED. The test
        // waits for it to appear, so it must not exist before the run, which the folder per row
        // ensures.
        const QString stalled = folder + QStringLiteral("/stalled");
        QProcess* process =
            start({QStringLiteral("--format"), QStringLiteral("wma"), QStringLiteral("--jobs"),
                   QString::number(jobs), QStringLiteral("--out"), out, first, second},
                  {{QStringLiteral("XDG_CONFIG_HOME"), config},
                   {QStringLiteral("STALLING_COMPONENT_LOG"), log},
                   {QStringLiteral("STALLING_COMPONENT_STALL"), QStringLiteral("1")},
                   {QStringLiteral("STALLING_COMPONENT_STALL_NAME"), QStringLiteral("a.wma")},
                   {QStringLiteral("STALLING_COMPONENT_STALLED"), stalled}});
        // The signal may be sent only once the stall has begun. The marker tells this more exactly
        // than the log does, since the destination line can appear before the component is called.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(stalled), 20000);
        ::kill(static_cast<pid_t>(process->processId()), signal);
        QVERIFY(process->waitForFinished(20000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        // Both signals give 130. A program ended by SIGTERM in the usual way would be reported as
        // 128 + 15 = 143 by a shell, so this is the program's own code for a cancel.
        QCOMPARE(process->exitCode(), 130);

        const QString err = QString::fromLocal8Bit(process->readAllStandardError());
        const QString left = QStringLiteral("Incomplete output left: %1")
                                 .arg(QDir::toNativeSeparators(out + QStringLiteral("/a.wma")));
        const QStringList errors = Lines(err);
        // The last line has to be this text and nothing more, without the number and time of a log
        // line. The check after it looks for the same text a second time, with something in front.
        QVERIFY2(!errors.isEmpty() && errors.last() == left, qPrintable(err));
        QVERIFY2(std::any_of(errors.begin(), errors.end(),
                             [&](const QString& line) { return line != left && line.endsWith(u' ' + left); }),
                 qPrintable(err)); // the log's own line, numbered and timed
        if (jobs > 1) {
            // The second task's output goes: with a line of its own when the task was converting; on a
            // busy machine the cancel can come before that task got as far as its output.
            const QString removed = QStringLiteral("Cancelled: %1. Its incomplete output %2 was removed.")
                                        .arg(QDir::toNativeSeparators(second),
                                             QDir::toNativeSeparators(out + QStringLiteral("/b.wma")));
            for (const QString& line : errors) {
                if (line.contains(QStringLiteral("b.wma")))
                    QVERIFY2(line.endsWith(removed), qPrintable(err));
            }
        }
        // With one job the second task never gets its turn, and with two its partial file has to
        // be gone. In both rows a.wma is the only file that may be left.
        QVERIFY2(QDir(out).entryList(QDir::Files) == QStringList{QStringLiteral("a.wma")},
                 qPrintable(QDir(out).entryList(QDir::Files).join(u',') + u'\n' + err));
        // As the hung stage is still inside the component, the program must end without the event
        // that marks its regular end.
        QVERIFY(!ComponentEvents(log).contains(QStringLiteral("unloaded")));
        delete process;
    }

    // A mixed folder converted two at a time gives the same files and the same log as one at a time.
    void jobsChangeNothingButTheSpeed() {
        const QString folder = path(QStringLiteral("jobs/in"));
        makeWav(folder + QStringLiteral("/a.wav"));
        makeWav(folder + QStringLiteral("/b.wav"), 22050, 1, 3);
        makeMp3(folder + QStringLiteral("/c.mp3"));
        makeOgg(folder + QStringLiteral("/d.ogg"));
        std::map<int, QStringList> logs;
        // The run with one job gives the log and files that the run with two is compared with.
        // Each has its own output folder.
        for (int jobs : {1, 2}) {
            const QString out = path(QStringLiteral("jobs/out%1").arg(jobs));
            const CliRun result =
                run({QStringLiteral("--jobs"), QString::number(jobs), QStringLiteral("--format"),
                     QStringLiteral("mp3"), QStringLiteral("--out"), out, folder});
            QVERIFY2(result.exitCode == 0, qPrintable(result.err));
            // Matches what differs from run to run: the number and time at the start of a line,
            // and figures with two decimals such as seconds and speeds. A line "012 10:15:30 took
            // 0.42 secs" is reduced to "took  secs".
            static const QRegularExpression clock(
                QStringLiteral("^\\d+ \\d\\d:\\d\\d:\\d\\d |\\d+\\.\\d\\d"));
            // The line is taken as a copy because remove and replace change it. The output folders
            // are named out1 and out2, so their paths are replaced by one common text before the
            // logs are compared.
            for (QString line : Lines(result.out))
                logs[jobs].append(line.remove(clock).replace(out, QStringLiteral("<out>")));
        }
        QCOMPARE(logs[2], logs[1]);
        const QStringList names = QDir(path(QStringLiteral("jobs/out1"))).entryList(QDir::Files);
        // One output for each of the four sources. The number is checked first because the loop
        // below compares only the files it finds in out1.
        QCOMPARE(names.size(), 4);
        for (const QString& name : names) {
            QFile one(path(QStringLiteral("jobs/out1/") + name));
            QFile two(path(QStringLiteral("jobs/out2/") + name));
            QVERIFY(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
            // The files must be equal byte for byte, not just in length or format, so the number
            // of jobs must not influence the encoder.
            QVERIFY2(one.readAll() == two.readAll(), qPrintable(name));
        }
    }

    // WMA both ways through the registered component: a WAV to WMA, then --info reads it back.
    void wmaRoundTrip() {
        const QString program = QFileInfo(QStringLiteral(SONAVERT_CLI)).path();
        // Registered here again, so this test also works when it is run alone and not after the
        // others that register the same component.
        QVERIFY(registerComponent(m_config, program + QStringLiteral("/NCTWMAFile2.dll")));

        const QString source = path(QStringLiteral("wma/in.wav"));
        makeWav(source);
        const CliRun convert =
            run({QStringLiteral("--format"), QStringLiteral("wma"), QStringLiteral("--profile"),
                 QStringLiteral("47"), QStringLiteral("--same-as-source"), source});
        QVERIFY2(convert.exitCode == 0, qPrintable(convert.err));
        const CliRun info = run({QStringLiteral("--info"), path(QStringLiteral("wma/in.wma"))});
        QCOMPARE(info.exitCode, 0);
        // Index 1 is the row after the header. value() gives an empty text when the row is
        // missing, so the comparisons below fail in the ordinary way and nothing is read past the
        // end.
        const QStringList cells = Lines(info.out).value(1).split(u'\t');
        QCOMPARE(cells.value(2), QStringLiteral("WMA"));
        QCOMPARE(cells.value(15), QStringLiteral("44100 Hz"));
        QCOMPARE(cells.value(16), QStringLiteral("2 (Stereo)"));
    }
};

// Runs the tests under a QCoreApplication, which needs no display. That is enough here, as the
// program under test runs in a process of its own and the tests use only processes, files and
// timers.
QTEST_GUILESS_MAIN(TestSonavertCli)
#include "tst_sonavert_cli.moc"
