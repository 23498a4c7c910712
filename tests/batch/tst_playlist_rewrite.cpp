// Playlists carried over to converted outputs: every kind of entry a player's .m3u or .m3u8 holds,
// pointed at its output relative to the written playlist or dropped with its #EXTINF line, and the
// file's own shape (line ends, byte order mark, Latin-1 or UTF-8) kept.
#include "batch/playlist_rewrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sources below /music and their outputs below /stick, as a batch's map holds them.
QHash<QString, QString> Outputs() {
    // Keys are absolute source paths, so an entry has to be resolved against the playlist's folder
    // before it can be found here. Café.flac goes to Cafe_.opus and Straße.flac to 日本.opus, so
    // swapping the extension alone would not give the right names.
    return {
        {QStringLiteral("/music/Album/01 One.flac"), QStringLiteral("/stick/Album/01 One.opus")},
        {QStringLiteral("/music/Album/CD2/02 Two.flac"), QStringLiteral("/stick/Album/CD2/02 Two.opus")},
        {QStringLiteral("/music/Other/03 Three.flac"), QStringLiteral("/stick/Other/03 Three.opus")},
        {QStringLiteral("/music/Album/Café.flac"), QStringLiteral("/stick/Album/Cafe_.opus")},
        {QStringLiteral("/music/Album/song.mp3"), QStringLiteral("/stick/Album/song.mp3")},
        {QStringLiteral("/music/Album/Straße 日本.flac"), QStringLiteral("/stick/Album/Straße 日本.opus")},
        // named from its tags
        {QStringLiteral("/music/Album/Straße.flac"), QStringLiteral("/stick/Album/日本.opus")}};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a `_data` twin once per row of it. The
// rewriting tests work on bytes in memory; writesWithoutOverwriting is the one that touches the
// disk.
class TestPlaylistRewrite : public QObject {
    Q_OBJECT

private slots:
    // One entry of each kind in /music/Album/list.m3u8, written as /stick/Album/list.m3u8 (or, for
    // the last rows, into another folder).
    void entryKinds_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("expected"); // empty: dropped
        const QString beside = QStringLiteral("/stick/Album/list.m3u8");
        QTest::newRow("name beside") << QByteArray("01 One.flac") << beside << QByteArray("01 One.opus");
        QTest::newRow("dot slash") << QByteArray("./01 One.flac") << beside << QByteArray("01 One.opus");
        QTest::newRow("subfolder") << QByteArray("CD2/02 Two.flac") << beside
                                   << QByteArray("CD2/02 Two.opus");
        // The C++ literal holds one backslash. It counts as a folder separator in the entry, and
        // the written entry has a forward slash.
        QTest::newRow("backslashes") << QByteArray("CD2\\02 Two.flac") << beside
                                     << QByteArray("CD2/02 Two.opus");
        // Resolved from /music/Album this is /music/Other/03 Three.flac; its output
        // /stick/Other/03 Three.opus, seen from /stick/Album, is again one folder up.
        QTest::newRow("parent folder")
            << QByteArray("../Other/03 Three.flac") << beside << QByteArray("../Other/03 Three.opus");
        QTest::newRow("absolute") << QByteArray("/music/Other/03 Three.flac") << beside
                                  << QByteArray("../Other/03 Three.opus");
        // %20 is decoded before the lookup, as the map's key has a plain space, and the output is
        // written as a path rather than a URL.
        QTest::newRow("file URL") << QByteArray("file:///music/Album/CD2/02%20Two.flac") << beside
                                  << QByteArray("CD2/02 Two.opus");
        QTest::newRow("portable name") << QByteArray("Café.flac") << beside << QByteArray("Cafe_.opus");
        QTest::newRow("copied as it is") << QByteArray("song.mp3") << beside << QByteArray("song.mp3");
        QTest::newRow("blanks around")
            << QByteArray("  01 One.flac  ") << beside << QByteArray("01 One.opus");
        // Not in the map either, yet a web address is left unchanged and counts as kept, where a
        // missing file is dropped.
        QTest::newRow("stream URL kept") << QByteArray("http://radio.example/stream") << beside
                                         << QByteArray("http://radio.example/stream");
        QTest::newRow("not converted") << QByteArray("04 Four.flac") << beside << QByteArray();
        // The bare name 01 One.flac does exist in the map, below /music/Album. This row and the
        // next show that a match needs the whole path, not just the file name.
        QTest::newRow("drive letter") << QByteArray("C:\\Music\\01 One.flac") << beside << QByteArray();
        QTest::newRow("outside the map") << QByteArray("/elsewhere/01 One.flac") << beside << QByteArray();
        // The playlist's own folder decides the relative path: from /stick the output needs Album/
        // in front, while from /stick/Lists it needs ../Album/.
        QTest::newRow("written at the root")
            << QByteArray("CD2/02 Two.flac") << QStringLiteral("/stick/list.m3u8")
            << QByteArray("Album/CD2/02 Two.opus");
        QTest::newRow("written elsewhere")
            << QByteArray("01 One.flac") << QStringLiteral("/stick/Lists/list.m3u8")
            << QByteArray("../Album/01 One.opus");
    }
    void entryKinds() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, written);
        QFETCH(QByteArray, expected);
        // The entry comes right after its #EXTINF line, which lets both outcomes be checked: the
        // pair stays together or goes together.
        const QByteArray content = "#EXTM3U\n# my list\n#EXTINF:61,Artist - Title\n" + entry + "\n";
        // The source playlist is the same in all rows, since entries are resolved from its folder;
        // only the written path varies.
        const RewrittenPlaylist result =
            RewritePlaylist(content, QStringLiteral("/music/Album/list.m3u8"), written, Outputs());
        if (expected.isEmpty()) {
            // The entry goes with its #EXTINF line; the comments stay.
            QCOMPARE(result.content, QByteArray("#EXTM3U\n# my list\n"));
            // Dropped entries are reported as they stood in the playlist, without the blanks
            // around them, not as resolved paths.
            QCOMPARE(result.dropped, QStringList{QString::fromUtf8(entry.trimmed())});
            QCOMPARE(result.kept, 0);
        } else {
            QCOMPARE(result.content, "#EXTM3U\n# my list\n#EXTINF:61,Artist - Title\n" + expected + "\n");
            QVERIFY(result.dropped.isEmpty());
            QCOMPARE(result.kept, 1);
        }
    }

    // What the file is made of: line ends, the byte order mark, and the encoding of an .m3u.
    void fileShape_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("CRLF kept") << QStringLiteral("list.m3u") << QByteArray("#EXTM3U\r\n01 One.flac\r\n")
                                   << QByteArray("#EXTM3U\r\n01 One.opus\r\n");
        // A last line without a line end gets one, here a plain line feed.
        QTest::newRow("no last line end")
            << QStringLiteral("list.m3u") << QByteArray("01 One.flac") << QByteArray("01 One.opus\n");
        QTest::newRow("blank lines kept")
            << QStringLiteral("list.m3u") << QByteArray("01 One.flac\n\nsong.mp3\n")
            << QByteArray("01 One.opus\n\nsong.mp3\n");
        QTest::newRow("byte order mark kept")
            << QStringLiteral("list.m3u8") << QByteArray("\xEF\xBB\xBF#EXTM3U\n01 One.flac\n")
            << QByteArray("\xEF\xBB\xBF#EXTM3U\n01 One.opus\n");
        // "Café" in Latin-1: read as Latin-1, written so; the output's name fits it.
        QTest::newRow("latin-1 m3u") << QStringLiteral("list.m3u")
                                     << QByteArray("#EXTINF:1,Caf\xE9\nCaf\xE9.flac\n")
                                     << QByteArray("#EXTINF:1,Caf\xE9\nCafe_.opus\n");
        // Same extension as the row before, but C3 A9 is valid UTF-8 while a lone E9 followed by a
        // line end or a dot is not. Read as Latin-1, the two bytes would be two characters and the
        // name would not match the map.
        QTest::newRow("utf-8 m3u") << QStringLiteral("list.m3u")
                                   << QByteArray("#EXTINF:1,Caf\xC3\xA9\nCaf\xC3\xA9.flac\n")
                                   << QByteArray("#EXTINF:1,Caf\xC3\xA9\nCafe_.opus\n");
        // The literals are split after \x9F because a hex escape takes every hex digit that
        // follows; unsplit, the letter e would become part of it.
        QTest::newRow("utf-8 m3u8") << QStringLiteral("list.m3u8")
                                    << QByteArray("Stra\xC3\x9F"
                                                  "e \xE6\x97\xA5\xE6\x9C\xAC.flac\n")
                                    << QByteArray("Stra\xC3\x9F"
                                                  "e \xE6\x97\xA5\xE6\x9C\xAC.opus\n");
        // A Latin-1 playlist whose output's name Latin-1 cannot hold is written as UTF-8.
        QTest::newRow("latin-1 m3u, name beyond it")
            << QStringLiteral("list.m3u")
            << QByteArray("#EXTINF:1,Stra\xDF"
                          "e\nStra\xDF"
                          "e.flac\nCaf\xE9.flac\n")
            << QByteArray("#EXTINF:1,Stra\xC3\x9F"
                          "e\n\xE6\x97\xA5\xE6\x9C\xAC.opus\nCafe_.opus\n");
    }
    void fileShape() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        const RewrittenPlaylist result = RewritePlaylist(content, QStringLiteral("/music/Album/") + name,
                                                         QStringLiteral("/stick/Album/") + name, Outputs());
        QCOMPARE(result.content, expected);
    }

    // Written exclusively: a file that is there stays; with `replace` it is replaced whole. Each dropped
    // entry is logged.
    void writesWithoutOverwriting() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("music/list.m3u"));
        const QString written = dir.filePath(QStringLiteral("stick/list.m3u"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("music"))) &&
                QDir().mkpath(dir.filePath(QStringLiteral("stick"))));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Neither a.flac nor b.flac exists on disk: the map alone decides, and b.flac is not in
        // it.
        file.write("a.flac\nb.flac\n");
        file.close();
        const QHash<QString, QString> outputs = {
            {dir.filePath(QStringLiteral("music/a.flac")), dir.filePath(QStringLiteral("stick/a.opus"))}};
        QStringList lines;
        const auto log = [&lines](const QString& line) { lines.append(line); };
        const PlaylistWrite first = WriteRewrittenPlaylist(source, written, outputs, false, log);
        QVERIFY2(first.written, qPrintable(first.error));
        // Exactly one line: the kept a.flac is not logged.
        QCOMPARE(lines,
                 QStringList{QStringLiteral("Playlist list.m3u: dropped b.flac, which has no output.")});
        QFile check(written);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("a.opus\n"));
        check.close();

        // The source now holds the entry twice, so a write would leave two lines. The single line
        // still found in the target shows that nothing was written.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("a.flac\na.flac\n");
        file.close();
        const PlaylistWrite second = WriteRewrittenPlaylist(source, written, outputs, false, log);
        QVERIFY(!second.written);
        QVERIFY(second.error.startsWith(QStringLiteral("Playlist not written, a file is there: ")));
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("a.opus\n"));
        check.close();

        const PlaylistWrite replaced = WriteRewrittenPlaylist(source, written, outputs, true, log);
        QVERIFY(replaced.written);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("a.opus\na.opus\n"));
        // The playlist is the sole file listed, so no visible temporary copy is left beside it,
        // and a.opus did not have to exist. QDir::Files leaves out hidden files.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("stick"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("list.m3u")});

        // An unreadable source fails even with `replace` set, and comes back as an error text in
        // the result.
        const PlaylistWrite missing = WriteRewrittenPlaylist(dir.filePath(QStringLiteral("music/none.m3u")),
                                                             written, outputs, true, log);
        QVERIFY(!missing.written);
        QVERIFY(missing.error.contains(QStringLiteral("could not be read")));
    }

    // The extension is matched without regard to case, and needs its dot: a file called just m3u
    // is no playlist.
    void playlistNames() {
        QVERIFY(IsPlaylistName(QStringLiteral("a.m3u")));
        QVERIFY(IsPlaylistName(QStringLiteral("A.M3U8")));
        QVERIFY(!IsPlaylistName(QStringLiteral("a.pls")));
        QVERIFY(!IsPlaylistName(QStringLiteral("m3u")));
    }
};

// Makes a main with a QCoreApplication, as nothing here needs a window or a display.
QTEST_GUILESS_MAIN(TestPlaylistRewrite)
#include "tst_playlist_rewrite.moc"
