// The media information reader's tag cells on real files: ID3, Vorbis comments and WMA attributes in
// their combinations, track numbers, and the tag texts' parsing and widening.
#include "tests/filelist/media_info_fixture.h"

#include <QTest>

using namespace mediainfotest;

// Data-driven Qt tests that compare what the reader reports for a tagged media file with the
// expected texts, tag names and bits. A slot ending in _data fills a table, and the slot of the
// same name without that suffix then runs once for each row. The file tests have rowFile apply a
// tag-writing function, pass the resulting path to read, and check both the entry and the cells of
// the returned row. The last two tests use no file: they call ParseTrackText and TagTextToWide
// directly, so a failure there points at the text handling itself.
class TestMediaInfoTags : public MediaInfoFixture {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others, and skips the others if it fails.
    void initTestCase() { setUpCase(); }

    // The values streamed into a row must follow the order and types of these columns. In the
    // bits, 0x01 is ID3v1, 0x02 is ID3v2 and 0x04 is APE, so ID3v2 together with ID3v1 gives 0x03.
    void mp3Tags_data() {
        QTest::addColumn<FileMaker>("make");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QStringList>("texts");

        // Both tags carry an artist, a title and a year, and the ID3v2 ones win. Album, track,
        // genre and comment exist only in ID3v1 and fill the gaps; genre byte 17 is Rock.
        QTest::newRow("ID3v2.3 artist and title, ID3v1 with genre")
            << FileMaker([](const QString& path) {
                   // The ID3v1 block is appended after the save because it has to be the last
                   // thing in the file. The && also skips the append when the save fails, so the
                   // maker then returns false.
                   return SaveMpegTags(path, 3,
                                       [](TagLib::ID3v2::Tag* v2, TagLib::APE::Tag*) {
                                           v2->setArtist("Two");
                                           v2->setTitle("Title two");
                                           v2->setYear(2001);
                                       }) &&
                          Append(path, Id3v1("Title one", "One", "Album one", "1999", "Note", 7, 17));
               })
            << QStringLiteral("ID3v2.3  ID3v1") << 0x03
            << Texts({{"artist", QStringLiteral("Two")},
                      {"album", QStringLiteral("Album one")},
                      {"track", QStringLiteral("7")},
                      {"title", QStringLiteral("Title two")},
                      {"genre", QStringLiteral("Rock")},
                      {"year", QStringLiteral("2001")},
                      {"comment", QStringLiteral("Note")}});
        // Three tags give 0x02 + 0x04 + 0x01 = 0x07. The choice is made for each text separately:
        // the album comes from ID3v2, the track and year from APE, and the comment from ID3v1.
        QTest::newRow("ID3v2.4, APE and ID3v1, each winning where the earlier is empty")
            << FileMaker([](const QString& path) {
                   return SaveMpegTags(path, 4,
                                       [](TagLib::ID3v2::Tag* v2, TagLib::APE::Tag* ape) {
                                           v2->setAlbum("Album two");
                                           ape->addValue("ALBUM", "Album ape");
                                           // With both spellings present, the one with the blank
                                           // supplies the album artist, so "Other band" must not
                                           // appear.
                                           ape->addValue("ALBUM ARTIST", "Band ape");
                                           ape->addValue("ALBUMARTIST", "Other band");
                                           ape->addValue("TRACKNUMBER", "3/12");
                                           ape->addValue("YEAR", "1980");
                                       }) &&
                          Append(path, Id3v1("", "", "Album one", "", "Note one", 0, 255));
               })
            << QStringLiteral("ID3v2.4  APEv2  ID3v1") << 0x07
            << Texts({{"albumArtist", QStringLiteral("Band ape")},
                      {"album", QStringLiteral("Album two")},
                      {"track", QStringLiteral("3/12")},
                      {"year", QStringLiteral("1980")},
                      {"comment", QStringLiteral("Note one")}});
        // The expected cell text ends in two blanks, the same gap that stands between names when
        // several tags are present. The comparison is exact, so trimming the cell would fail this
        // row.
        QTest::newRow("APE only") << FileMaker([](const QString& path) {
            return SaveMpegTags(path, 0, [](TagLib::ID3v2::Tag*, TagLib::APE::Tag* ape) {
                ape->addValue("ARTIST", "Ape artist");
            });
        }) << QStringLiteral("APEv2  ")
                                  << 0x04 << Texts({{"artist", QStringLiteral("Ape artist")}});
        // The presence of the APE tag alone sets its bit and its name, although every text stays
        // empty.
        QTest::newRow("APE without items still counts")
            << FileMaker([](const QString& path) { return Append(path, EmptyApeTag()); })
            << QStringLiteral("APEv2  ") << 0x04 << Texts({});
        // ID3v2 is treated differently from APE: an empty tag at the front of the file adds
        // neither the bit 0x02 nor a name, leaving just the ID3v1 tag at the end.
        QTest::newRow("ID3v2 without frames does not count") << FileMaker([](const QString& path) {
            return Prepend(path, EmptyId3v2Tag()) && Append(path, Id3v1("", "One", "", "", "", 0, 255));
        }) << QStringLiteral("ID3v1") << 0x01 << Texts({{"artist", QStringLiteral("One")}});
        // In the ID3v1 album, byte 0x80 must become the euro sign, 0x93 and 0x94 the curly quotes,
        // and 0xE9 an e with acute. A \x escape takes in every hex digit that follows, so these
        // bytes may only be followed by characters outside 0-9 and a-f.
        QTest::newRow("non-ASCII ID3v2 texts, Windows-1252 ID3v1 bytes")
            << FileMaker([](const QString& path) {
                   return SaveMpegTags(path, 4,
                                       [](TagLib::ID3v2::Tag* v2, TagLib::APE::Tag*) {
                                           v2->setArtist(Utf8("Ωμέγα 日本"));
                                           v2->setTitle(Utf8("Café"));
                                       }) &&
                          Append(path, Id3v1("", "", "\x80uro \x93q\x94 \xe9t\xe9", "", "", 0, 255));
               })
            << QStringLiteral("ID3v2.4  ID3v1") << 0x03
            << Texts({{"artist", QStringLiteral("Ωμέγα 日本")},
                      {"album", QStringLiteral("€uro “q” été")},
                      {"title", QStringLiteral("Café")}});
        // The maker changes nothing and reports success, so this row reads a file without added
        // tags and expects an empty cell and no bits.
        QTest::newRow("no tags") << FileMaker([](const QString&) { return true; }) << QString() << 0
                                 << Texts({});
    }

    // The Tag cell and bits, and which tag supplies each text: ID3v2 before APE before ID3v1.
    void mp3Tags() {
        QFETCH(FileMaker, make);
        QFETCH(QString, kinds);
        QFETCH(int, bits);
        QFETCH(QStringList, texts);
        const QString path = rowFile(m_mp3, make);
        // An empty path ends the row here, before anything is read.
        QVERIFY(!path.isEmpty());

        const RecordingRow row = read(path);
        QCOMPARE(row.cells[ColumnTag], kinds);
        QCOMPARE(int(row.entry.tagTypes), bits);
        QCOMPARE(EntryTexts(row.entry), texts);
        // Entry and cells are compared with the same list, so a text that is read correctly but
        // shown in the wrong column still fails.
        QCOMPARE(CellTexts(row), texts);
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.messages, QStringList());
    }

    // The ID3v1 track number is taken as is; the APE track text is parsed.
    void trackNumbersFromTags() {
        const QString path = rowFile(m_mp3, [](const QString& p) {
            return SaveMpegTags(
                p, 0, [](TagLib::ID3v2::Tag*, TagLib::APE::Tag* ape) { ape->addValue("TRACK", "4/9"); });
        });
        QVERIFY(!path.isEmpty());
        RecordingRow row = read(path);
        QCOMPARE(int(row.entry.trackNumber), 4);
        QCOMPARE(int(row.entry.trackTotal), 9);

        // 200 is above 127, so the row also shows that the number byte is not taken as signed.
        // ID3v1 has no total, which stays 0.
        const QString id3v1 =
            rowFile(m_mp3, [](const QString& p) { return Append(p, Id3v1("", "", "", "", "", 200, 255)); });
        row = read(id3v1);
        QCOMPARE(row.entry.track, QStringLiteral("200"));
        QCOMPARE(int(row.entry.trackNumber), 200);
        QCOMPARE(int(row.entry.trackTotal), 0);
    }

    void vorbisComments_data() {
        QTest::addColumn<QStringList>("comments");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QStringList>("texts");
        // Repeated fields are joined with one blank in their file order.
        QTest::newRow("two ARTIST fields")
            << QStringList{QStringLiteral("ARTIST=A"), QStringLiteral("ARTIST=B")}
            << QStringLiteral("Vorbis Comment") << Texts({{"artist", QStringLiteral("A B")}});
        QTest::newRow("ALBUMARTIST only")
            << QStringList{QStringLiteral("ALBUMARTIST=X")} << QStringLiteral("Vorbis Comment")
            << Texts({{"albumArtist", QStringLiteral("X")}});
        // The preferred name comes second in the list, so the result depends on the name and not
        // on the position.
        QTest::newRow("ALBUM ARTIST before ALBUMARTIST")
            << QStringList{QStringLiteral("ALBUMARTIST=X"), QStringLiteral("ALBUM ARTIST=Y")}
            << QStringLiteral("Vorbis Comment") << Texts({{"albumArtist", QStringLiteral("Y")}});
        QTest::newRow("YEAR only") << QStringList{QStringLiteral("YEAR=1999")}
                                   << QStringLiteral("Vorbis Comment")
                                   << Texts({{"year", QStringLiteral("1999")}});
        // Each losing field stands before its winner, which rules out "first one wins". The date
        // is kept whole as "2001-05", not cut to the year.
        QTest::newRow("DATE before YEAR, TRACK after TRACKNUMBER, lower case names")
            << QStringList{QStringLiteral("year=1999"), QStringLiteral("date=2001-05"),
                           QStringLiteral("track=9"), QStringLiteral("tracknumber=2/8")}
            << QStringLiteral("Vorbis Comment")
            << Texts({{"track", QStringLiteral("2/8")}, {"year", QStringLiteral("2001-05")}});
        QTest::newRow("no TITLE") << QStringList{QStringLiteral("ARTIST=Z"), QStringLiteral("GENRE=Jazz"),
                                                 QStringLiteral("COMMENT=Live")}
                                  << QStringLiteral("Vorbis Comment")
                                  << Texts({{"artist", QStringLiteral("Z")},
                                            {"genre", QStringLiteral("Jazz")},
                                            {"comment", QStringLiteral("Live")}});
        // Without any comments the format is not named and no bit is set.
        QTest::newRow("empty comment") << QStringList{} << QString() << Texts({});
    }

    void vorbisComments() {
        QFETCH(QStringList, comments);
        QFETCH(QString, kinds);
        QFETCH(QStringList, texts);
        const QString path = rowFile(m_ogg, [&](const QString& p) { return Comment(p, comments); });
        QVERIFY(!path.isEmpty());

        const RecordingRow row = read(path);
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.cells[ColumnTag], kinds);
        // Vorbis comments have the single bit 0x10, so the expected bits follow from whether a
        // name is expected.
        QCOMPARE(int(row.entry.tagTypes), kinds.isEmpty() ? 0 : 0x10);
        QCOMPARE(EntryTexts(row.entry), texts);
        QCOMPARE(CellTexts(row), texts);
    }

    void wmaAttributes_data() {
        QTest::addColumn<QStringList>("attributes"); // "name=value"; "artist" is the artist text
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("trackNumber");
        QTest::addColumn<int>("trackTotal");
        // A zero counts as missing: the track and year texts stay empty instead of showing "0".
        QTest::newRow("track 0 and year 0 are not shown")
            << QStringList{QStringLiteral("artist=W"), QStringLiteral("WM/TrackNumber=0"),
                           QStringLiteral("WM/Year=0")}
            << Texts({{"artist", QStringLiteral("W")}}) << 0 << 0;
        QTest::newRow("track 0/0 is not shown")
            << QStringList{QStringLiteral("WM/TrackNumber=0/0")} << Texts({}) << 0 << 0;
        // WM/TrackNumber wins over WM/Track, so the 8 is ignored and "5/10" splits into 5 and 10.
        QTest::newRow("album artist, track, year")
            << QStringList{QStringLiteral("WM/AlbumArtist=AA"), QStringLiteral("WM/TrackNumber=5/10"),
                           QStringLiteral("WM/Track=8"), QStringLiteral("WM/Year=2004")}
            << Texts({{"albumArtist", QStringLiteral("AA")},
                      {"track", QStringLiteral("5/10")},
                      {"year", QStringLiteral("2004")}})
            << 5 << 10;
        QTest::newRow("WM/Track without WM/TrackNumber")
            << QStringList{QStringLiteral("WM/Track=7")} << Texts({{"track", QStringLiteral("7")}}) << 7 << 0;
    }

    void wmaAttributes() {
        QFETCH(QStringList, attributes);
        QFETCH(QStringList, texts);
        QFETCH(int, trackNumber);
        QFETCH(int, trackTotal);
        const QString path =
            rowFile(m_wma1, [&](const QString& p) { return SetAsfAttributes(p, attributes); });
        QVERIFY(!path.isEmpty());

        const RecordingRow row = read(path);
        QCOMPARE(row.entry.unreadable, false);
        // The name and the bit 0x08 are expected in every row, even where no text is shown.
        QCOMPARE(row.cells[ColumnTag], QStringLiteral("WMA"));
        QCOMPARE(int(row.entry.tagTypes), 0x08);
        QCOMPARE(EntryTexts(row.entry), texts);
        QCOMPARE(CellTexts(row), texts);
        QCOMPARE(int(row.entry.trackNumber), trackNumber);
        QCOMPARE(int(row.entry.trackTotal), trackTotal);
    }

    void parseTrackText_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("total");
        // The leading zero is dropped and the number is read as decimal.
        QTest::newRow("03/12") << QStringLiteral("03/12") << 3 << 12;
        QTest::newRow("7") << QStringLiteral("7") << 7 << 0;
        QTest::newRow("/5") << QStringLiteral("/5") << 0 << 5;
        // 300 - 256 = 44.
        QTest::newRow("300 keeps the low 8 bits") << QStringLiteral("300") << 44 << 0;
        // On each side of the slash, leading blanks and a sign are accepted and reading stops at
        // the first character that is not a digit: "  +4 of" gives 4 and " 9th" gives 9.
        QTest::newRow("blanks, sign, trailing text") << QStringLiteral("  +4 of/ 9th") << 4 << 9;
        // The low 8 bits of -1 are all set, which gives 255.
        QTest::newRow("-1") << QStringLiteral("-1") << 255 << 0;
        QTest::newRow("no digits") << QStringLiteral("A/B") << 0 << 0;
        // The total is read from "2/3" and stops at the second slash, giving 2.
        QTest::newRow("second slash") << QStringLiteral("1/2/3") << 1 << 2;
    }

    void parseTrackText() {
        QFETCH(QString, track);
        QFETCH(int, number);
        QFETCH(int, total);
        MediaEntry entry;
        // The text goes in through the entry, and ParseTrackText leaves both numbers in that same
        // entry.
        entry.track = track;
        ParseTrackText(entry);
        QCOMPARE(int(entry.trackNumber), number);
        QCOMPARE(int(entry.trackTotal), total);
    }

    // Latin-1-only strings are Windows-1252 bytes (0x80 is the euro sign, not a control character);
    // anything wider is Unicode as it stands.
    void tagTextToWide_data() {
        QTest::addColumn<QString>("utf8");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ASCII") << QStringLiteral("Plain") << QStringLiteral("Plain");
        QTest::newRow("Latin-1") << QStringLiteral("Café") << QStringLiteral("Café");
        // All characters here are below U+0100, so U+0080, U+0093 and U+0094 are taken as
        // Windows-1252 bytes.
        QTest::newRow("C1 range as Windows-1252")
            << QStringLiteral("\u0080 \u0093x\u0094") << QStringLiteral("€ “x”");
        // The same U+0080 stays unchanged here, because the wider characters beside it decide for
        // the whole string.
        QTest::newRow("Unicode") << QStringLiteral("Ωμέγα 日本 \u0080")
                                 << QStringLiteral("Ωμέγα 日本 \u0080");
        // The note sign takes two UTF-16 units in a QString, and both must come through intact.
        QTest::newRow("beyond the BMP") << QStringLiteral("🎵 note") << QStringLiteral("🎵 note");
    }

    void tagTextToWide() {
        QFETCH(QString, utf8);
        QFETCH(QString, expected);
        // The temporary UTF-8 array lives until the end of the full expression, so the pointer
        // stays valid during the call.
        QCOMPARE(TagTextToWide(Utf8(utf8.toUtf8().constData())), expected);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMediaInfoTags)
#include "tst_media_info_tags.moc"
