// The media information reader on real files: WAV written with libsndfile, MP3 by lame, Ogg Vorbis by
// oggenc and vorbiscomment, WMA by ffmpeg; tag combinations added with TagLib or, where TagLib would
// not write them (empty tags, raw Windows-1252 bytes), byte by byte.
#include "engine/audio_format.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/formats/wma/wma_components.h"
#include "engine/output_settings.h"
#include "engine/program_folder.h"
#include "filelist/file_entries.h"
#include "filelist/media_info_reader.h"
#include "platform/component_registry/component_registry.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sndfile.h>
#include <sys/stat.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>
#include <unistd.h>

using namespace fixture;

namespace {

// Turns a fixture file into the case under test; false when it could not.
using FileMaker = std::function<bool(const QString& path)>;

// A row that also keeps the icon of every message.
struct RecordingRow : MediaRow {
    // Grows by one entry for each message shown, so it runs parallel to the base row's message
    // list and unreadable() can check both side by side.
    QList<MessageIcon> icons;
    void showMessage(const QString& text, MessageIcon icon) override {
        // The base class must still see the text: the tests read it back as row.messages.
        MediaRow::showMessage(text, icon);
        icons.append(icon);
    }
};

// The eight tag texts of an entry in the list's order: artist, album artist, album, track, title,
// genre, date, comment.
QStringList EntryTexts(const MediaEntry& e) {
    // The position of each text matters. CellTexts() and Texts() use the same order, and the tests
    // compare all of them with one expected list. The date text of the order above is the entry's
    // year field.
    return {e.artist, e.albumArtist, e.album, e.track, e.title, e.genre, e.year, e.comment};
}

// Reads the same eight texts from the cells instead of the entry, so a test can tell a value that
// reached the entry but not the visible row, or the other way round.
QStringList CellTexts(const MediaRow& row) {
    QStringList texts;
    // Needs the column constants from ColumnArtist to ColumnComment to be consecutive and in the
    // order of EntryTexts(). A column inserted between them, or moved, would shift every later
    // text against the expected list.
    for (int column = ColumnArtist; column <= ColumnComment; ++column)
        texts.append(row.cells[column]);
    return texts;
}

// Texts given as "artist=…" pairs; every other text empty.
QStringList Texts(std::initializer_list<std::pair<const char*, QString>> given) {
    // A key's index in this list is the place of its text in the result, so the order must stay
    // that of EntryTexts(). The date goes by the key "year".
    static const QStringList names = {QStringLiteral("artist"), QStringLiteral("albumArtist"),
                                      QStringLiteral("album"),  QStringLiteral("track"),
                                      QStringLiteral("title"),  QStringLiteral("genre"),
                                      QStringLiteral("year"),   QStringLiteral("comment")};
    // The texts start as null strings. QString compares null and empty as equal, so a row need not
    // say which of the two the reader leaves in an unused field.
    QStringList texts(names.size());
    for (const auto& [name, value] : given) {
        // The lookup is exact, including case. A misspelt key would give -1, and the assertion
        // stops on it before the index is used.
        const qsizetype index = names.indexOf(QLatin1String(name));
        Q_ASSERT(index >= 0);
        texts[index] = value;
    }
    return texts;
}

// Gives an empty string when the program is not on the PATH; Encode() turns that into a failure.
QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// Makes a fixed-width field: longer text is cut, shorter text is filled up with zero bytes.
// Field("One", 30) gives 3 letters and 27 zeros, which keeps every later field of the tag at its
// place.
QByteArray Field(const QByteArray& text, int size) {
    return text.left(size).leftJustified(size, '\0');
}

// An ID3v1.1 tag exactly as a writer of that era leaves it: raw bytes, no encoding but the writer's
// code page.
QByteArray Id3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                 const QByteArray& year, const QByteArray& comment, uint8_t track, uint8_t genre) {
    QByteArray tag("TAG");
    // The marker and these fields take 3 + 30 + 30 + 30 + 4 + 28 = 125 bytes. The three bytes
    // added below bring the tag to the 128 that ID3v1 requires, counted back from the end of the
    // file.
    tag += Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field(year, 4) + Field(comment, 28);
    // The zero byte in front of the track byte is what makes this version 1.1. Without it the last
    // two bytes would be read as the end of a 30-byte comment and no track would be found.
    tag += '\0';
    tag += char(track);
    tag += char(genre);
    return tag;
}

// An APEv2 tag without items: its 32-byte footer alone.
QByteArray EmptyApeTag() {
    // The marker's 8 bytes, four numbers of 4 bytes and 8 reserved bytes make up the 32.
    QByteArray footer("APETAGEX");
    // Writes the low byte first, as APE tags store numbers: 2000 is 0x7D0 and becomes D0 07 00 00.
    const auto le32 = [&footer](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            footer += char((v >> (8 * i)) & 0xFF);
    };
    le32(2000); // version
    // The size counts the items and the footer. With no items only the footer's own 32 bytes
    // remain.
    le32(32);   // tag size without a header
    le32(0);    // items
    le32(0);    // flags
    footer += QByteArray(8, '\0');
    return footer;
}

// An ID3v2.3 tag holding no frames, only padding.
QByteArray EmptyId3v2Tag() {
    // The length is given because the header contains zero bytes; without it the array would end
    // at the first one. The last header byte, 0x10, is the size of what follows the header and
    // must agree with the 16 bytes of padding added below.
    QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x10", 10);
    return tag + QByteArray(16, '\0');
}

// Adds to whatever the file ends with, so the order of calls decides the order of the tags. An
// ID3v1 tag has to be appended last, because readers look for it in the final 128 bytes.
bool Append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure, so no case goes on with half a tag.
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// Moves the whole content back by reading it into memory and writing it again behind the new
// bytes. The result is never shorter than the old file, so nothing of the old content is left over
// at the end.
bool Prepend(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray all = bytes + file.readAll();
    // Reading left the position at the end of the file. Without the seek the content would be
    // appended a second time.
    return file.seek(0) && file.write(all) == all.size();
}

// Replaces whatever the file held before, so a leftover from an earlier run cannot mix with the
// new bytes.
bool WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Overwrites bytes at `offset` from the first occurrence of `marker` in the file.
bool Patch(const QString& path, const QByteArray& marker, int offset, const QByteArray& bytes) {
    // The offset counts from the first byte of the marker, not from its end. Bytes are replaced in
    // place and nothing moves, so the sizes and positions stored elsewhere in the file still fit,
    // except where a case alters them on purpose.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qsizetype at = file.readAll().indexOf(marker);
    // A marker that is not found makes the call fail. The case then stops at its maker instead of
    // running on an unpatched file and blaming the reader.
    return at >= 0 && file.seek(at + offset) && file.write(bytes) == bytes.size();
}

// TagLib takes a plain char string as Latin-1 unless told otherwise, which would turn every
// non-ASCII letter of the test texts into two or more wrong ones.
TagLib::String Utf8(const char* text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

// Writes the ID3v2 (version 3 or 4) and APE tags that `fill` sets, nothing else.
bool SaveMpegTags(const QString& path, int id3v2Version,
                  const std::function<void(TagLib::ID3v2::Tag*, TagLib::APE::Tag*)>& fill) {
    // The second argument tells TagLib not to measure the audio, which is not needed for writing
    // tags.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        return false;
    // Version 0 means no ID3v2 tag, and `fill` then gets a null pointer for it, so a filler used
    // with version 0 must leave its first parameter alone. The APE tag is always handed over; a
    // filler that adds no item to it leads to no APE tag in the file, as the first row of
    // mp3Tags_data() expects.
    fill(id3v2Version ? file.ID3v2Tag(true) : nullptr, file.APETag(true));
    int kinds = TagLib::MPEG::File::APE;
    if (id3v2Version)
        kinds |= TagLib::MPEG::File::ID3v2;
    // StripOthers removes any kind of tag not named in `kinds`, so an ID3v1 tag must be appended
    // after this call, not before. DoNotDuplicate keeps TagLib from copying texts between ID3v1
    // and ID3v2, which would hide which tag the reader took a text from.
    return file.save(kinds, TagLib::File::StripOthers,
                     id3v2Version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
}

// Sets "name=value" attributes; the name "artist" sets the artist of the content description.
bool SetAsfAttributes(const QString& path, const QStringList& attributes) {
    // As in SaveMpegTags(), the audio is not measured.
    TagLib::ASF::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    for (const QString& attribute : attributes) {
        // Splits at the first equals sign, so a value may contain further ones. Each entry of the
        // list must have at least one.
        const qsizetype equals = attribute.indexOf(u'=');
        const TagLib::String name = Utf8(attribute.left(equals).toUtf8().constData());
        const TagLib::String text = Utf8(attribute.mid(equals + 1).toUtf8().constData());
        // The artist is not one of the named attributes: ASF keeps it in a separate object of the
        // header, so it needs its own setter. For the others setAttribute() replaces what the name
        // held before, and a name given twice keeps the last value.
        if (name == "artist")
            file.tag()->setArtist(text);
        else
            file.tag()->setAttribute(name, TagLib::ASF::Attribute(text));
    }
    return file.save();
}

} // namespace

// Lets the maker functions travel through QTest's data tables, which hold values by meta type. It
// stands outside the unnamed namespace because the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(FileMaker)

class TestMediaInfoReader : public QObject {
    Q_OBJECT

    // Every fixture path holds non-ASCII characters, as users' music folders do.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/reader-été-XXXXXX")};
    QTemporaryDir m_config; // the component registry of this test, never the user's
    // The library and the components live as long as the test object. The reading contexts are
    // declared after both, so they are destroyed first and give up what they leased while its
    // owner still exists.
    std::unique_ptr<Mpg123Library> m_mpg123;
    std::unique_ptr<WmaComponents> m_wma;
    // One second is 44100 frames. The entry's totalSamples counts the samples of both channels,
    // hence the 88200 that tests on copies of these files expect.
    QString m_wav;  // 1 s, 44100 Hz, 16-bit stereo
    QString m_mp3;  // the same by lame at 128 kbit/s, no tags
    QString m_ogg;  // the same by oggenc
    QString m_wma1; // the same by ffmpeg, WMA version 2

    // Leased from the test's own library and components as the files need them, as a loader's are.
    mutable ReadingContexts m_contexts;

    // What AddFile does for a new row after the file-system cells.
    RecordingRow read(const QString& path) const {
        // Each call starts with an empty row but uses the same contexts as the calls before it. A
        // state left behind by one file would therefore show up in the next, which
        // mpg123FailureLeavesHandleClean() makes use of.
        RecordingRow row;
        // The format comes from the file's extension, not from its content. That is why fixtures
        // must carry the right suffix and why text named .mp3 reaches the MP3 reader.
        row.entry.format = uint8_t(FormatOfExtension(path));
        ReadMediaInfo(row.entry, row, path, m_contexts);
        // The bit rate is a second pass over the file, made here even when the first found it
        // unreadable.
        ReadBitrate(row.entry, row, path, row.entry.format);
        return row;
    }

    // A copy of a base fixture for the current row, made into the case by `make`.
    QString rowFile(const QString& base, const FileMaker& make) const {
        // Keeps the suffix of the base file, base.mp3 giving ".mp3", because read() chooses the
        // format by it.
        const QString path = RowPath(m_dir.path(), u'.' + QFileInfo(base).suffix());
        // QFile::copy() never overwrites, so a file left here by an earlier call would make the
        // copy fail; trackNumbersFromTags() asks for two files in one run. Usually there is
        // nothing to remove, so the result does not matter.
        QFile::remove(path);
        // `make` runs only on a finished copy. An empty path tells the caller that either step
        // failed, so every caller checks it before reading.
        if (!QFile::copy(base, path) || !make(path))
            return {};
        return path;
    }

    // A tool that is not installed gives the same false as one that fails, so the test fails at
    // its QVERIFY and is not skipped.
    static bool Encode(const char* tool, const QStringList& arguments) {
        const QString program = Tool(tool);
        return !program.isEmpty() && RunTool(program, arguments);
    }

    static bool Comment(const QString& ogg, const QStringList& comments) {
        // The option makes vorbiscomment replace the comments that are there instead of adding to
        // them, so the file holds exactly the given list.
        QStringList arguments = {QStringLiteral("-w")};
        // With neither a text nor a comment file vorbiscomment would read the comments from
        // standard input. The empty device gives it an empty list at once.
        if (comments.isEmpty())
            arguments << QStringLiteral("-c") << QStringLiteral("/dev/null");
        for (const QString& comment : comments)
            arguments << QStringLiteral("-t") << comment;
        // The file comes last and no output file is named, so vorbiscomment changes it in place.
        return Encode("vorbiscomment", arguments << ogg);
    }

private slots:
    // QTest runs no test function when this one fails, so the tests may take the libraries and the
    // four base files for granted.
    void initTestCase() {
        // Has to come before the first use of the registry, so that the registration below lands
        // in the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QString error;
        QVERIFY2(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll"), &error),
                 qPrintable(error));
        // Created only after the registration above has put the component into this test's
        // registry.
        m_wma = std::make_unique<WmaComponents>();
        QVERIFY2(m_wma->isReady(), qPrintable(m_wma->creationErrors().join(u'\n')));
        m_mpg123 = std::make_unique<Mpg123Library>();
        QVERIFY2(m_mpg123->isReady(), qPrintable(m_mpg123->startError()));

        m_wav = m_dir.filePath(QStringLiteral("base.wav"));
        // 44100 frames at 44100 Hz are one second. The MP3, Ogg and WMA fixtures below are all
        // encoded from this file, so it must be written first.
        QVERIFY(WriteToneWav(m_wav, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100));
        m_mp3 = m_dir.filePath(QStringLiteral("base.mp3"));
        QVERIFY(Encode("lame", {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                QStringLiteral("--cbr"), m_wav, m_mp3}));
        m_ogg = m_dir.filePath(QStringLiteral("base.ogg"));
        QVERIFY(Encode("oggenc", {QStringLiteral("-Q"), QStringLiteral("-o"), m_ogg, m_wav}));
        m_wma1 = m_dir.filePath(QStringLiteral("base.wma"));
        QVERIFY(Encode("ffmpeg",
                       {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-i"), m_wav, QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                        QStringLiteral("-b:a"), QStringLiteral("128k"), m_wma1}));
    }

    void mp3Tags_data() {
        QTest::addColumn<FileMaker>("make");
        // The kinds stand in the order ID3v2, APE, ID3v1 with two blanks between them. "APEv2"
        // keeps its two blanks even when nothing follows, so the expected text must have them too.
        QTest::addColumn<QString>("kinds");
        // One bit for each kind of tag: 0x01 is ID3v1, 0x02 ID3v2 and 0x04 APE. ID3v2 with ID3v1
        // gives 0x03, all three give 0x07.
        QTest::addColumn<int>("bits");
        QTest::addColumn<QStringList>("texts");

        // Artist, title and year are in both tags with different values, and those of ID3v2 must
        // win. Album, track, genre and comment are only in ID3v1 and fill the gaps; genre byte 17
        // is shown as "Rock".
        QTest::newRow("ID3v2.3 artist and title, ID3v1 with genre")
            << FileMaker([](const QString& path) {
                   // The order is needed: saving with TagLib strips an ID3v1 tag, so the raw one
                   // is appended only when the save has succeeded.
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
        // The album is in all three tags and comes from ID3v2. Album artist, track and year come
        // from APE, where "ALBUM ARTIST" goes before "ALBUMARTIST". Only the comment is left for
        // ID3v1. Its track byte 0 and genre byte 255 stand for none and must not appear as texts.
        QTest::newRow("ID3v2.4, APE and ID3v1, each winning where the earlier is empty")
            << FileMaker([](const QString& path) {
                   return SaveMpegTags(path, 4,
                                       [](TagLib::ID3v2::Tag* v2, TagLib::APE::Tag* ape) {
                                           v2->setAlbum("Album two");
                                           ape->addValue("ALBUM", "Album ape");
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
        QTest::newRow("APE only") << FileMaker([](const QString& path) {
            return SaveMpegTags(path, 0, [](TagLib::ID3v2::Tag*, TagLib::APE::Tag* ape) {
                ape->addValue("ARTIST", "Ape artist");
            });
        }) << QStringLiteral("APEv2  ")
                                  << 0x04 << Texts({{"artist", QStringLiteral("Ape artist")}});
        // The footer alone sets the bit and the Tag text although it supplies no text at all. The
        // next row shows that an ID3v2 header without frames is treated differently.
        QTest::newRow("APE without items still counts")
            << FileMaker([](const QString& path) { return Append(path, EmptyApeTag()); })
            << QStringLiteral("APEv2  ") << 0x04 << Texts({});
        // The empty ID3v2 tag is really in the file, in front of the audio, yet neither the Tag
        // cell nor the bits may mention it. The ID3v1 tag behind it must still be found.
        QTest::newRow("ID3v2 without frames does not count") << FileMaker([](const QString& path) {
            return Prepend(path, EmptyId3v2Tag()) && Append(path, Id3v1("", "One", "", "", "", 0, 255));
        }) << QStringLiteral("ID3v1") << 0x01 << Texts({{"artist", QStringLiteral("One")}});
        // The album bytes 0x80, 0x93, 0x94 and 0xE9 are the euro sign, the two curly quotes and é
        // in Windows-1252. Read as Latin-1 the first three would be control characters. When
        // changing the text, note that a hex escape runs on over every hex digit after it; here
        // each is followed by a letter or blank that is none.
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
        // The plain lame file, which shows that the tags of the other rows come from their makers
        // and not from the base file.
        QTest::newRow("no tags") << FileMaker([](const QString&) { return true; }) << QString() << 0
                                 << Texts({});
    }
    // The Tag cell and bits, and which tag supplies each text: ID3v2 before APE before ID3v1.
    void mp3Tags() {
        QFETCH(FileMaker, make);
        QFETCH(QString, kinds);
        QFETCH(int, bits);
        QFETCH(QStringList, texts);
        // A fixture that could not be made ends the test here, before an empty path reaches the
        // reader.
        const QString path = rowFile(m_mp3, make);
        QVERIFY(!path.isEmpty());

        const RecordingRow row = read(path);
        QCOMPARE(row.cells[ColumnTag], kinds);
        QCOMPARE(int(row.entry.tagTypes), bits);
        // The same list is held against the entry and then against the cells, because the reader
        // fills both and they must not drift apart.
        QCOMPARE(EntryTexts(row.entry), texts);
        QCOMPARE(CellTexts(row), texts);
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.messages, QStringList());
    }

    // The ID3v1 track number is taken as is; the APE track text is parsed.
    void trackNumbersFromTags() {
        // Uses the key "TRACK", where the rows of mp3Tags_data() use "TRACKNUMBER". The text "4/9"
        // must be split into number 4 and total 9.
        const QString path = rowFile(m_mp3, [](const QString& p) {
            return SaveMpegTags(
                p, 0, [](TagLib::ID3v2::Tag*, TagLib::APE::Tag* ape) { ape->addValue("TRACK", "4/9"); });
        });
        QVERIFY(!path.isEmpty());
        RecordingRow row = read(path);
        QCOMPARE(int(row.entry.trackNumber), 4);
        QCOMPARE(int(row.entry.trackTotal), 9);

        // 200 does not fit a signed byte, where it would come back as -56. It has to appear as
        // "200" in the text and as 200 in the number. ID3v1 has no place for a total, so that must
        // be 0 and not the 9 of the first file.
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
        // Repeated fields are joined with a blank in the order of the file; neither is dropped.
        QTest::newRow("two ARTIST fields")
            << QStringList{QStringLiteral("ARTIST=A"), QStringLiteral("ARTIST=B")}
            << QStringLiteral("Vorbis Comment") << Texts({{"artist", QStringLiteral("A B")}});
        QTest::newRow("ALBUMARTIST only")
            << QStringList{QStringLiteral("ALBUMARTIST=X")} << QStringLiteral("Vorbis Comment")
            << Texts({{"albumArtist", QStringLiteral("X")}});
        // ALBUMARTIST comes first in the file and still loses: the field's name decides, not its
        // position.
        QTest::newRow("ALBUM ARTIST before ALBUMARTIST")
            << QStringList{QStringLiteral("ALBUMARTIST=X"), QStringLiteral("ALBUM ARTIST=Y")}
            << QStringLiteral("Vorbis Comment") << Texts({{"albumArtist", QStringLiteral("Y")}});
        QTest::newRow("YEAR only") << QStringList{QStringLiteral("YEAR=1999")}
                                   << QStringLiteral("Vorbis Comment")
                                   << Texts({{"year", QStringLiteral("1999")}});
        // The fields that must lose, year and track, are written ahead of the winners, so a reader
        // that took the first match would fail. The lower case names must be matched all the same.
        QTest::newRow("DATE before YEAR, TRACK after TRACKNUMBER, lower case names")
            << QStringList{QStringLiteral("year=1999"), QStringLiteral("date=2001-05"),
                           QStringLiteral("track=9"), QStringLiteral("tracknumber=2/8")}
            << QStringLiteral("Vorbis Comment")
            << Texts({{"track", QStringLiteral("2/8")}, {"year", QStringLiteral("2001-05")}});
        // A missing title stays empty; the reader puts nothing such as the file's name in its
        // place.
        QTest::newRow("no TITLE") << QStringList{QStringLiteral("ARTIST=Z"), QStringLiteral("GENRE=Jazz"),
                                                 QStringLiteral("COMMENT=Live")}
                                  << QStringLiteral("Vorbis Comment")
                                  << Texts({{"artist", QStringLiteral("Z")},
                                            {"genre", QStringLiteral("Jazz")},
                                            {"comment", QStringLiteral("Live")}});
        // Without any comment the Tag cell stays empty and no bit is set, although a Vorbis file
        // always has a comment header.
        QTest::newRow("empty comment") << QStringList{} << QString() << Texts({});
    }
    void vorbisComments() {
        QFETCH(QStringList, comments);
        QFETCH(QString, kinds);
        QFETCH(QStringList, texts);
        // The comments are captured by reference, which is enough because rowFile() calls the
        // maker before it returns.
        const QString path = rowFile(m_ogg, [&](const QString& p) { return Comment(p, comments); });
        QVERIFY(!path.isEmpty());

        const RecordingRow row = read(path);
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.cells[ColumnTag], kinds);
        // 0x10 is the bit for Vorbis comments; it is expected only where the Tag cell names them.
        QCOMPARE(int(row.entry.tagTypes), kinds.isEmpty() ? 0 : 0x10);
        QCOMPARE(EntryTexts(row.entry), texts);
        QCOMPARE(CellTexts(row), texts);
    }

    void wmaAttributes_data() {
        QTest::addColumn<QStringList>("attributes"); // "name=value"; "artist" is the artist text
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("trackNumber");
        QTest::addColumn<int>("trackTotal");
        // A zero stands for "not known" in these attributes, so both cells must stay empty instead
        // of showing "0".
        QTest::newRow("track 0 and year 0 are not shown")
            << QStringList{QStringLiteral("artist=W"), QStringLiteral("WM/TrackNumber=0"),
                           QStringLiteral("WM/Year=0")}
            << Texts({{"artist", QStringLiteral("W")}}) << 0 << 0;
        // The same rule for the form with a total: it is the number that counts, not a comparison
        // with the text "0".
        QTest::newRow("track 0/0 is not shown")
            << QStringList{QStringLiteral("WM/TrackNumber=0/0")} << Texts({}) << 0 << 0;
        // WM/Track holds another number here and must lose to WM/TrackNumber, which also supplies
        // the total of 10.
        QTest::newRow("album artist, track, year")
            << QStringList{QStringLiteral("WM/AlbumArtist=AA"), QStringLiteral("WM/TrackNumber=5/10"),
                           QStringLiteral("WM/Track=8"), QStringLiteral("WM/Year=2004")}
            << Texts({{"albumArtist", QStringLiteral("AA")},
                      {"track", QStringLiteral("5/10")},
                      {"year", QStringLiteral("2004")}})
            << 5 << 10;
        // The fallback is taken as it stands, 7 staying 7, and has no total.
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
        // A WMA file counts as tagged in every row, even where all texts are empty as with track
        // 0/0. Its bit is 0x08.
        QCOMPARE(row.cells[ColumnTag], QStringLiteral("WMA"));
        QCOMPARE(int(row.entry.tagTypes), 0x08);
        QCOMPARE(EntryTexts(row.entry), texts);
        QCOMPARE(CellTexts(row), texts);
        QCOMPARE(int(row.entry.trackNumber), trackNumber);
        QCOMPARE(int(row.entry.trackTotal), trackTotal);
    }

    // ".m4a" files of ffmpeg's, AAC or Apple Lossless, are listed as AAC's with their own stream
    // numbers, the ALAC file's depth, and their MP4 items named "MP4" in the Tag column.
    void m4aOfEitherCodec_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("bits");
        // AAC is lossy and has no sample depth to keep, which the entry expresses as 0.
        QTest::newRow("AAC") << QStringLiteral("aac") << 0;
        QTest::newRow("ALAC 24-bit") << QStringLiteral("alac") << 24;
    }
    void m4aOfEitherCodec() {
        QFETCH(QString, codec);
        QFETCH(int, bits);
        const QString wav = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString path = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        // The source has 24 bits so that the ALAC file can keep them; from a 16-bit source that
        // row could not report 24. Its 96000 frames are 2 s, or 192000 samples over both channels.
        // The length check at the end allows 2 × 48 samples of difference, one millisecond at 48
        // kHz.
        QVERIFY(WriteToneWav(wav, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000 * 2));
        // The option -y overwrites an existing file without asking, so ffmpeg does not stop at a
        // question.
        QVERIFY(Encode("ffmpeg", {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                  QStringLiteral("-i"), wav, QStringLiteral("-c:a"), codec,
                                  QStringLiteral("-metadata"), QStringLiteral("artist=Ärtist"),
                                  QStringLiteral("-metadata"), QStringLiteral("album_artist=Band"),
                                  QStringLiteral("-metadata"), QStringLiteral("track=3/12"),
                                  QStringLiteral("-metadata"), QStringLiteral("title=Song"), path}));

        const RecordingRow row = read(path);
        // Holds for the ALAC file as well, since the format follows from the extension alone. Only
        // the sample depth below tells the two codecs apart.
        QCOMPARE(int(row.entry.format), int(AudioFormat::Aac));
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.messages, QStringList());
        QCOMPARE(row.cells[ColumnTag], QStringLiteral("MP4"));
        // 0x20 is the bit for MP4 items.
        QCOMPARE(int(row.entry.tagTypes), 0x20);
        QCOMPARE(CellTexts(row), Texts({{"artist", QStringLiteral("Ärtist")},
                                        {"albumArtist", QStringLiteral("Band")},
                                        {"track", QStringLiteral("3/12")},
                                        {"title", QStringLiteral("Song")}}));
        QCOMPARE(int(row.entry.trackNumber), 3);
        QCOMPARE(int(row.entry.trackTotal), 12);
        QCOMPARE(row.entry.sampleRate, 48000u);
        QCOMPARE(row.entry.channels, 2u);
        QCOMPARE(int(row.entry.bitsPerSample), bits);
        // AAC's presented length is ffmpeg's edit list, which counts in milliseconds.
        QVERIFY2(std::abs(row.entry.totalSamples - 2 * 48000 * 2) <= 2 * 48,
                 qPrintable(QString::number(row.entry.totalSamples)));
        QVERIFY(row.entry.bitrate > 0);
    }

    // Headers that no writer produces, found by fuzz/media_info_reader_fuzzer.cpp: TagLib takes a list's
    // count at its word and reads entry after entry past the end of the file (65535 attributes in 1 KiB
    // took seconds and hundreds of megabytes). The reader leaves the tags and bit rate of such a header
    // unread. Each case patches the attribute list object (extended content description).
    void implausibleAsfHeaders_data() {
        // An ASF object starts with a 16-byte GUID and an 8-byte size, and this one continues with
        // a 2-byte attribute count. Offset 16 therefore hits the size and offset 24 the count,
        // both stored low byte first.
        QTest::addColumn<int>("offset"); // from the object's GUID
        QTest::addColumn<QByteArray>("bytes");
        // Claims 65535 attributes and leaves the object's size correct, so the count can only be
        // caught by weighing it against that size.
        QTest::newRow("more attributes than the object holds") << 24 << QByteArray("\xff\xff", 2);
        // Claims 0xFFFFFF, or 16777215 bytes, far more than the header around it.
        QTest::newRow("object larger than the header")
            << 16 << QByteArray("\xff\xff\xff\x00\x00\x00\x00\x00", 8);
        // Claims 16 bytes, fewer than the 24 that the GUID and the size take by themselves.
        QTest::newRow("object smaller than its own header")
            << 16 << QByteArray("\x10\x00\x00\x00\x00\x00\x00\x00", 8);
    }
    void implausibleAsfHeaders() {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        // The object's GUID as its bytes lie in the file. It serves only as the marker from which
        // Patch() counts.
        const QByteArray attributeList = QByteArray::fromHex("40a4d0d207e3d21197f000a0c95ea850");
        const QString path = rowFile(m_wma1, [&](const QString& p) {
            // The attributes are saved first, so that the object exists and is filled. Patching
            // must come second because TagLib writes sizes and counts afresh when it saves.
            return SetAsfAttributes(p, {QStringLiteral("artist=W"), QStringLiteral("WM/AlbumTitle=Album")}) &&
                   Patch(p, attributeList, offset, bytes);
        });
        QVERIFY(!path.isEmpty());

        const RecordingRow row = read(path);
        // The artist lies in a different object, which the patch leaves intact, yet it must be
        // missing too: the tags are given up as a whole, and so is the bit rate.
        QCOMPARE(row.cells[ColumnTag], QString());
        QCOMPARE(int(row.entry.tagTypes), 0);
        QCOMPARE(row.entry.artist, QString());
        QCOMPARE(row.cells[ColumnBitrate], QString());
    }

    void properties_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<FileMaker>("make");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("bitrate");     // a pattern when it starts with "^"
        QTest::addColumn<qint64>("totalSamples"); // -1: the format's own rounding, not checked

        // Builds a maker for a plain WAV of the given figures. They are captured by value because
        // the maker runs later, in properties(), when this function has already returned.
        const auto wav = [](int rate, int channels, int format, int64_t frames) {
            return FileMaker([=](const QString& path) {
                return WriteToneWav(path, rate, channels, SF_FORMAT_WAV | format, frames);
            });
        };
        const auto copy = [](const QString& base) {
            return FileMaker([base](const QString& path) { return QFile::copy(base, path); });
        };
        // 88200 frames at 44100 Hz are 2 s and, with two channels, 176400 samples. The bit rate is
        // 44100 × 2 × 16 = 1411.2 kbit/s × 1.024 = 1445.07, shown as 1445.
        QTest::newRow("WAV 44.1 kHz 16-bit stereo")
            << QStringLiteral(".wav") << wav(44100, 2, SF_FORMAT_PCM_16, 88200) << QStringLiteral("00:00:02")
            << QStringLiteral("44100 Hz") << QStringLiteral("2 (Stereo)") << QStringLiteral("1445 kbps")
            << qint64(176400);
        // Less than a whole second leaves the Duration cell empty although the length is known.
        // The bit rate is 8000 × 16 = 128 kbit/s × 1.024 = 131.07, shown as 131.
        QTest::newRow("WAV of 0.6 s") << QStringLiteral(".wav") << wav(8000, 1, SF_FORMAT_PCM_16, 4800)
                                      << QString() << QStringLiteral("8000 Hz") << QStringLiteral("1 (Mono)")
                                      << QStringLiteral("131 kbps") << qint64(4800);
        // 8-bit mono at 8000 Hz keeps an hour's file near 30 MB; 64 kbit/s x 1.024 = 65.536 rounds up.
        QTest::newRow("WAV of 3725.9 s")
            << QStringLiteral(".wav") << wav(8000, 1, SF_FORMAT_PCM_U8, 29807200)
            << QStringLiteral("01:02:05") << QStringLiteral("8000 Hz") << QStringLiteral("1 (Mono)")
            << QStringLiteral("66 kbps") << qint64(29807200);
        // Only one and two channels have a name in brackets; six are shown as the bare number. The
        // 8000 frames of six channels make 48000 samples.
        QTest::newRow("WAV of six channels")
            << QStringLiteral(".wav") << wav(8000, 6, SF_FORMAT_PCM_16, 8000) << QStringLiteral("00:00:01")
            << QStringLiteral("8000 Hz") << QStringLiteral("6") << QStringLiteral("786 kbps")
            << qint64(48000);
        // The header promises 2 s; the data holds 1 s. The length is what is there.
        // The header promises 2 s; the data holds 1 s. The length is what is there; TagLib refuses the
        // data chunk and tells no bit rate.
        QTest::newRow("WAV cut short") << QStringLiteral(".wav") << FileMaker([](const QString& path) {
            // The cut leaves 44 bytes of header and 176400 bytes of data. At 4 bytes a frame that
            // is 44100 frames, one second, or 88200 samples.
            return WriteToneWav(path, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 88200) &&
                   QFile::resize(path, 44 + 176400);
        }) << QStringLiteral("00:00:01")
                                       << QStringLiteral("44100 Hz") << QStringLiteral("2 (Stereo)")
                                       << QString() << qint64(88200);
        // Long enough that lame's own Info frame does not lift the average that TagLib computes.
        QTest::newRow("MP3 128 kbit/s") << QStringLiteral(".mp3") << FileMaker([](const QString& path) {
            // The source stands next to the MP3 under its name with ".wav" added, so it cannot
            // collide with the file under test. Its 441000 frames are 10 s, or 882000 samples.
            const QString source = path + QStringLiteral(".wav");
            return WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 441000) &&
                   Encode("lame", {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                   QStringLiteral("--cbr"), source, path});
        }) << QStringLiteral("00:00:10") << QStringLiteral("44100 Hz")
                                        << QStringLiteral("2 (Stereo)") << QStringLiteral("128 kbps")
                                        << qint64(882000);
        // Vorbis is variable: whatever TagLib measures, as a whole number.
        QTest::newRow("Ogg Vorbis") << QStringLiteral(".ogg") << copy(m_ogg) << QStringLiteral("00:00:01")
                                    << QStringLiteral("44100 Hz") << QStringLiteral("2 (Stereo)")
                                    << QStringLiteral("^[1-9][0-9]* kbps$") << qint64(88200);
        // The component takes the length from the header, which need not be frame-exact.
        QTest::newRow("WMA") << QStringLiteral(".wma") << copy(m_wma1) << QStringLiteral("00:00:01")
                             << QStringLiteral("44100 Hz") << QStringLiteral("2 (Stereo)")
                             << QStringLiteral("128 kbps") << qint64(-1);
    }

    // The property cells and numbers of readable files of every format.
    void properties() {
        QFETCH(QString, suffix);
        QFETCH(FileMaker, make);
        QFETCH(QString, duration);
        QFETCH(QString, frequency);
        QFETCH(QString, channel);
        QFETCH(QString, bitrate);
        QFETCH(qint64, totalSamples);
        const QString path = RowPath(m_dir.path(), suffix);
        // Here the maker creates the file from nothing, unlike the makers given to rowFile(),
        // which change a finished copy.
        QVERIFY(make(path));

        const RecordingRow row = read(path);
        QCOMPARE(row.messages, QStringList());
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.cells[ColumnType], QString()); // the file-system cells are not the reader's
        QCOMPARE(row.cells[ColumnDuration], duration);
        QCOMPARE(row.cells[ColumnFrequency], frequency);
        QCOMPARE(row.cells[ColumnChannel], channel);
        // A leading "^" marks the expected text as a pattern, for a bit rate that depends on the
        // encoder.
        if (bitrate.startsWith(u'^'))
            QVERIFY2(QRegularExpression(bitrate).match(row.cells[ColumnBitrate]).hasMatch(),
                     qPrintable(row.cells[ColumnBitrate]));
        else
            QCOMPARE(row.cells[ColumnBitrate], bitrate);
        // Formats the entry's numbers again and compares them with the same texts, so the entry
        // and the cells must agree.
        QCOMPARE(FrequencyText(row.entry.sampleRate), frequency);
        QCOMPARE(ChannelText(row.entry.channels), channel);
        if (totalSamples >= 0)
            QCOMPARE(row.entry.totalSamples, totalSamples);
        QCOMPARE(DurationText(row.entry.duration), duration);
        // The 0.6 s row needs this check: its Duration text is empty, just as it would be if no
        // length had been read at all.
        QVERIFY(row.entry.duration > 0);
    }

    // What a lossless output must keep: the depth of a WAV's samples, and none for a lossy stream.
    void sampleDepth_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("wavFormat"); // 0: an MP3
        QTest::addColumn<uint>("bits");
        QTest::addColumn<bool>("floating");
        QTest::newRow("8-bit") << QStringLiteral(".wav") << int(SF_FORMAT_PCM_U8) << 8u << false;
        QTest::newRow("16-bit") << QStringLiteral(".wav") << int(SF_FORMAT_PCM_16) << 16u << false;
        QTest::newRow("24-bit") << QStringLiteral(".wav") << int(SF_FORMAT_PCM_24) << 24u << false;
        QTest::newRow("32-bit float") << QStringLiteral(".wav") << int(SF_FORMAT_FLOAT) << 32u << true;
        // u-law stores 8 bits a sample, but they stand for a wider range. The expected depth is
        // the 16 bits they decode to.
        QTest::newRow("u-law") << QStringLiteral(".wav") << int(SF_FORMAT_ULAW) << 16u << false;
        QTest::newRow("MP3") << QStringLiteral(".mp3") << 0 << 0u << false;
    }
    void sampleDepth() {
        QFETCH(QString, suffix);
        QFETCH(int, wavFormat);
        QFETCH(uint, bits);
        QFETCH(bool, floating);
        const QString path = RowPath(m_dir.path(), suffix);
        if (wavFormat != 0) {
            // A tenth of a second is enough, because only the header's description of the samples
            // matters here.
            QVERIFY(WriteToneWav(path, 8000, 1, SF_FORMAT_WAV | wavFormat, 800));
        } else {
            const QString source = path + QStringLiteral(".wav");
            // The source has 24 bits, so the 0 expected for the MP3 also shows that its depth is
            // not carried over.
            QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100));
            QVERIFY(Encode("lame", {QStringLiteral("--quiet"), source, path}));
        }
        const RecordingRow row = read(path);
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.entry.bitsPerSample, bits);
        QCOMPARE(row.entry.floatingPoint, floating);
    }

    void mp3Length_data() {
        QTest::addColumn<QStringList>("lameOptions");
        QTest::addColumn<FileMaker>("addTags");
        // Leaves the encoder's file as it is and reports success, which mp3Length() requires of
        // every maker.
        const FileMaker none = [](const QString&) { return true; };
        // lame's option -t leaves out the header frame that would state the length, so the reader
        // has to count the frames.
        QTest::newRow("VBR without a Xing header")
            << QStringList{QStringLiteral("-V"), QStringLiteral("2"), QStringLiteral("-t")} << none;
        // Tags make up most of this file: an estimate from its size would run for many seconds.
        QTest::newRow("CBR without an Info header, large tags at both ends")
            << QStringList{QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-t")}
            << FileMaker([](const QString& path) {
                   // The two tags take at least 120000 bytes. At 128 kbit/s, 16000 bytes a second,
                   // they would pass for 7.5 s of audio on top of the real 3 s.
                   const TagLib::String padding(std::string(60000, 'x'));
                   return SaveMpegTags(path, 3,
                                       [&](TagLib::ID3v2::Tag* v2, TagLib::APE::Tag* ape) {
                                           v2->setComment(padding);
                                           ape->addValue("NOTE", padding);
                                       }) &&
                          Append(path, Id3v1("", "One", "", "", "", 0, 255));
               });
        // Here the header frame is kept. Its length leaves out the encoder's padding, and the
        // reader must follow it.
        QTest::newRow("VBR with a Xing header")
            << QStringList{QStringLiteral("-V"), QStringLiteral("2")} << none;
    }
    // The listed length is what the converter will decode: a header's length where the stream has one,
    // otherwise the frames counted, never an estimate from the first frame or the file's size.
    void mp3Length() {
        QFETCH(QStringList, lameOptions);
        QFETCH(FileMaker, addTags);
        // Not a multiple of the 1152 samples in an MPEG frame: 116 frames hold 133632. A length
        // counted in whole frames therefore differs from the exact one.
        const int64_t sourceFrames = 133623; // 3.03 s at 44100 Hz
        const QString wav = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString mp3 = RowPath(m_dir.path(), QStringLiteral(".mp3"));
        const QString decoded = RowPath(m_dir.path(), QStringLiteral(".decoded.wav"));
        QVERIFY(WriteToneWav(wav, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, sourceFrames));
        QVERIFY(Encode("lame", QStringList{QStringLiteral("--quiet")} + lameOptions + QStringList{wav, mp3}));
        QVERIFY(addTags(mp3));
        // The mpg123 program decodes the file independently of the reader, and the length of its
        // WAV is the expected value. It runs after the tags are added, so both see the same file.
        QVERIFY(Encode("mpg123", {QStringLiteral("-q"), QStringLiteral("-w"), decoded, mp3}));
        // libsndfile wants the structure zeroed before a file is opened for reading.
        SF_INFO info{};
        SNDFILE* sound = sf_open(QFile::encodeName(decoded).constData(), SFM_READ, &info);
        QVERIFY(sound);
        // Closed before the next check, because a failing QVERIFY leaves the function at once. The
        // figures in `info` stay usable.
        sf_close(sound);
        // Without a header the decoder also gives the encoder's delay and padding.
        QVERIFY2(info.frames >= sourceFrames && info.frames <= sourceFrames + 2 * 1152,
                 qPrintable(QString::number(info.frames)));

        const RecordingRow row = read(mp3);
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.entry.totalSamples, qint64(info.frames) * 2);
        // The range allowed above ends at 133623 + 2304 = 135927 frames, or 3.08 s, so the text is
        // the same in every row.
        QCOMPARE(row.cells[ColumnDuration], QStringLiteral("00:00:03"));
    }

    void unreadable_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<FileMaker>("make");
        QTest::addColumn<QString>("message"); // %1: the path; "mpg123": mpg123's text after its prefix
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("artist");

        // Builds a maker that writes fixed bytes. They are captured by value because the maker
        // outlives this function.
        const auto text = [](const QByteArray& bytes) {
            return FileMaker([bytes](const QString& path) { return WriteText(path, bytes); });
        };
        const FileMaker nothing = [](const QString&) { return true; };
        const QString mpg123 = QStringLiteral("mpg123");
        const QByteArray prose = QByteArray("This is a text file and no MPEG stream at all.\n").repeated(40);

        QTest::newRow("missing file")
            << QStringLiteral(".wav") << nothing << QString() << QString() << QString();
        // A folder can bear a music file's name; it must be listed as unreadable, without a
        // message.
        QTest::newRow("folder named .mp3")
            << QStringLiteral(".mp3") << FileMaker([](const QString& path) { return QDir().mkdir(path); })
            << QString() << QString() << QString();
        // Reading a FIFO would wait for a writer forever.
        QTest::newRow("FIFO named .ogg") << QStringLiteral(".ogg") << FileMaker([](const QString& path) {
            // mkfifo() returns 0 on success, while a maker has to return true.
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        }) << QString() << QString() << QString();
        if (::geteuid() != 0) { // root reads whatever the permissions say
            QTest::newRow("no read permission")
                << QStringLiteral(".wav") << FileMaker([](const QString& path) {
                       return WriteToneWav(path, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000) &&
                              QFile::setPermissions(path, QFileDevice::WriteOwner);
                   })
                << QString() << QString() << QString();
        }
        // 20 bytes reach as far as the start of the format chunk but hold none of the stream's
        // figures, so libsndfile cannot open the file. This is the one row that expects a message
        // with the path in it.
        QTest::newRow("WAV cut inside its header")
            << QStringLiteral(".wav") << FileMaker([](const QString& path) {
                   return WriteToneWav(path, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000) &&
                          QFile::resize(path, 20);
               })
            << QStringLiteral("Error : could not open file : %1") << QString() << QString();
        QTest::newRow("text named .mp3")
            << QStringLiteral(".mp3") << text(prose) << mpg123 << QString() << QString();
        // Failing to find audio must not cost the tags: the artist and the Tag cell are still
        // filled in a row marked unreadable.
        QTest::newRow("text named .mp3 with an ID3v1 tag")
            << QStringLiteral(".mp3") << text(prose + Id3v1("", "Tagged", "", "", "", 0, 255)) << mpg123
            << QStringLiteral("ID3v1") << QStringLiteral("Tagged");
        // No library is asked about a file of no bytes.
        QTest::newRow("empty .mp3") << QStringLiteral(".mp3") << text(QByteArray()) << QString() << QString()
                                    << QString();
        // The first four bytes are those of a real Ogg page, so the start looks right and only the
        // rest of the page fails.
        QTest::newRow("corrupt .ogg")
            << QStringLiteral(".ogg") << text("OggS" + prose) << QString() << QString() << QString();
        // 58 bytes are exactly the first page: 27 bytes of page header, one segment length and the
        // 30 bytes of the Vorbis identification header. The comment and setup headers, which a
        // decoder needs as well, are gone.
        QTest::newRow("Ogg cut after its first page")
            << QStringLiteral(".ogg") << FileMaker([this](const QString& path) {
                   return QFile::copy(m_ogg, path) && QFile::resize(path, 58);
               })
            << QString() << QString() << QString();
        // Found by fuzz/media_info_reader_fuzzer.cpp; vorbisfile leaks 8 bytes on it (see tests/lsan.supp).
        QTest::newRow("Ogg whose second page breaks the headers")
            << QStringLiteral(".ogg") << FileMaker([](const QString& path) {
                   return QFile::copy(QStringLiteral(FIXTURE_DATA "/vorbisfile-leak.ogg"), path);
               })
            << QString() << QString() << QString();
        QTest::newRow("text named .wma")
            << QStringLiteral(".wma") << text(prose) << QString() << QString() << QString();
        QTest::newRow("unknown extension")
            << QStringLiteral(".txt") << text(prose) << QString() << QString() << QString();
    }
    // "Unknown" in red, no property cells, and a message only where the user must hear why.
    void unreadable() {
        QFETCH(QString, suffix);
        QFETCH(FileMaker, make);
        QFETCH(QString, message);
        QFETCH(QString, kinds);
        QFETCH(QString, artist);
        const QString path = RowPath(m_dir.path(), suffix);
        QVERIFY(make(path));

        const RecordingRow row = read(path);
        QCOMPARE(row.entry.unreadable, true);
        // The reader itself writes this cell for an unreadable file. For a readable one it leaves
        // the cell alone, as properties() checks.
        QCOMPARE(row.cells[ColumnType], QStringLiteral("Unknown"));
        QVERIFY(row.typeInRed);
        QCOMPARE(row.cells[ColumnDuration], QString());
        QCOMPARE(row.cells[ColumnFrequency], QString());
        QCOMPARE(row.cells[ColumnChannel], QString());
        QCOMPARE(row.entry.duration, 0.0);
        // Empty for most rows; the tagged text file is the one that expects a kind and an artist
        // here.
        QCOMPARE(row.cells[ColumnTag], kinds);
        QCOMPARE(row.entry.artist, artist);
        QCOMPARE(row.cells[ColumnArtist], artist);

        if (message.isEmpty()) {
            QCOMPARE(row.messages, QStringList());
        } else if (message == u"mpg123") {
            // Exactly one message: the same failure must not be reported twice. The first one is
            // read only once this has passed.
            QCOMPARE(row.messages.size(), 1);
            const QString prefix = QStringLiteral("Trouble with mpg123: ");
            // mpg123's reason, never one of its texts for success or for the normal end of a stream.
            const QString& text = row.messages[0];
            QVERIFY2(text.startsWith(prefix) && text.size() > prefix.size() &&
                         !text.contains(QLatin1String("No error")) &&
                         !text.contains(QLatin1String("done with")),
                     qPrintable(text));
            QCOMPARE(row.icons, QList<MediaRowWriter::MessageIcon>{MediaRowWriter::MessageIcon::Error});
        } else {
            // The path is shown with the platform's separators. This message carries no icon,
            // unlike mpg123's, which is shown as an error.
            QCOMPARE(row.messages, QStringList{message.arg(QDir::toNativeSeparators(path))});
            QCOMPARE(row.icons, QList<MediaRowWriter::MessageIcon>{MediaRowWriter::MessageIcon::None});
        }
    }

    // A damaged header can claim figures no stream has; their products overflowed further on. Such a
    // file is unreadable with the reason, whatever the format. The M4A case is what
    // fuzz/regressions/media_info_reader_m4a_fuzzer/million-hours.m4a holds: its time scale of one
    // second and a sample delta of 2^31 claim 4,294,967,295 seconds.
    void implausibleStreamFigures_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<FileMaker>("make");
        QTest::addColumn<QString>("reason");
        // One source file serves the M4A and the FLAC row. Their makers capture its path by value,
        // as they run after this function has returned.
        const QString wav = RowPath(m_dir.path(), QStringLiteral("-source.wav"));
        QVERIFY(WriteToneWav(wav, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000));
        QTest::newRow("M4A of a million hours")
            << QStringLiteral(".m4a") << FileMaker([wav](const QString& path) {
                   // Each offset counts from the four letters of a box's name and passes its
                   // version and earlier fields. In "mdhd" and "mvhd" 16 hits the time scale and
                   // the duration behind it, in "stts" the first sample delta, in "elst" the first
                   // segment's duration. All of them must agree on the absurd length. With one
                   // unit a second, 0xFFFFFFFF is 4294967295 s, and divided by 3600 that is
                   // 1193046 full hours.
                   return Encode("ffmpeg", {QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-y"), QStringLiteral("-i"), wav,
                                            QStringLiteral("-c:a"), QStringLiteral("aac"), path}) &&
                          Patch(path, "stts", 16, QByteArray("\x7f\xff\xff\xff", 4)) &&
                          Patch(path, "elst", 12, QByteArray("\xff\xff\xff\xff", 4)) &&
                          Patch(path, "mdhd", 16, QByteArray("\x00\x00\x00\x01\xff\xff\xff\xff", 8)) &&
                          Patch(path, "mvhd", 16, QByteArray("\x00\x00\x00\x01\xff\xff\xff\xff", 8));
               })
            << QStringLiteral("File Error: The header claims a length of 1193046 hours");
        // STREAMINFO of one sample a second and the most samples it can count.
        QTest::newRow("FLAC of 19 million hours")
            << QStringLiteral(".flac") << FileMaker([wav](const QString& path) {
                   // 18 bytes from the marker skip 4 of marker, 4 of block header and 10 of block
                   // and frame sizes. The first 20 bits written are the sample rate, 1. The next 8
                   // give one channel of 16 bits. The last 36 are all ones, 68719476735 samples,
                   // which at one a second are 19088743 full hours.
                   return Encode("flac", {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"),
                                          path, wav}) &&
                          Patch(path, "fLaC", 18, QByteArray("\x00\x00\x10\xff\xff\xff\xff\xff", 8));
               })
            << QStringLiteral("File Error: The header claims a length of 19088743 hours");
        // The file is whole and its ten frames really have 300 channels, so nothing but the number
        // itself can make the reader turn it down.
        QTest::newRow("WAV of 300 channels") << QStringLiteral(".wav") << FileMaker([](const QString& path) {
            return WriteToneWav(path, 8000, 300, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 10);
        }) << QStringLiteral("File Error: The header claims 300 channels");
        // Not damaged, but nothing to read: every unreadable file says why.
        QTest::newRow("text named .ogg") << QStringLiteral(".ogg") << FileMaker([](const QString& path) {
            return WriteText(path, "no Ogg stream here");
        }) << QStringLiteral("File Error: No audio could be read from the file");
    }
    void implausibleStreamFigures() {
        QFETCH(QString, suffix);
        QFETCH(FileMaker, make);
        QFETCH(QString, reason);
        const QString path = RowPath(m_dir.path(), suffix);
        QVERIFY(make(path));
        const RecordingRow row = read(path);
        QVERIFY(row.entry.unreadable);
        QCOMPARE(row.entry.unreadableReason, reason);
        // The claimed figure must not stay in the entry, where later sums would pick it up.
        QCOMPARE(row.entry.totalSamples, int64_t(0));
        QCOMPARE(row.cells[ColumnDuration], QString());
    }

    // The mpg123 handle keeps no trace of a failed file: a good file read right after reads fully and
    // a second failure reports its own reason, not a stale one.
    void mpg123FailureLeavesHandleClean() {
        const QString bad = RowPath(m_dir.path(), QStringLiteral(".mp3"));
        QVERIFY(WriteText(bad, QByteArray("No MPEG frame in here, only words.\n").repeated(60)));
        // The order bad, good, bad is the point of the test: all three reads go through the same
        // contexts, so each could inherit something from the one before.
        const RecordingRow first = read(bad);
        const RecordingRow good = read(m_mp3);
        QCOMPARE(good.entry.unreadable, false);
        QCOMPARE(good.entry.totalSamples, qint64(88200));
        const RecordingRow again = read(bad);
        // The second failure must read exactly like the first, although a success lies between
        // them.
        QCOMPARE(again.messages, first.messages);
    }

    void mpg123FailureReadsAlikeInListAndConversion_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("prose") << QByteArray("No MPEG frame in here, only words.\n").repeated(60);
        // 26 bytes that mpg123 can recognise as a tag, after which the file ends without a single
        // frame.
        QTest::newRow("ID3v2 tag and nothing after it") << EmptyId3v2Tag();
    }
    // The file list and the MP3 decoder name the same failure in the same words.
    void mpg123FailureReadsAlikeInListAndConversion() {
        // Writes one bad file, reads it as the list does and then converts it to WAV as a task, so
        // that both messages come from the same bytes.
        QFETCH(QByteArray, bytes);
        const QString path = RowPath(m_dir.path(), QStringLiteral(".mp3"));
        QVERIFY(WriteText(path, bytes));

        const RecordingRow row = read(path);
        CConversionTask task;
        task.sourcePath = path;
        task.destinationPath = path + QStringLiteral(".wav");
        task.sourceFormat = AudioFormat::Mp3;
        // The figures that the list would normally supply are made up here, since a file without a
        // frame has none: one second of stereo, 88200 samples.
        task.sourceSampleRate = 44100;
        task.sourceChannels = 2;
        // Completes the output side of the task from its source figures and the settings, so it
        // has to follow them and precede RunTask().
        DeriveTaskOutput(task, WavSettings(), 88200);
        const TaskResult converted = RunTask(task, WavSettings());

        QCOMPARE(row.messages.size(), 1);
        QVERIFY2(row.messages[0].startsWith(QStringLiteral("Trouble with mpg123: ")),
                 qPrintable(row.messages[0]));
        // Compares the whole lists, so the conversion must not report a further error either.
        QCOMPARE(converted.observer->errors(), row.messages);
    }

    // Without an mpg123 handle or a WMA component the files are unreadable, the MP3 one with a reason.
    void missingLibraries() {
        // Sets up the rows by hand instead of calling read(), which would use the test's working
        // contexts. The format numbers 2 and 3 go with the MP3 and the WMA file.
        RecordingRow mp3;
        mp3.entry.format = 2;
        // Contexts that hold neither an mpg123 handle nor a WMA component, and the files
        // themselves are good. Any failure is due to the missing library.
        ReadingContexts none = ReadingContexts::WithoutLeases();
        ReadMediaInfo(mp3.entry, mp3, m_mp3, none);
        QCOMPARE(mp3.entry.unreadable, true);
        QCOMPARE(mp3.messages.size(), 1);
        // With no handle to ask, mpg123's text for its success code would be an easy mistake; the
        // user would then read "No error" as the reason.
        QVERIFY2(!mp3.messages[0].contains(QLatin1String("No error")), qPrintable(mp3.messages[0]));

        RecordingRow wma;
        wma.entry.format = 3;
        ReadMediaInfo(wma.entry, wma, m_wma1, none);
        QCOMPARE(wma.entry.unreadable, true);
        QCOMPARE(wma.messages, QStringList());
    }

    void parseTrackText_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("total");
        QTest::newRow("03/12") << QStringLiteral("03/12") << 3 << 12;
        QTest::newRow("7") << QStringLiteral("7") << 7 << 0;
        // Each side of the slash is read by itself: a missing number becomes 0 and the total is
        // kept.
        QTest::newRow("/5") << QStringLiteral("/5") << 0 << 5;
        // The number is stored in one byte: 300 is 0x12C, and its low byte 0x2C is 44.
        QTest::newRow("300 keeps the low 8 bits") << QStringLiteral("300") << 44 << 0;
        // Leading blanks and a plus sign are passed over, and each number ends at the first
        // character that is no digit.
        QTest::newRow("blanks, sign, trailing text") << QStringLiteral("  +4 of/ 9th") << 4 << 9;
        // A minus sign is accepted too. The low 8 bits of -1 are all ones, which gives 255.
        QTest::newRow("-1") << QStringLiteral("-1") << 255 << 0;
        QTest::newRow("no digits") << QStringLiteral("A/B") << 0 << 0;
        // The total ends at the second slash, and what follows it is ignored.
        QTest::newRow("second slash") << QStringLiteral("1/2/3") << 1 << 2;
    }
    void parseTrackText() {
        QFETCH(QString, track);
        QFETCH(int, number);
        QFETCH(int, total);
        MediaEntry entry;
        // Only the text is set; both numbers must come out of it.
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
        // é has the same code in Latin-1 and Windows-1252, so it must come through unchanged.
        QTest::newRow("Latin-1") << QStringLiteral("Café") << QStringLiteral("Café");
        // All characters lie below U+0100, so each is taken as a byte: 0x80 becomes the euro sign,
        // 0x93 and 0x94 the curly quotes.
        QTest::newRow("C1 range as Windows-1252")
            << QStringLiteral("\u0080 \u0093x\u0094") << QStringLiteral("€ “x”");
        // A single character beyond U+00FF settles it for the whole string. The U+0080 at the end
        // must then stay what it is and not become a euro sign.
        QTest::newRow("Unicode") << QStringLiteral("Ωμέγα 日本 \u0080")
                                 << QStringLiteral("Ωμέγα 日本 \u0080");
        // The note symbol needs two UTF-16 units, and neither may be lost or altered on the way.
        QTest::newRow("beyond the BMP") << QStringLiteral("🎵 note") << QStringLiteral("🎵 note");
    }
    void tagTextToWide() {
        QFETCH(QString, utf8);
        QFETCH(QString, expected);
        QCOMPARE(TagTextToWide(Utf8(utf8.toUtf8().constData())), expected);
    }

    void durationText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Anything below one full second gives an empty text, not "00:00:00".
        QTest::newRow("0.6 s") << 0.6 << QString();
        QTest::newRow("1 s") << 1.0 << QStringLiteral("00:00:01");
        // Fractions are cut, not rounded: 3725.9 s count as 3725, which is 3600 + 2 × 60 + 5.
        QTest::newRow("3725.9 s") << 3725.9 << QStringLiteral("01:02:05");
        // The hours are not wrapped into days and may take more than two digits.
        QTest::newRow("100 hours") << 360000.0 << QStringLiteral("100:00:00");
        QTest::newRow("negative") << -5.0 << QString();
    }
    void durationText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(DurationText(seconds), text);
    }
};

// Runs the tests with a plain core application, so no display is needed.
QTEST_GUILESS_MAIN(TestMediaInfoReader)
#include "tst_media_info_reader.moc"
