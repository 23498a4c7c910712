// The ID3v1 tag on real MP3 files: Windows-1252 bytes, numbers read from the text's start, and empty
// texts that leave it alone while removing the other fields.
#include "tests/engine/tag_writers_fixture.h"

#include <QTest>

using namespace tagwriterstest;

// Each test names a fixture for the output file, runs WriteMpegTags on it through a Run, then
// opens the result afresh, so the checks see what reached the disk and not what the writer held in
// memory.
class TestTagWritersId3v1 : public TagWritersFixture {
    Q_OBJECT

private slots:
    // Qt Test calls the slot of this name once, before the first test, and skips the tests if it
    // fails.
    void initTestCase() { setUpCase(); }

    // ID3v1 holds Windows-1252 bytes; what the code page lacks becomes "?". Checked in the raw 128 bytes.
    void id3v1HoldsWindows1252Bytes_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split after \x80 because a hex escape takes in every hex digit that
        // follows: "\x805" would be read as one escape too large for a byte.
        QTest::newRow("e acute and euro") << QStringLiteral("Café €5")
                                          << QByteArray("Caf\xE9 \x80"
                                                        "5");
        QTest::newRow("typographic marks")
            << QStringLiteral("“Œuvre” – ™ š") << QByteArray("\x93\x8Cuvre\x94 \x96 \x99 \x9A");
        // One "?" stands for each character, not for each UTF-8 byte: eight characters give eight
        // marks.
        QTest::newRow("Japanese") << QStringLiteral("日本語のタイトル") << QByteArray("????????");
        QTest::newRow("Cyrillic") << QStringLiteral("Кино") << QByteArray("????");
        QTest::newRow("outside the BMP") << QStringLiteral("A🎵B") << QByteArray("A?B");
        // The bytes the code page leaves undefined keep their control characters; other C1 controls do not.
        QTest::newRow("C1 controls") << QStringLiteral("a\u0081b\u0080c\u009Dd")
                                     << QByteArray("a\x81"
                                                   "b?c\x9D"
                                                   "d");
        // The title has 36 characters and the field 30 bytes, so the cut falls after "t" (10
        // digits and 20 letters) and leaves no room for a closing zero.
        QTest::newRow("longer than the field") << QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz")
                                               << QByteArray("0123456789abcdefghijklmnopqrst");
    }

    void id3v1HoldsWindows1252Bytes() {
        QFETCH(QString, title);
        QFETCH(QByteArray, bytes);

        const QString output = outputFrom(QStringLiteral("fresh.mp3"));
        Texts texts = PlainTexts();
        texts.title = title;
        Run r(output, AudioFormat::Mp3, 0x03, texts);
        QCOMPARE(WriteMpegTags(r.run), 1);

        // An ID3v1 tag is the last 128 bytes of the file. Reading them raw keeps TagLib's own
        // decoding of the text out of the comparison.
        const QByteArray block = ReadAll(output).right(128);
        QVERIFY(block.startsWith("TAG"));
        // The title follows the three bytes of "TAG". Shorter titles must be filled up with zeros:
        // "Café €5" is 7 bytes and 23 zeros.
        QCOMPARE(block.mid(3, 30), bytes + QByteArray(30 - bytes.size(), '\0'));

        // ID3v2 keeps the title exactly.
        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        QCOMPARE(FromTag(file.ID3v2Tag()->title()), title);
    }

    // Track and year reach ID3v1 as numbers read the way C's atoi reads them.
    void id3v1NumbersAreReadFromTheTextStart_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("year");
        QTest::addColumn<uint>("id3v1Track");
        QTest::addColumn<uint>("id3v1Year");
        QTest::newRow("number and total") << QStringLiteral("7/12") << QStringLiteral("2003") << 7u << 2003u;
        // Leading blanks, tabs included, are skipped and a plus sign is accepted.
        QTest::newRow("blanks and plus") << QStringLiteral("  +3") << QStringLiteral("\t1999") << 3u << 1999u;
        // Reading stops at the first character that is no digit: at "a" in the track, at the first
        // hyphen in the date.
        QTest::newRow("trailing text")
            << QStringLiteral("12abc/20") << QStringLiteral("2021-05-01") << 12u << 2021u;
        QTest::newRow("no digits") << QStringLiteral("/5") << QStringLiteral("unknown") << 0u << 0u;
        // A negative number becomes 0 and does not wrap round to a large unsigned one.
        QTest::newRow("negative") << QStringLiteral("-4") << QStringLiteral("-1977") << 0u << 0u;
        // ID3v1 has one byte for the track. 300 must give 0, not the 44 that its low byte would
        // hold.
        QTest::newRow("beyond one byte") << QStringLiteral("300") << QStringLiteral("1985") << 0u << 1985u;
        // Twenty nines exceed even 64 bits. The track falls to 0 while the year of the same row is
        // still written.
        QTest::newRow("overflowing digits")
            << QStringLiteral("99999999999999999999") << QStringLiteral("1985") << 0u << 1985u;
    }

    void id3v1NumbersAreReadFromTheTextStart() {
        QFETCH(QString, track);
        QFETCH(QString, year);
        QFETCH(uint, id3v1Track);
        QFETCH(uint, id3v1Year);

        const QString output = outputFrom(QStringLiteral("fresh.mp3"));
        Texts texts = PlainTexts();
        texts.track = track;
        texts.year = year;
        Run r(output, AudioFormat::Mp3, 0x03, texts);
        QCOMPARE(WriteMpegTags(r.run), 1);

        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        QCOMPARE(file.ID3v1Tag()->track(), id3v1Track);
        QCOMPARE(file.ID3v1Tag()->year(), id3v1Year);
        // ID3v2 keeps both texts unchanged.
        QCOMPARE(FromTag(file.ID3v2Tag()->frameList("TRCK").front()->toString()), track);
        QCOMPARE(FromTag(file.ID3v2Tag()->frameList("TDRC").front()->toString()), year);
    }

    // Empty texts: ID3v1 keeps what it had (nothing, on a fresh output), the other kinds lose the field.
    void emptyTextsLeaveId3v1AloneAndRemoveTheOtherFields_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<uint>("id3v1Year");
        QTest::addColumn<QString>("id3v1Title");
        QTest::newRow("fresh output") << QStringLiteral("fresh.mp3") << 0u << QString();
        // The year and title expected here are those the fixture already carries, since the test
        // passes neither.
        QTest::newRow("output with tags") << QStringLiteral("tagged.mp3") << 1999u << QStringLiteral("Old");
    }

    void emptyTextsLeaveId3v1AloneAndRemoveTheOtherFields() {
        QFETCH(QString, fixture);
        QFETCH(uint, id3v1Year);
        QFETCH(QString, id3v1Title);

        const QString output = outputFrom(fixture);
        // Only the artist is filled in, in place of the PlainTexts() the other tests start from.
        Texts texts;
        texts.artist = QStringLiteral("Artist");
        Run r(output, AudioFormat::Mp3, 0x07, texts);
        QCOMPARE(WriteMpegTags(r.run), 1);

        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        QCOMPARE(file.ID3v1Tag()->year(), id3v1Year);
        QCOMPARE(FromTag(file.ID3v1Tag()->title()), id3v1Title);
        QCOMPARE(FromTag(file.ID3v1Tag()->artist()), QStringLiteral("Artist"));
        for (const char* id : {"TDRC", "TIT2", "TPE2", "TALB", "TRCK", "TCON", "COMM"})
            QVERIFY2(file.ID3v2Tag()->frameList(id).isEmpty(), id);
        // The one text that was given must be present, so the missing frames above cannot come
        // from a tag that was not written at all.
        QCOMPARE(FromTag(file.ID3v2Tag()->artist()), QStringLiteral("Artist"));
        // TagLib files APE items under upper-case keys, so the lookups below must be in upper case
        // too: a lower-case name would never be found and the loop would prove nothing.
        const TagLib::APE::ItemListMap& items = file.APETag()->itemListMap();
        for (const char* key : {"DATE", "TITLE", "ALBUM", "TRACK", "GENRE", "COMMENT", "ALBUM ARTIST"})
            QVERIFY2(!items.contains(key), key);
        // An item that none of the emptied texts supplies shows that the APE tag exists and was
        // not simply cleared.
        QVERIFY(items.contains("ENCODED BY"));
    }
};

QTEST_GUILESS_MAIN(TestTagWritersId3v1)
#include "tst_tag_writers_id3v1.moc"
