// Output names from tags: patterns checked and expanded against hostile tag values, numbers taken
// apart from their totals, and parts that come out empty falling back to names that say so.
#include "batch/name_pattern.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A full set of tags, returned by value so that a test can change single fields. The track carries
// its total after a slash, and the separate totals stay empty.
NameTags Album() {
    NameTags tags;
    tags.artist = QStringLiteral("Artist");
    tags.albumArtist = QStringLiteral("Band");
    tags.album = QStringLiteral("Album");
    tags.title = QStringLiteral("Song");
    tags.track = QStringLiteral("3/12");
    tags.disc = QStringLiteral("1");
    tags.genre = QStringLiteral("Rock");
    tags.year = QStringLiteral("1999");
    tags.name = QStringLiteral("03 song");
    tags.folder = QStringLiteral("Band/Album");
    return tags;
}

// File systems limit a name by its bytes, not by the UTF-16 units that QString::size() counts.
int Utf8Bytes(const QString& text) {
    return int(text.toUtf8().size());
}

} // namespace

// PatternProblem() judges a pattern by its text alone, ExpandPattern() fills it from the tags.
// expansions(), numbers() and emptyPartsFallBack() first assert that their pattern has no problem,
// so a mistyped pattern in a row fails there and not as a puzzling result.
class TestNamePattern : public QObject {
    Q_OBJECT

private slots:
    // An empty problem stands for an accepted pattern; otherwise the whole text is compared, so a
    // changed wording fails here.
    void problems_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("problem");
        const QString empty = QStringLiteral("The name pattern is empty.");
        const QString relative = QStringLiteral("The name pattern must be relative to the output folder.");
        const QString within = QStringLiteral("The name pattern must stay within the output folder.");
        QTest::newRow("usual") << QStringLiteral("{albumartist}/{album}/{track:02} - {title}") << QString();
        QTest::newRow("fallbacks") << QStringLiteral("{albumartist|artist|Unknown Artist}/{name}")
                                   << QString();
        // Dots are refused only where they are a whole part: "..{title}.." is a name, ".." is a
        // step up.
        QTest::newRow("dots in a name") << QStringLiteral("{artist}/..{title}..") << QString();
        QTest::newRow("empty") << QString() << empty;
        QTest::newRow("blanks") << QStringLiteral("  ") << empty;
        QTest::newRow("absolute") << QStringLiteral("/tmp/{title}") << relative;
        QTest::newRow("up") << QStringLiteral("../{title}") << within;
        // Refused although it starts with a tag: the two steps up after one folder would leave the
        // output folder.
        QTest::newRow("up in the middle") << QStringLiteral("{artist}/../../{title}") << within;
        QTest::newRow("dot") << QStringLiteral("./{title}") << within;
        QTest::newRow("line break") << QStringLiteral("{artist}\n{title}")
                                    << QStringLiteral("The name pattern holds a control character.");
        QTest::newRow("unknown tag") << QStringLiteral("{composer}")
                                     << QStringLiteral("The name pattern names no tag: {composer}");
        QTest::newRow("open brace") << QStringLiteral("{artist")
                                    << QStringLiteral("The name pattern has a '{' without its '}'.");
        // A second '{' before the first is closed counts as a missing '}', so placeholders cannot
        // be nested.
        QTest::newRow("nested") << QStringLiteral("{art{ist}}")
                                << QStringLiteral("The name pattern has a '{' without its '}'.");
        QTest::newRow("close brace") << QStringLiteral("artist}")
                                     << QStringLiteral("The name pattern has a '}' without its '{'.");
    }
    void problems() {
        QFETCH(QString, pattern);
        QFETCH(QString, problem);
        QCOMPARE(PatternProblem(pattern), problem);
    }

    // Whatever the tags hold, the result is a relative path of safe parts below the output folder.
    void expansions_data() {
        // "field" names the one tag that is set to "value" before the pattern is expanded; with an
        // empty field the tags stay as Album() gives them.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("expected");
        const QString usual = QStringLiteral("{albumartist}/{album}/{track:02} - {title}");
        QTest::newRow("usual") << usual << QString() << QString() << false
                               << QStringLiteral("Band/Album/03 - Song");
        // Only the slashes are replaced, which keeps the value within one part. The dots may stay,
        // because "03 - " stands before them.
        QTest::newRow("climbing title") << usual << "title"
                                        << "../../x" << false << QStringLiteral("Band/Album/03 - .._.._x");
        // A part of dots alone becomes as many underscores, so ".." gives "__" and cannot climb.
        QTest::newRow("album of dots") << usual << "album"
                                       << ".." << false << QStringLiteral("Band/__/03 - Song");
        QTest::newRow("album with slash") << usual << "album"
                                          << "a/b" << false << QStringLiteral("Band/a_b/03 - Song");
        // The line break, the tab and the byte 1 each become one underscore.
        QTest::newRow("control characters") << usual << "title" << QStringLiteral("a\nb\tc\x01") << false
                                            << QStringLiteral("Band/Album/03 - a_b_c_");
        QTest::newRow("empty tag without fallback")
            << usual << "album"
            << "" << false << QStringLiteral("Band/Unknown Album/03 - Song");
        // A name that starts with a dot is hidden; one of dots alone would climb or stay put.
        QTest::newRow("album with leading dots") << usual << "album" << QStringLiteral("...Of Odd Names")
                                                 << false << QStringLiteral("Band/Of Odd Names/03 - Song");
        // Dropping leading dots, as in the row before, would leave nothing here, so the rule for
        // dots alone has to win.
        QTest::newRow("album of three dots")
            << usual << "album" << QStringLiteral("...") << false << QStringLiteral("Band/___/03 - Song");
        // The blank behind the dropped dot goes as well, or the name would start with it.
        QTest::newRow("title with a leading dot")
            << QStringLiteral("{title}") << "title" << QStringLiteral(". hidden") << false
            << QStringLiteral("hidden");
        // The names in a placeholder are tried from left to right: the album artist is empty, the
        // artist is not, so the literal text at the end is not reached.
        QTest::newRow("fallback to artist")
            << QStringLiteral("{albumartist|artist|Unknown Artist}/{title}") << "albumArtist"
            << "" << false << QStringLiteral("Artist/Song");
        QTest::newRow("non-Latin") << usual << "title" << QStringLiteral("Дорога домой 東京") << false
                                   << QStringLiteral("Band/Album/03 - Дорога домой 東京");
        // Linux allows these characters in names, so they stay unless portable names are asked
        // for.
        QTest::newRow("reserved characters kept") << usual << "title" << QStringLiteral("a:b?c") << false
                                                  << QStringLiteral("Band/Album/03 - a:b?c");
        // The colon, the question mark and the six characters from '*' to the backslash become one
        // underscore each, and the dot and blank at the end are dropped.
        QTest::newRow("portable") << usual << "title" << QStringLiteral("a:b?c*\"<>|\\ end. ") << true
                                  << QStringLiteral("Band/Album/03 - a_b_c______ end");
        // The empty number leaves " - Song", and the blank at its start is trimmed. The title
        // still has text, so the part does not fall back to the source's name.
        QTest::newRow("no track") << usual << "track"
                                  << "" << false << QStringLiteral("Band/Album/- Song");
        // A track that is not a number is kept as it is; the width of two has nothing to pad.
        QTest::newRow("track without number") << QStringLiteral("{track:02}") << "track"
                                              << "A1" << false << QStringLiteral("A1");
        // The slash in the folder tag stays a separator and gives two levels, unlike the slash in
        // an album or a title.
        QTest::newRow("folder levels") << QStringLiteral("{folder}/{name}") << QString() << QString() << false
                                       << QStringLiteral("Band/Album/03 song");
        // An empty folder tag drops its level altogether instead of giving an "Unknown" one.
        QTest::newRow("folder at the top") << QStringLiteral("{folder}/{name}") << "folder"
                                           << "" << false << QStringLiteral("03 song");
        QTest::newRow("folder as a fallback") << QStringLiteral("{genre|folder}/{name}") << "genre"
                                              << "" << false << QStringLiteral("Band/Album/03 song");
        // The levels of the folder tag are cleaned one by one, so the ".." between them becomes
        // "__" before it can climb.
        QTest::newRow("folder with dots") << QStringLiteral("{folder}/{name}") << "folder"
                                          << "a/../b" << false << QStringLiteral("a/__/b/03 song");
    }
    void expansions() {
        QFETCH(QString, pattern);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, portable);
        QFETCH(QString, expected);
        QVERIFY(PatternProblem(pattern).isEmpty());
        NameTags tags = Album();
        // Turns the text in the "field" column into the member to set. A field that is not listed
        // would give a null member pointer, so a row with a new field needs its entry here.
        const QHash<QString, QString NameTags::*> fields = {
            {QStringLiteral("title"), &NameTags::title},
            {QStringLiteral("album"), &NameTags::album},
            {QStringLiteral("albumArtist"), &NameTags::albumArtist},
            {QStringLiteral("track"), &NameTags::track},
            {QStringLiteral("folder"), &NameTags::folder},
            {QStringLiteral("genre"), &NameTags::genre},
        };
        if (!field.isEmpty())
            tags.*fields.value(field) = value;
        const QString path = ExpandPattern(pattern, tags, portable);
        QCOMPARE(path, expected);
        // Never outside the output folder, whatever the parts.
        const QString root = QStringLiteral("/out");
        // cleanPath() resolves any ".." left in the result. The slash at the end of the prefix
        // matters: without it "/outside" would pass as well.
        QVERIFY(QDir::cleanPath(root + u'/' + path).startsWith(root + u'/'));
    }

    // {track} and {disc} are the number alone, however the source kept the total; the totals come
    // from after the slash or from where the source kept them apart.
    void numbers_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("trackTotal");
        QTest::addColumn<QString>("disc");
        QTest::addColumn<QString>("discTotal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("totals after a slash (ID3v2, MP4)")
            << QStringLiteral("1/2") << QString() << QStringLiteral("2/3") << QString()
            << QStringLiteral("2 of 3, 1 01 001 of 2");
        QTest::newRow("totals apart (Vorbis comment)")
            << QStringLiteral("1") << QStringLiteral("2") << QStringLiteral("2") << QStringLiteral("3")
            << QStringLiteral("2 of 3, 1 01 001 of 2");
        QTest::newRow("blanks around the slash")
            << QStringLiteral(" 1 / 2 ") << QString() << QStringLiteral("2 /3") << QString()
            << QStringLiteral("2 of 3, 1 01 001 of 2");
        // Empty totals leave their literal text behind: the blank before the comma stays, while
        // the one at the end of the part is trimmed.
        QTest::newRow("no totals") << QStringLiteral("12") << QString() << QStringLiteral("1") << QString()
                                   << QStringLiteral("1 of , 12 12 012 of");
    }
    void numbers() {
        QFETCH(QString, track);
        QFETCH(QString, trackTotal);
        QFETCH(QString, disc);
        QFETCH(QString, discTotal);
        QFETCH(QString, expected);
        // Without a slash the whole pattern is one part. The three forms of {track} show the
        // widths: 1 gives "1", "01" and "001", and 12 gives "12", "12" and "012".
        const QString pattern =
            QStringLiteral("{disc} of {disctotal}, {track} {track:02} {track:03} of {tracktotal}");
        QVERIFY(PatternProblem(pattern).isEmpty());
        NameTags tags = Album();
        // All four fields are set in each row, so the "3/12" from Album() cannot lend its total to
        // a row that has none.
        tags.track = track;
        tags.trackTotal = trackTotal;
        tags.disc = disc;
        tags.discTotal = discTotal;
        QCOMPARE(ExpandPattern(pattern, tags, false), expected);
    }

    // Tags that say nothing (an untagged file): a part whose placeholders all come out empty becomes
    // the source's name for the file, or says what is unknown for a folder. Literal text alone, as the
    // " - " between two empty placeholders, is no name.
    void emptyPartsFallBack_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("usual") << QStringLiteral("{albumartist}/{album}/{track:02} - {title}")
                               << QStringLiteral("Unknown Artist/Unknown Album/03 song");
        // A part with several placeholders is named after its first: "{year} {genre}" gives
        // "Unknown Year".
        QTest::newRow("artist and other tags") << QStringLiteral("{artist}/{year} {genre}/{disc}-{title}")
                                               << QStringLiteral("Unknown Artist/Unknown Year/03 song");
        // The pattern's own literal comes before the built-in "Unknown Artist", and {title|name}
        // finds the source's name by itself.
        QTest::newRow("a fallback of the pattern's own")
            << QStringLiteral("{albumartist|artist|Various}/{title|name}")
            << QStringLiteral("Various/03 song");
        // A part without placeholders cannot come out empty and is kept as written.
        QTest::newRow("literal folder") << QStringLiteral("Music/{title}") << QStringLiteral("Music/03 song");
    }
    void emptyPartsFallBack() {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QVERIFY(PatternProblem(pattern).isEmpty());
        // Only the source's name is known; the other tags stay empty, as for an untagged file.
        NameTags tags;
        tags.name = QStringLiteral("03 song");
        QCOMPARE(ExpandPattern(pattern, tags, false), expected);
    }

    // Parts stay within the 255-byte name limit, cut between characters; the file's own part leaves
    // room for its extension and a " (N)".
    void longNamesAreCut() {
        NameTags tags = Album();
        // 600 bytes in all. The limit of 255 is odd, so 127 whole characters fit, which makes the
        // 254 bytes expected below.
        tags.album = QString(300, u'é');                 // two bytes each
        // 301 bytes in all. With at most 239 bytes for the file's part, 79 of the three-byte
        // characters fit, 237 bytes; the lower bound of 230 catches a cut that takes too much.
        tags.title = QString(100, QChar(0x6771)) + u'x'; // three bytes each
        const QStringList parts = ExpandPattern(QStringLiteral("{album}/{title}"), tags, false).split(u'/');
        QCOMPARE(parts.size(), 2);
        QCOMPARE(Utf8Bytes(parts[0]), 254);
        QVERIFY(Utf8Bytes(parts[1]) <= 239 && Utf8Bytes(parts[1]) > 230);
        QCOMPARE(QString::fromUtf8(parts[1].toUtf8()), parts[1]);
        // One byte for each character, so the limit is reached exactly. SafeNamePart() itself
        // keeps no room for an extension.
        QCOMPARE(SafeNamePart(QString(300, u'a'), false).size(), 255);
    }

    // Both levels of "not/yet" are missing, so the search has to go up two levels to the temporary
    // folder.
    void ordinaryFoldersNeedNoPortableNames() {
        QTemporaryDir dir;
        // /tmp is never FAT here; a folder that does not exist yet is judged by the one above it.
        QVERIFY(!FolderNeedsPortableNames(dir.filePath(QStringLiteral("not/yet"))));
    }
};

QTEST_GUILESS_MAIN(TestNamePattern)
#include "tst_name_pattern.moc"
