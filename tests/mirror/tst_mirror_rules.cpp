// The rules for devices inside a mirror: lossy sources copied as they are (a "copy" in the record and
// the dry run), the highest rate and cover size, the folders' other files copied and kept in step, and
// playlists rewritten to point at the outputs.
#include "tests/mirror/mirror_fixture.h"

using namespace mirrortest;

// Each test fills a library in the temporary folder, runs sonavert-cli on it as a separate process
// and judges the result from the printed end line and from the files in the mirror. All tests
// share the one temporary folder, so each starts with resetFolders(), which clears the library,
// the mirror and the trash. Within a test the runs depend on their order: a later run is compared
// with the record and outputs the earlier one left behind.
class TestMirrorRules : public MirrorFixture {
    Q_OBJECT

private:
    // Goes by way of a WAV next to the target: sox synthesizes "b.mp3.wav", lame encodes it to
    // "b.mp3". The folder must exist already, so the caller makes a FLAC there first, as
    // MakeFlac() creates it.
    static void MakeMp3(const QString& file) {
        const QString wav = file + QStringLiteral(".wav");
        QVERIFY(!Tool(QStringLiteral("sox"),
                      {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                       QStringLiteral("-c"), QStringLiteral("2"), wav, QStringLiteral("synth"),
                       QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("500")})
                     .isNull());
        QVERIFY(!Tool(QStringLiteral("lame"),
                      {QStringLiteral("--quiet"), QStringLiteral("--tt"), QStringLiteral("Lossy"), wav, file})
                     .isNull());
        // Left in the library, the WAV would be one more source and upset the counts.
        QFile::remove(wav);
    }

    // A file that cannot be opened reads as empty, so a missing output fails against any expected
    // content that is not empty.
    static QByteArray Bytes(const QString& file) {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

    // Creates or replaces the file, but not its folder. The file is closed on return, so the next
    // run sees all the bytes.
    static void Write(const QString& file, const QByteArray& bytes) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

private slots:
    void lossySourcesAreCopiedAndKeptInStep() {
        resetFolders();
        MakeFlac(inLibrary(QStringLiteral("A/a.flac")), 440);
        MakeMp3(inLibrary(QStringLiteral("A/b.mp3")));
        const QStringList rules{QStringLiteral("--lossy"), QStringLiteral("copy")};
        // The dry run comes first, while the mirror is still empty, so both sources show as work
        // to do: b.mp3 as the copy, a.flac as the conversion.
        const Run dry = mirrorRun(rules + QStringList{QStringLiteral("--dry-run")});
        QVERIFY2(dry.out.contains(QStringLiteral("copy (lossy source copied as it is): ")),
                 qPrintable(dry.out));
        QCOMPARE(Count(dry.out, QStringLiteral("copy")), 1);
        QCOMPARE(Count(dry.out, QStringLiteral("convert")), 1);

        QCOMPARE(mirrorRun(rules).exitCode, 0);
        // Equal bytes prove that the file was neither encoded again nor given new tags.
        QCOMPARE(Bytes(inMirror(QStringLiteral("A/b.mp3"))), Bytes(inLibrary(QStringLiteral("A/b.mp3"))));
        QVERIFY(QFileInfo::exists(inMirror(QStringLiteral("A/a.opus"))));
        // The record is an SQLite database in the mirror's root, with paths relative to it. A copy
        // is listed beside the converted outputs, and ORDER BY fixes the sequence compared here.
        QCOMPARE(
            Tool(QStringLiteral("sqlite3"), {inMirror(QStringLiteral(".sonavert-mirror.db")),
                                             QStringLiteral("SELECT output FROM outputs ORDER BY output")})
                .split(u'\n', Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("A/a.opus"), QStringLiteral("A/b.mp3")}));

        // A tag edit of the lossy source is carried by copying it again, under the same name.
        QVERIFY(!Tool(QStringLiteral("lame"),
                      {QStringLiteral("--quiet"), QStringLiteral("--tt"), QStringLiteral("x"),
                       inLibrary(QStringLiteral("A/b.mp3")), path(QStringLiteral("t.mp3"))})
                     .isNull());
        // The replacement was finished outside the library. The old file has to go first, because
        // QFile::rename() does not overwrite an existing one.
        QVERIFY(QFile::remove(inLibrary(QStringLiteral("A/b.mp3"))));
        QVERIFY(QFile::rename(path(QStringLiteral("t.mp3")), inLibrary(QStringLiteral("A/b.mp3"))));
        const Run again = mirrorRun(rules);
        QCOMPARE(Count(again.out, QStringLiteral("copy")), 1);
        QCOMPARE(Bytes(inMirror(QStringLiteral("A/b.mp3"))), Bytes(inLibrary(QStringLiteral("A/b.mp3"))));
        // Both sources, the FLAC and the replaced MP3, now match the record, so nothing is left to
        // do.
        QCOMPARE(Count(mirrorRun(rules).out, QStringLiteral("up to date")), 2);
    }

    // The output is FLAC because an Opus file decodes at 48000 Hz anyway and would not show that
    // the limit worked. MakeFlac() only makes 44100 Hz files, so the 96000 Hz source is built
    // here, and run() is called directly since mirrorArguments() asks for Opus.
    void highestRateAndCoverSizeApply() {
        resetFolders();
        const QString source = inLibrary(QStringLiteral("A/hires.flac"));
        QDir().mkpath(inLibrary(QStringLiteral("A")));
        QVERIFY(!Tool(QStringLiteral("sox"),
                      {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("96000"),
                       QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("24"),
                       source, QStringLiteral("synth"), QStringLiteral("1"), QStringLiteral("sine"),
                       QStringLiteral("1000")})
                     .isNull());
        // Kept outside the library, so that the embedded picture is the only cover the run can
        // find there.
        const QString cover = path(QStringLiteral("cover.png"));
        QVERIFY(
            !Tool(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=3000x3000"),
                   QStringLiteral("-frames:v"), QStringLiteral("1"), cover})
                 .isNull());
        QVERIFY(!Tool(QStringLiteral("metaflac"), {QStringLiteral("--import-picture-from=") + cover, source})
                     .isNull());

        const Run first =
            run({QStringLiteral("--mirror"), QStringLiteral("--format"), QStringLiteral("flac"),
                 QStringLiteral("--max-rate"), QStringLiteral("48000"), QStringLiteral("--cover-size"),
                 QStringLiteral("600"), QStringLiteral("--out"), mirror(), library()});
        QCOMPARE(first.exitCode, 0);
        const QString output = inMirror(QStringLiteral("A/hires.flac"));
        QCOMPARE(Tool(QStringLiteral("metaflac"), {QStringLiteral("--show-sample-rate"), output}).trimmed(),
                 QStringLiteral("48000"));
        const QString picture = path(QStringLiteral("picture.out"));
        QVERIFY(!Tool(QStringLiteral("metaflac"), {QStringLiteral("--export-picture-to=") + picture, output})
                     .isNull());
        // ffprobe goes by the content, not by the ".out" name. The 3000x3000 PNG has become a
        // 600x600 JPEG, so the picture was both scaled and encoded again.
        QCOMPARE(Tool(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                       QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
                       QStringLiteral("csv=p=0"), picture})
                     .trimmed(),
                 QStringLiteral("mjpeg,600,600"));
        // Other rules, other outputs: the mirror makes them again.
        const Run other = run({QStringLiteral("--mirror"), QStringLiteral("--format"), QStringLiteral("flac"),
                               QStringLiteral("--dry-run"), QStringLiteral("--out"), mirror(), library()});
        // The format is the same as before; only the rate and cover limits are gone, and that
        // alone makes the output stale.
        QVERIFY2(other.out.contains(QStringLiteral("convert (settings changed): ")), qPrintable(other.out));
    }

    // Another layout places every output elsewhere: each is converted again there and the old one goes,
    // with the folder the mirror made for it.
    void otherLayoutReplacesOutputsElsewhere() {
        resetFolders();
        MakeFlac(inLibrary(QStringLiteral("Folder/x.flac")), 440, 1.0, QStringLiteral("Song"));
        QCOMPARE(mirrorRun().exitCode, 0);
        QVERIFY(QFileInfo::exists(inMirror(QStringLiteral("Folder/x.opus"))));
        // The pattern is filled from the tags that MakeFlac() wrote: artist "Artist" and title
        // "Song" give Artist/Song.opus.
        const Run again = mirrorRun({QStringLiteral("--pattern"), QStringLiteral("{artist}/{title}")});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains(QStringLiteral("convert (settings changed): ")), qPrintable(again.out));
        // Duration() gives -1 for a file it cannot read, which is 2 away from the expected second,
        // so this also checks that the output exists.
        QVERIFY(std::abs(Duration(inMirror(QStringLiteral("Artist/Song.opus"))) - 1.0) < 0.03);
        QVERIFY(!QFileInfo::exists(inMirror(QStringLiteral("Folder"))));
        // The old output went to the trash under the test's own XDG_DATA_HOME, keeping its name.
        QCOMPARE(QDir(trash() + QStringLiteral("/files")).entryList(QDir::Files),
                 QStringList{QStringLiteral("x.opus")});
        QCOMPARE(Count(mirrorRun({QStringLiteral("--pattern"), QStringLiteral("{artist}/{title}")}).out,
                       QStringLiteral("up to date")),
                 1);
    }

    void otherFilesAndPlaylistsAreKeptInStep() {
        resetFolders();
        MakeFlac(inLibrary(QStringLiteral("A/one.flac")), 440);
        MakeFlac(inLibrary(QStringLiteral("A/two.flac")), 550);
        Write(inLibrary(QStringLiteral("A/booklet.pdf")), "first");
        // gone.flac names no file, to see what becomes of a dead entry.
        Write(inLibrary(QStringLiteral("A/list.m3u8")),
              "#EXTM3U\r\n#EXTINF:1,One\r\none.flac\r\ntwo.flac\r\ngone.flac\r\n");
        // A mirror writes the folders' playlists without being asked.
        const QStringList rules{QStringLiteral("--copy-also"), QStringLiteral("*.pdf")};

        const Run first = mirrorRun(rules);
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(Bytes(inMirror(QStringLiteral("A/booklet.pdf"))), QByteArray("first"));
        // Entries take their outputs' extension, comment lines and CRLF endings stay, and the dead
        // entry is dropped. The next check wants it named in the run's output.
        QCOMPARE(Bytes(inMirror(QStringLiteral("A/list.m3u8"))),
                 QByteArray("#EXTM3U\r\n#EXTINF:1,One\r\none.opus\r\ntwo.opus\r\n"));
        QVERIFY(first.out.contains(QStringLiteral("gone.flac")));

        // A changed booklet is copied again; a moved track's playlist entry follows it.
        Write(inLibrary(QStringLiteral("A/booklet.pdf")), "second");
        QDir().mkpath(inLibrary(QStringLiteral("B")));
        QVERIFY(
            QFile::rename(inLibrary(QStringLiteral("A/two.flac")), inLibrary(QStringLiteral("B/two.flac"))));
        Write(inLibrary(QStringLiteral("A/list.m3u8")), "#EXTM3U\r\none.flac\r\n../B/two.flac\r\n");
        const Run again = mirrorRun(rules);
        QCOMPARE(again.exitCode, 0);
        // The track is recognized at its new path and counted as a move.
        QCOMPARE(Count(again.out, QStringLiteral("move")), 1);
        QCOMPARE(Bytes(inMirror(QStringLiteral("A/booklet.pdf"))), QByteArray("second"));
        // The entry stays relative to the playlist's folder, so it leads from A up and into B.
        QCOMPARE(Bytes(inMirror(QStringLiteral("A/list.m3u8"))),
                 QByteArray("#EXTM3U\r\none.opus\r\n../B/two.opus\r\n"));

        // Gone from the library, gone from the mirror.
        QVERIFY(QFile::remove(inLibrary(QStringLiteral("A/booklet.pdf"))));
        // Only this run asks for removal, and the booklet is the only source that has gone.
        const Run removed = mirrorRun(rules + QStringList{QStringLiteral("--delete-removed")});
        QCOMPARE(Count(removed.out, QStringLiteral("remove")), 1);
        QVERIFY(!QFileInfo::exists(inMirror(QStringLiteral("A/booklet.pdf"))));
        // Three files remain in the library: the two tracks and the playlist.
        QCOMPARE(Count(mirrorRun(rules).out, QStringLiteral("up to date")), 3);
    }
};

QTEST_GUILESS_MAIN(TestMirrorRules)
#include "tst_mirror_rules.moc"
