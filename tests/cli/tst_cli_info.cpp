// sonavert-cli's help, version and usage errors, and its --info lines: the cells, cue sheets' tracks,
// cue sheets inside files, loudness, and the same lines on every thread count.
#include "tests/cli/cli_fixture.h"

#include <QTest>

using namespace clitest;

// Runs the built command-line program as a child process and checks what a user would meet: its
// exit code, its standard output and its error output. The tests that need input write it under
// the fixture's path() first, then pass the arguments to run() and split the tab-separated --info
// lines into cells, which are checked by position. Bad arguments come from a data table, while the
// listing, cue sheet and loudness tests compare with known cells or with ffmpeg's own figures. The
// configuration folder m_config belongs to the whole class, so a component registered there by one
// test outlives that test. The tests call ffmpeg, flac and metaflac, so these must be installed.
class TestCliInfo : public CliFixture {
    Q_OBJECT

private slots:
    // Qt Test finds this slot by its name and runs it once before the tests; if a check fails in
    // it, none of the tests run.
    void initTestCase() { setUpCase(); }

    // Both options must end with exit code 0 and write to standard output. The version text is
    // fixed here, so it has to change together with the program's version.
    void helpAndVersion() {
        const CliRun help = run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("--same-as-source")));
        // Where the outputs go without --out: the output folder of Config.ini, by default the music folder.
        QVERIFY2(help.out.contains(QDir::toNativeSeparators(path(QStringLiteral("home/Music/")))),
                 qPrintable(help.out));
        // The help has to name the settings file below the test's own configuration folder. That
        // also shows that the child works with m_config and not with the settings of whoever runs
        // the tests.
        QVERIFY(
            help.out.contains(QDir::toNativeSeparators(m_config + QStringLiteral("/Sonavert/Config.ini"))));
        QVERIFY(help.out.contains(QStringLiteral("skipped as unreadable")));
        const CliRun version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.contains(QStringLiteral("Sonavert 7.2.8")));
    }

    // Each row holds a command line and a piece of the error text it must cause; usageErrors()
    // looks for that piece anywhere in the error output. The real paths are not written here:
    // "@wav" and "@out" stand for them until usageErrors() puts them in. Where a row tests an
    // option, the input file is a good one, so the option is the only thing to complain about.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString wav = QStringLiteral("@wav");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--fast"), wav} << QStringLiteral("unknown option");
        QTest::newRow("chunked neither on nor off")
            << QStringList{QStringLiteral("--chunked"), QStringLiteral("yes"), wav}
            << QStringLiteral("--chunked must be on or off, not \"yes\"");
        QTest::newRow("bad format") << QStringList{QStringLiteral("--format"), QStringLiteral("aiff"), wav}
                                    << QStringLiteral("--format must be");
        // This row also covers the spelling with an equals sign: "--format=mp3" has to be
        // understood as MP3 before the bit rate can be checked against that format's table.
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
        QTest::newRow("WAV format not among the four")
            << QStringList{QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--wav-format"),
                           QStringLiteral("s32"), wav}
            << QStringLiteral("--wav-format must be u8, s16, s24 or f32 for WAV output, not \"s32\"");
        QTest::newRow("WAV format for FLAC")
            << QStringList{QStringLiteral("--format"), QStringLiteral("flac"), QStringLiteral("--wav-format"),
                           QStringLiteral("s24"), wav}
            << QStringLiteral("--wav-format does not apply to FLAC output");
        // The upper limit belongs to the format. Ogg takes 10, which ctrlCCancels() passes for a
        // real conversion, so 11 is the first whole number refused; AAC stops at 5 and MP3 at 9 in
        // the rows below.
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
        // One below the lowest allowed value: 31 against a range of 32 to 320. The message has to
        // state the range for AAC, as MP3 output has a table of bit rates instead.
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
        // Each of the two options is valid with its own value, so only the combination can be what
        // is refused.
        QTest::newRow("tags and normalizing together")
            << QStringList{QStringLiteral("--replaygain"), QStringLiteral("track"),
                           QStringLiteral("--normalize"), QStringLiteral("album"), wav}
            << QStringLiteral("--replaygain and --normalize exclude each other");
        QTest::newRow("loudness without --info") << QStringList{QStringLiteral("--loudness"), wav}
                                                 << QStringLiteral("--loudness goes with --info");
        QTest::newRow("pattern leaving the output folder")
            << QStringList{QStringLiteral("--pattern"), QStringLiteral("../{title}"), wav}
            << QStringLiteral("--pattern: The name pattern must stay within the output folder.");
        QTest::newRow("dry run with --info")
            << QStringList{QStringLiteral("--info"), QStringLiteral("--dry-run"), wav}
            << QStringLiteral("--info takes no conversion options");
        // 10 is one past the end of MP3's range of 0 to 9. The same number is valid for Ogg
        // output, so the check must use the range of the chosen format.
        QTest::newRow("MP3 quality beyond V9")
            << QStringList{QStringLiteral("--format"),
                           QStringLiteral("mp3"),
                           QStringLiteral("--vbr"),
                           QStringLiteral("on"),
                           QStringLiteral("--quality"),
                           QStringLiteral("10"),
                           wav}
            << QStringLiteral("--quality must be a whole number from 0 to 9 for MP3 output, not \"10\"");
        QTest::newRow("ID3v2.2") << QStringList{QStringLiteral("--format"), QStringLiteral("mp3"),
                                                QStringLiteral("--id3"), QStringLiteral("2.2"), wav}
                                 << QStringLiteral("--id3 must be 2.4 or 2.3 for MP3 output, not \"2.2\"");
        QTest::newRow("ID3 version of WAV output")
            << QStringList{QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--id3"),
                           QStringLiteral("2.3"), wav}
            << QStringLiteral("--id3 does not apply to WAV output");
        QTest::newRow("too many jobs") << QStringList{QStringLiteral("--jobs"), QStringLiteral("17"), wav}
                                       << QStringLiteral("--jobs must be");
        // "@wav" appears here as the value of --out as well, so the output folder names a file
        // that already exists. An --out path that does not exist yet is no error; other tests let
        // the program create theirs.
        QTest::newRow("output folder is a file")
            << QStringList{QStringLiteral("--out"), QStringLiteral("@wav"), wav}
            << QStringLiteral("--out must name a folder;");
        QTest::newRow("two destinations") << QStringList{QStringLiteral("--out"), QStringLiteral("@out"),
                                                         QStringLiteral("--same-as-source"), wav}
                                          << QStringLiteral("exclude each other");
        // The input file comes first so that --format is the last argument and nothing is left to
        // serve as its value.
        QTest::newRow("missing value")
            << QStringList{wav, QStringLiteral("--format")} << QStringLiteral("--format needs a value");
        // usageErrors() replaces "@out" inside the argument too, giving a path in a folder that is
        // checked never to exist after a row, so the file is sure to be missing.
        QTest::newRow("missing file")
            << QStringList{QStringLiteral("@out/none.wav")} << QStringLiteral("no such file or folder");
        QTest::newRow("nothing given") << QStringList{} << QStringLiteral("no files or folders given");
    }

    // A usage error names the problem, exits with 2 and converts nothing.
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The rows share this path, and the folder must not exist after any of them. A row that
        // creates it would therefore make the rows after it fail as well; look at the first
        // failing row.
        const QString out = path(QStringLiteral("usage-out"));
        const QString wav = path(QStringLiteral("usage.wav"));
        makeWav(wav);
        // The loop changes the fetched copy in place, by reference. The replacement works on parts
        // of a string, so "@out/none.wav" becomes the output path followed by "/none.wav", and
        // arguments without a placeholder stay as they are.
        for (QString& argument : arguments)
            argument.replace(QStringLiteral("@wav"), wav).replace(QStringLiteral("@out"), out);

        const CliRun result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // The message belongs to the error output alone. Anything on standard output, such as the
        // --info header, would mean that work began before the arguments were fully checked.
        QVERIFY(result.out.isEmpty());
        QVERIFY(!QFileInfo::exists(out));
    }

    // --quiet is an option only where options are read: after "--" it names a folder.
    void quietOnlyAsAnOption() {
        // The folder to convert is itself called "--quiet" and is passed as a relative name,
        // without a path in front, because an absolute path would not look like an option.
        const QString folder = path(QStringLiteral("quiet"));
        makeWav(folder + QStringLiteral("/--quiet/a.wav"));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child inherits the rest of the environment, but its configuration has to come from
        // the test's folder; otherwise the settings of the user running the tests could change the
        // result.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        process.setProcessEnvironment(environment);
        // The argument "--quiet" is resolved against the working directory, so the child must
        // start in the parent of that folder. From anywhere else the folder would not be found and
        // the run would fail for the wrong reason.
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral(SONAVERT_CLI),
                      {QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--out"),
                       folder + QStringLiteral("/out"), QStringLiteral("--"), QStringLiteral("--quiet")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        // Were "--quiet" taken as an option here, the run would have no input left. The status
        // line and the output file together show that it was taken as the folder and did not
        // silence the run.
        QVERIFY2(out.contains(QStringLiteral("Converting status: OK.")), qPrintable(out));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/out/a.wav")));
    }

    // --info prints the header and one line of the eighteen cells per file, as the list shows them.
    void infoLines() {
        // The folder name contains a space on purpose: the path has to pass through as one
        // argument and come back unchanged in the Path cell.
        const QString folder = path(QStringLiteral("info dir"));
        makeWav(folder + QStringLiteral("/tone.wav"));
        // This file covers three special cases at once: an extension in capitals, a channel count
        // that has no name, and a length below one second.
        makeWav(folder + QStringLiteral("/six.WAV"), 48000, 6, 0.6);
        makeMp3(folder + QStringLiteral("/song.mp3"));
        makeOgg(folder + QStringLiteral("/sub/voice.ogg"));
        QFile fake(folder + QStringLiteral("/fake.mp3"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not audio at all\n");
        fake.close();

        const CliRun result = run({QStringLiteral("--info"), QStringLiteral("--recursive"), folder});
        // An unreadable file does not make --info fail: fake.mp3 gets its line and its message,
        // and the exit code stays 0. A conversion given an unreadable file ends with 1 instead, as
        // failuresExitNonZero() checks.
        QCOMPARE(result.exitCode, 0);
        const QStringList lines = Lines(result.out);
        // One header line and five files: tone.wav, six.WAV, song.mp3, fake.mp3 and sub/voice.ogg.
        // The last is found only because of --recursive.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0].split(u'\t').size(), 18);
        QVERIFY(lines[0].startsWith(QStringLiteral("Name\tPath\tType\tTag\tArtist")));
        // The rows are keyed by the Name cell, which works only while the names differ across the
        // folder and its subfolder; a second file of the same name would replace the first.
        QMap<QString, QStringList> rows;
        for (const QString& line : lines.mid(1)) {
            const QStringList cells = line.split(u'\t');
            QCOMPARE(cells.size(), 18);
            rows.insert(cells[0], cells);
        }
        // Folder order: WAV files, then MP3 files, then the subfolder.
        QCOMPARE(lines[1].section(u'\t', 0, 0), QStringLiteral("six.WAV"));
        QCOMPARE(lines.last().section(u'\t', 0, 0), QStringLiteral("voice.ogg"));

        const QStringList tone = rows.value(QStringLiteral("tone.wav"));
        QCOMPARE(tone[1], folder + u'/');
        QCOMPARE(tone[2], QStringLiteral("WAV"));
        // Cells 14 to 17 are length, sample rate, channels and bit rate. They are the last four,
        // so mid(14) also shows that nothing follows them when --loudness is not given.
        QCOMPARE(tone.mid(14), (QStringList{QStringLiteral("00:00:01"), QStringLiteral("44100 Hz"),
                                            QStringLiteral("2 (Stereo)"), QStringLiteral("1445 kbps")}));
        const QStringList six = rows.value(QStringLiteral("six.WAV"));
        // The length is cut to whole seconds, and 0.6 s leaves 0, which is shown as an empty cell
        // and not as 00:00:00. Six channels give the bare number, while one and two get a name in
        // brackets.
        QCOMPARE(six.mid(14, 3), (QStringList{QString(), QStringLiteral("48000 Hz"), QStringLiteral("6")}));
        const QStringList song = rows.value(QStringLiteral("song.mp3"));
        QVERIFY2(song[3].startsWith(QStringLiteral("ID3v2.")), qPrintable(song[3]));
        QCOMPARE(song[4], QStringLiteral("Ärtist"));
        QCOMPARE(song[7], QStringLiteral("3/12"));
        QCOMPARE(song[8], QStringLiteral("Tïtle"));
        // Only the unit is checked, as the figure depends on the encoder that made the file.
        QVERIFY2(song[17].endsWith(QStringLiteral(" kbps")), qPrintable(song[17]));
        const QStringList voice = rows.value(QStringLiteral("voice.ogg"));
        QCOMPARE(voice[3], QStringLiteral("Vorbis Comment"));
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
        // The sheet below divides these 3 seconds into two tracks. The file single.wav is not
        // named in any sheet, so it has to stay an ordinary line beside them.
        makeWav(folder + QStringLiteral("/album.wav"), 44100, 2, 3.0);
        makeWav(folder + QStringLiteral("/single.wav"));
        QFile sheet(folder + QStringLiteral("/album.cue"));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        // Cue times are minutes, seconds and frames, with 75 frames to the second. Track 2 has its
        // INDEX 01 at 00:01:40, which is 1 + 40/75 = 1.533 s, and so lasts about 1.467 s to the
        // end of the image. Counted from INDEX 00 at 1 s it would last 2 s, so the length cell
        // checked below tells the two apart.
        sheet.write("PERFORMER \"Ärtist\"\nTITLE \"Älbum\"\nFILE \"album.wav\" WAVE\n"
                    "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                    "  TRACK 02 AUDIO\n    TITLE \"Twö\"\n    INDEX 00 00:01:00\n    INDEX 01 00:01:40\n");
        sheet.close();

        // Gives the Name cell of each line after the header, in the order printed, so that the
        // comparisons check the order as well as the names.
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
        // Three conversions: the two tracks and single.wav. A count of 4 would mean that the image
        // was converted as a whole too.
        QCOMPARE(converted.out.count(QStringLiteral("Converting status: OK.")), 3);
        QCOMPARE(Probe(out + QStringLiteral("/Ärtist/Älbum/01 - One.opus")), QStringLiteral("opus,48000,2"));
        QCOMPARE(Probe(out + QStringLiteral("/Ärtist/Älbum/02 - Twö.opus")), QStringLiteral("opus,48000,2"));
        // The image has no tags of its own, so if it were converted as a file, the tags layout
        // would put it under the "Unknown" folders. This is the place where a wrongly converted
        // image would turn up.
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Unknown Artist/Unknown Album/album.opus")));

        // A lossless track verifies against what was written, and counts as up to date by its own
        // length on the next run.
        const QString flacOut = path(QStringLiteral("cue flac"));
        // The same list serves both runs. The first finds no outputs and writes and verifies them;
        // the second must find both up to date. For that, each output has to be compared with its
        // track's length, because the image's 3 seconds match neither.
        const QStringList toFlac{QStringLiteral("--format"),
                                 QStringLiteral("flac"),
                                 QStringLiteral("--out"),
                                 flacOut,
                                 QStringLiteral("--skip-existing"),
                                 QStringLiteral("--verify"),
                                 folder + QStringLiteral("/album.cue")};
        const CliRun first = run(toFlac);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        // entryList() sorts by name unless told otherwise, so the order is fixed. Comparing the
        // whole list also shows that no temporary or extra file is left in the folder.
        QCOMPARE(QDir(flacOut).entryList(QDir::Files),
                 (QStringList{QStringLiteral("01 - One.flac"), QStringLiteral("02 - Twö.flac")}));
        const CliRun second = run(toFlac);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        QCOMPARE(second.out.count(QStringLiteral("Skipped, up to date: ")), 2);

        // A sheet's WMA image is read through the component, which starts for it as for a WMA file.
        const QString program = QFileInfo(QStringLiteral(SONAVERT_CLI)).path();
        // The component's file is expected beside the program. The registration goes into m_config
        // and so stays for later tests; infoIsTheSameOnEveryThreadCount() still makes its own, so
        // that it can run alone.
        QVERIFY(registerComponent(m_config, program + QStringLiteral("/NCTWMAFile2.dll")));
        const QString wmaFolder = path(QStringLiteral("cue wma"));
        QVERIFY(QDir().mkpath(wmaFolder));
        QVERIFY(Tool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                      folder + QStringLiteral("/album.wav"), QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                      wmaFolder + QStringLiteral("/album.wma")}));
        QVERIFY(QFile::copy(folder + QStringLiteral("/album.cue"), wmaFolder + QStringLiteral("/album.cue")));
        QFile wmaSheet(wmaFolder + QStringLiteral("/album.cue"));
        // The copied sheet still names album.wav, so it is rewritten in place to name the WMA
        // file. After readAll() the position is at the end; resize(0) empties the file and brings
        // the position back to the start, so it has to come before write(). The && keeps that
        // order and skips the write if the resize fails.
        QVERIFY(wmaSheet.open(QIODevice::ReadWrite));
        const QByteArray text = wmaSheet.readAll().replace("album.wav", "album.wma");
        QVERIFY(wmaSheet.resize(0) && wmaSheet.write(text) == text.size());
        wmaSheet.close();
        const CliRun wma = run({QStringLiteral("--info"), wmaFolder + QStringLiteral("/album.cue")});
        QVERIFY2(wma.exitCode == 0, qPrintable(wma.err));
        const QStringList wmaLines = Lines(wma.out);
        QCOMPARE(wmaLines.size(), 3);
        // A track shows the type of the image it is cut from, not that of the sheet. The next
        // check takes cells 15 and 16 together, so its expected text contains the tab between
        // them.
        QCOMPARE(wmaLines[1].section(u'\t', 2, 2), QStringLiteral("WMA"));
        QCOMPARE(wmaLines[2].section(u'\t', 15, 16), QStringLiteral("44100 Hz\t2 (Stereo)"));
    }

    // A FLAC that carries its sheet is listed and converted as its tracks, named on its own or found in
    // its folder; one whose sheet cannot be used is one line, and the error output says why.
    void cueSheetInsideTheFile() {
        const QString folder = path(QStringLiteral("cue inside"));
        makeWav(folder + QStringLiteral("/album.wav"), 44100, 2, 3.0);
        QFile sheet(folder + QStringLiteral("/sheet.txt"));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        // The sheet names CDImage.wav, a file that does not exist here: when a sheet is carried
        // inside a file, its tracks must come from that file whatever the FILE line says. Track 2
        // has no title in the sheet, so its title can come only from the separate tag set below.
        sheet.write("TITLE \"Inside\"\nFILE \"CDImage.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
                    "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
        sheet.close();
        const QString image = folder + QStringLiteral("/album.flac");
        QVERIFY(Tool(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-o"), image,
                                              folder + QStringLiteral("/album.wav")}));
        // The first option stores the sheet's whole text as the CUESHEET comment; the second adds
        // the title of track 2 as a comment of its own.
        QVERIFY(Tool(QStringLiteral("metaflac"),
                     {QStringLiteral("--set-tag-from-file=CUESHEET=") + sheet.fileName(),
                      QStringLiteral("--set-tag=CUE_TRACK02_TITLE=Twö"), image}));
        // The WAV file has to go, or listing the folder would give it a line besides the two
        // tracks. With the text file gone too, the comment inside the FLAC is the only sheet left.
        QVERIFY(QFile::remove(folder + QStringLiteral("/album.wav")));
        QVERIFY(QFile::remove(sheet.fileName()));
        // Both ways of naming the input must give the same three lines: the header and two tracks.
        // "Twö" shows that the separate title tag was used, and "Inside" in cell 6 that the album
        // came from the sheet.
        for (const QString& named : {folder, image}) {
            const CliRun info = run({QStringLiteral("--info"), named});
            QVERIFY2(info.exitCode == 0, qPrintable(info.err));
            const QStringList lines = Lines(info.out);
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines[1].section(u'\t', 0, 0), QStringLiteral("01 - One"));
            QCOMPARE(lines[2].section(u'\t', 0, 0), QStringLiteral("02 - Twö"));
            QCOMPARE(lines[2].section(u'\t', 6, 6), QStringLiteral("Inside"));
        }
        const QString out = path(QStringLiteral("cue inside out"));
        const CliRun converted = run({QStringLiteral("--format"), QStringLiteral("flac"),
                                      QStringLiteral("--out"), out, QStringLiteral("--verify"), image});
        QVERIFY2(converted.exitCode == 0, qPrintable(converted.err));
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{QStringLiteral("01 - One.flac"), QStringLiteral("02 - Twö.flac")}));
        QCOMPARE(Probe(out + QStringLiteral("/02 - Twö.flac")), QStringLiteral("flac,44100,2"));

        // metaflac's --set-tag adds a comment without replacing one of the same name, so the good
        // sheet has to be removed first or it would remain beside the bad one.
        QVERIFY(Tool(QStringLiteral("metaflac"), {QStringLiteral("--remove-tag=CUESHEET"),
                                                  QStringLiteral("--set-tag=CUESHEET=no sheet"), image}));
        const CliRun broken = run({QStringLiteral("--info"), image});
        QCOMPARE(broken.exitCode, 0);
        // The header and one line for the whole file: a bad sheet costs the division into tracks
        // but not the file, and the exit code stays 0.
        QCOMPARE(Lines(broken.out).size(), 2);
        QVERIFY2(
            broken.err.contains(image + QStringLiteral(": Cue Error: The file's CUESHEET Vorbis comment")),
            qPrintable(broken.err));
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

        // Two jobs are used so that the figures are measured off the single-thread path; the lines
        // are looked up by name below, so this test does not depend on their order.
        const CliRun result = run({QStringLiteral("--info"), QStringLiteral("--loudness"),
                                   QStringLiteral("--jobs"), QStringLiteral("2"), folder});
        QCOMPARE(result.exitCode, 0);
        const QStringList lines = Lines(result.out);
        QCOMPARE(lines.size(), 3);
        // The three loudness columns come after the usual eighteen, so cells 0 to 17 keep their
        // places with or without --loudness.
        QCOMPARE(lines[0].split(u'\t').mid(18),
                 (QStringList{QStringLiteral("Loudness (LUFS)"), QStringLiteral("Range (LU)"),
                              QStringLiteral("True Peak (dBTP)")}));
        QMap<QString, QStringList> rows;
        for (const QString& line : lines.mid(1))
            rows.insert(line.section(u'\t', 0, 0), line.split(u'\t'));
        // The undecodable file still gets its three cells, all empty. split() keeps empty parts,
        // so a line that left out the tabs would give a shorter list and fail here.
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
        // ffmpeg writes its log, the meter's report included, to the error output; standard output
        // stays empty with the null format.
        const QString report = QString::fromUtf8(ffmpeg.readAllStandardError());
        const auto figure = [&](const QString& label) {
            const QRegularExpression pattern(label + QStringLiteral(":\\s+(-?[0-9.]+)"));
            return pattern.match(report, report.lastIndexOf(QStringLiteral("Summary:")))
                .captured(1)
                .toDouble();
        };
        const QString shown = tone.join(u' ');
        // The program and ffmpeg each round to one decimal, so values that nearly agree can end up
        // 0.1 apart. A limit of 0.15 lets that pass, with room for floating-point error, and
        // refuses 0.2: -20.0 against -20.1 is accepted, against -20.2 it is not.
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
        // One file per remaining format, each named in a different script. The extension tells
        // ffmpeg which container to write and the codec is named outright. The names are UTF-8
        // bytes, so they are turned into strings with fromUtf8(), not fromLatin1().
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
        // This file starts with "RIFF" like a real WAV file but has nothing valid after it, so it
        // gets past a look at the first four bytes and fails only when the header is read.
        QFile junk(made + QStringLiteral("/junk.wav"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("RIFF....nonsense");
        junk.close();

        // The same files three times over: at the top, in a subfolder and one below it.
        const QString folder = path(QStringLiteral("threads"));
        // The names are read back from the folder, so a format added above is copied and counted
        // below without a change here.
        const QStringList names = QDir(made).entryList(QDir::Files);
        for (const QString& sub : {QString(), QStringLiteral("/sub"), QStringLiteral("/sub/deeper")}) {
            QVERIFY(QDir().mkpath(folder + sub));
            for (const QString& name : names)
                QVERIFY(QFile::copy(made + u'/' + name, folder + sub + u'/' + name));
            // The byte 0xE9 followed by a dot is not valid UTF-8, and a QString cannot carry such
            // a name to QFile::copy(), so this copy is made from the raw bytes. It adds one file
            // to each of the three folders.
            QVERIFY(CopyUnderRawName(made + QStringLiteral("/tone.wav"), folder + sub, "caf\xe9.wav"));
        }

        // Both results are kept by job count, so that the run with one job can be checked by
        // itself first and then serve as the measure for the other.
        std::map<int, CliRun> runs;
        for (int jobs : {1, 2}) {
            runs[jobs] = run({QStringLiteral("--info"), QStringLiteral("--jobs"), QString::number(jobs),
                              QStringLiteral("--recursive"), folder});
            QVERIFY2(runs[jobs].exitCode == 0, qPrintable(runs[jobs].err));
        }
        const QStringList lines = Lines(runs[1].out);
        // The header, then three folders with the copied files and the one with the raw name. With
        // the nine files made above that is 1 + 3 * (9 + 1) = 31 lines, so damaged files and the
        // unreadable name have to get a line too.
        QCOMPARE(lines.size(), 1 + 3 * (names.size() + 1));
        // The tabs on both sides make the search match a whole cell; without them a type could be
        // found inside a file name or a path.
        for (const char* type :
             {"\tWAV\t", "\tMP3\t", "\tOGG\t", "\tFLAC\t", "\tOPUS\t", "\tM4A\t", "\tWMA\t", "\tUnknown\t"})
            QVERIFY2(runs[1].out.contains(QLatin1String(type)), type);
        // There is one fake.mp3 and one raw name in each of the three folders, hence three
        // messages of each kind. Checking this on the single-job run keeps the comparison below
        // from passing on two outputs that lack the same messages.
        QCOMPARE(runs[1].err.count(QStringLiteral("Trouble with mpg123: ")), 3);
        QCOMPARE(runs[1].err.count(QStringLiteral("The file name is not valid UTF-8")), 3);
        // Each stream is compared as a whole, so a line out of place fails as surely as a missing
        // one. How the two streams interleave in time is not compared, since they are captured
        // separately.
        QCOMPARE(runs[2].out, runs[1].out);
        QCOMPARE(runs[2].err, runs[1].err);
    }
};

QTEST_GUILESS_MAIN(TestCliInfo)
#include "tst_cli_info.moc"
