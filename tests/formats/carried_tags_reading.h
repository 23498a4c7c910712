// What the carried tags tests read with TagLib: the texts, pictures and numbers of an output of any
// format, gathered into one record so that every format is checked alike, and TagLib's strings
// and bytes as Qt's.
#pragma once

#include "batch/conversion_request.h"
#include "engine/formats/format_table.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/formats/wma/asf_file_size.h"
#include "engine/tags/carried_tags.h"
#include "engine/tags/source_tags.h"
#include "filelist/file_entries.h"
#include "filelist/media_info_reader.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <sndfile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace carriedtest {

using namespace fixture;

// The texts makeSource writes into each tagged source. Every list has two values, so a value lost
// or merged on the way shows, and the Cyrillic ones show whether text stays UTF-8 throughout.
const QStringList kArtists = {QStringLiteral("Ann Arbor"), QStringLiteral("Кино")};
const QStringList kAlbumArtists = {QStringLiteral("Various"), QStringLiteral("Compilers")};
// Not in alphabetical order, so sorting changes it: once InOrder has sorted one side of a
// comparison, the other side must be sorted too.
const QStringList kGenres = {QStringLiteral("Rock"), QStringLiteral("Jazz")};
const QStringList kComposers = {QStringLiteral("Clara Schumann"), QStringLiteral("Дмитрий Шостакович")};

// The argument true asks TagLib for UTF-8, which fromStdString expects; without it the text would
// come out as Latin-1 and Cyrillic names would be lost.
inline QString Text(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true));
}

// The encoding must be named, as TagLib takes a std::string for Latin-1 by default and would turn
// each UTF-8 byte into a character of its own.
inline TagLib::String Tag(const QString& text) {
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

// Order, duplicates and empty strings are kept, so a comparison sees the tag's list exactly as
// TagLib gave it.
inline QStringList Texts(const TagLib::StringList& strings) {
    QStringList texts;
    for (const TagLib::String& text : strings)
        texts.push_back(Text(text));
    return texts;
}

inline TagLib::StringList Tags(const QStringList& texts) {
    TagLib::StringList strings;
    for (const QString& text : texts)
        strings.append(Tag(text));
    return strings;
}

// The size is passed along because image data contains zero bytes, at which a plain C string would
// end.
inline TagLib::ByteVector Bytes(const QByteArray& bytes) {
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

// Makes a deep copy, so the result outlives the TagLib file object that ReadOutput destroys when
// it returns.
inline QByteArray FromBytes(const TagLib::ByteVector& bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// A file that cannot be opened and an empty file both give an empty array, so callers have to
// check the content, as setUpCase does with the image signatures.
inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture for a source's tag; the same in every format's own form.
struct SourcePicture {
    QByteArray data;
    // For MP4 sources makeSource compares this with "image/png" and stores anything else as JPEG.
    QString mimeType;
    int type; // the ID3v2, FLAC and ASF number: 3 front cover, 4 back cover
};

// What an output's tags were found to hold, in one form for every format.
struct Found {
    // A list stays empty when the output has no such field; no entry is added for a missing one.
    QStringList artists;
    QStringList albumArtists;
    QStringList spacedAlbumArtists; // a Vorbis comment's "ALBUM ARTIST", beside its ALBUMARTIST
    QStringList genres;
    QStringList composers;
    // Numbers are held as text, so "7" and "07" differ and a missing number is an empty string,
    // not 0.
    QString disc;
    QString discTotal;
    QString trackNumber;
    QString trackTotal;
    // Filled for MP3 alone, apart from the ID3v2 values, since a file may carry both tags. ID3v1
    // has room for only 30 bytes of artist.
    QString id3v1Artist;
    QString id3v1Genre;
    // Counts all pictures, while the cover fields below describe just the first one, so an extra
    // picture shows here.
    int pictures = 0;
    QByteArray cover;
    QString mimeType;
    // Starts at -1 because 0 is itself a valid picture type.
    int coverType = -1;
};

// ASF stores the second and later values of a name apart from the first (in the metadata library),
// and TagLib reads them back in the order of the objects in the file: a WMA file keeps every value but
// not necessarily their order.
inline QStringList InOrder(QStringList values, bool ordered) {
    // Sorting keeps duplicates, so a lost or doubled value still shows: Rock, Jazz becomes Jazz,
    // Rock, with two entries as before.
    if (!ordered)
        values.sort();
    return values;
}

// Splits at the first separator: "7/12" gives "12", while "7" has no separator and gives an empty
// string, meaning no total.
inline QString After(const QString& text, char16_t separator) {
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? QString() : text.mid(at + 1);
}

// Without a separator the whole text is returned, so both "7/12" and "7" give "7".
inline QString Before(const QString& text, char16_t separator) {
    return text.section(separator, 0, 0);
}

// Returns the values of the first name present and does not merge in those of later names. TagLib
// keeps field names in upper case and the lookup is exact, so names must be given in upper case.
inline QStringList XiphValues(const TagLib::Ogg::XiphComment& comment,
                              std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const auto found = comment.fieldListMap().find(name);
        if (found != comment.fieldListMap().end())
            return Texts(found->second);
    }
    return {};
}

// Repeated fields are joined rather than dropped: TRACKNUMBER written twice as 7 reads "7|7" and
// fails a comparison with "7".
inline QString XiphValue(const TagLib::Ogg::XiphComment& comment, std::initializer_list<const char*> names) {
    const QStringList values = XiphValues(comment, names);
    return values.isEmpty() ? QString() : values.join(u'|');
}

// Serves FLAC, Vorbis and Opus. The pictures come as a separate argument because FLAC keeps them
// in blocks of the file, outside the comment, while the Ogg formats keep them in the comment. The
// pointers belong to the caller's file object, so everything is copied into the record here.
inline void ReadXiph(Found& found, TagLib::Ogg::XiphComment& comment,
                     const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
    found.artists = XiphValues(comment, {"ARTIST"});
    found.albumArtists = XiphValues(comment, {"ALBUMARTIST"});
    found.spacedAlbumArtists = XiphValues(comment, {"ALBUM ARTIST"});
    found.genres = XiphValues(comment, {"GENRE"});
    found.composers = XiphValues(comment, {"COMPOSER"});
    // Each number and each total in a field of its own, as players and taggers read them.
    found.disc = XiphValue(comment, {"DISCNUMBER"});
    found.discTotal = XiphValue(comment, {"DISCTOTAL"});
    // The text is not split at a slash, so a combined "7/12" in this field would show up as such
    // instead of passing for 7.
    found.trackNumber = XiphValue(comment, {"TRACKNUMBER"});
    found.trackTotal = XiphValue(comment, {"TRACKTOTAL"});
    found.pictures = int(pictures.size());
    if (!pictures.isEmpty()) {
        found.cover = FromBytes(pictures.front()->data());
        found.mimeType = Text(pictures.front()->mimeType());
        found.coverType = int(pictures.front()->type());
    }
}

// Flattens both ways of storing several values, one frame with many strings or many frames with
// the same id, into one list. Frames that are not text frames are skipped.
inline QStringList Id3v2Values(const TagLib::ID3v2::Tag& tag, const char* id) {
    const TagLib::ID3v2::FrameList& frames = tag.frameList(id);
    QStringList values;
    for (const TagLib::ID3v2::Frame* frame : frames) {
        if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frame))
            values += Texts(text->fieldList());
    }
    return values;
}

// A name the tag lacks gives an empty list, which the callers that join it turn into an empty
// string.
inline QStringList AsfValues(const TagLib::ASF::Tag& tag, const char* name) {
    QStringList values;
    for (const TagLib::ASF::Attribute& attribute : tag.attribute(name))
        values.push_back(Text(attribute.toString()));
    return values;
}

// Opens the file anew, so the record shows what was really written to disk. A missing tag leaves
// the fields at their defaults instead of reporting an error, so a test notices it only by
// comparing values.
inline Found ReadOutput(int32_t format, const QString& path) {
    Found found;
    // Needs to be a named variable, as the TagLib constructors below receive a pointer into its
    // bytes.
    const QByteArray name = QFile::encodeName(path);
    switch (format) {
    case AudioFormat::Mp3: {
        // The false, here and in the cases below, skips reading the audio properties, as only tags
        // are wanted.
        TagLib::MPEG::File file(name.constData(), false);
        // Read before the ID3v2 check, whose break would otherwise skip it for a file with ID3v1
        // alone.
        if (file.hasID3v1Tag()) {
            found.id3v1Artist = Text(file.ID3v1Tag()->artist());
            found.id3v1Genre = Text(file.ID3v1Tag()->genre());
        }
        if (!file.hasID3v2Tag())
            break;
        const TagLib::ID3v2::Tag& tag = *file.ID3v2Tag();
        found.artists = Id3v2Values(tag, "TPE1");
        found.albumArtists = Id3v2Values(tag, "TPE2");
        found.genres = Id3v2Values(tag, "TCON");
        found.composers = Id3v2Values(tag, "TCOM");
        // Joined before splitting, so a second TPOS frame is not hidden: "2/3" twice becomes
        // "2/3|2/3", which gives disc "2" and total "3|2/3".
        const QString disc = Id3v2Values(tag, "TPOS").join(u'|');
        found.disc = Before(disc, u'/');
        found.discTotal = After(disc, u'/');
        found.trackNumber = Before(Id3v2Values(tag, "TRCK").join(u'|'), u'/');
        found.trackTotal = After(Id3v2Values(tag, "TRCK").join(u'|'), u'/');
        const TagLib::ID3v2::FrameList& pictures = tag.frameList("APIC");
        found.pictures = int(pictures.size());
        // If the first APIC frame is not of the picture class, the cover stays empty although the
        // count above includes it.
        if (const auto* picture =
                pictures.isEmpty()
                    ? nullptr
                    : dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(pictures.front())) {
            found.cover = FromBytes(picture->picture());
            found.mimeType = Text(picture->mimeType());
            found.coverType = int(picture->type());
        }
        break;
    }
    case AudioFormat::Flac: {
        TagLib::FLAC::File file(name.constData(), false);
        if (file.hasXiphComment())
            ReadXiph(found, *file.xiphComment(), file.pictureList());
        break;
    }
    case AudioFormat::Ogg: {
        TagLib::Ogg::Vorbis::File file(name.constData(), false);
        if (file.tag())
            ReadXiph(found, *file.tag(), file.tag()->pictureList());
        break;
    }
    case AudioFormat::Opus: {
        TagLib::Ogg::Opus::File file(name.constData(), false);
        if (file.tag())
            ReadXiph(found, *file.tag(), file.tag()->pictureList());
        break;
    }
    case AudioFormat::Wma: {
        TagLib::ASF::File file(name.constData(), false);
        if (!file.tag())
            break;
        const TagLib::ASF::Tag& tag = *file.tag();
        // ASF has a single artist field, so several artists arrive as one joined string and the
        // list has one entry. The check keeps an empty field from becoming a list holding an empty
        // string.
        if (!tag.artist().isEmpty())
            found.artists = QStringList{Text(tag.artist())};
        found.albumArtists = AsfValues(tag, "WM/AlbumArtist");
        found.genres = AsfValues(tag, "WM/Genre");
        found.composers = AsfValues(tag, "WM/Composer");
        const QString disc = AsfValues(tag, "WM/PartOfSet").join(u'|');
        found.disc = Before(disc, u'/');
        found.discTotal = After(disc, u'/');
        // makeSource writes a plain "7" here, which gives track 7 and an empty total; a total is
        // found only if the text has a slash.
        found.trackNumber = Before(AsfValues(tag, "WM/TrackNumber").join(u'|'), u'/');
        found.trackTotal = After(AsfValues(tag, "WM/TrackNumber").join(u'|'), u'/');
        const TagLib::ASF::AttributeList pictures = tag.attribute("WM/Picture");
        found.pictures = int(pictures.size());
        if (!pictures.isEmpty()) {
            const TagLib::ASF::Picture picture = pictures.front().toPicture();
            found.cover = FromBytes(picture.picture());
            found.mimeType = Text(picture.mimeType());
            found.coverType = int(picture.type());
        }
        break;
    }
    case AudioFormat::Aac:
    case AudioFormat::Alac: {
        TagLib::MP4::File file(name.constData(), false);
        if (!file.tag())
            break;
        const TagLib::MP4::Tag& tag = *file.tag();
        // Checks for the item first, so an absent one gives an empty list as in the other formats.
        const auto values = [&tag](const char* item) {
            return tag.contains(item) ? Texts(tag.item(item).toStringList()) : QStringList();
        };
        found.artists = values("\251ART");
        found.albumArtists = values("aART");
        found.genres = values("\251gen");
        found.composers = values("\251wrt");
        if (tag.contains("disk")) {
            const TagLib::MP4::Item::IntPair disc = tag.item("disk").toIntPair();
            found.disc = QString::number(disc.first);
            // MP4 stores a number pair in which 0 stands for no total; it becomes an empty string
            // to match the text formats.
            found.discTotal = disc.second > 0 ? QString::number(disc.second) : QString();
        }
        if (tag.contains("trkn"))
            found.trackNumber = QString::number(tag.item("trkn").toIntPair().first);
        if (tag.contains("trkn") && tag.item("trkn").toIntPair().second > 0)
            found.trackTotal = QString::number(tag.item("trkn").toIntPair().second);
        const TagLib::MP4::CoverArtList covers =
            tag.contains("covr") ? tag.item("covr").toCoverArtList() : TagLib::MP4::CoverArtList();
        found.pictures = int(covers.size());
        if (!covers.isEmpty()) {
            found.cover = FromBytes(covers.front().data());
            // Any format other than PNG is reported as JPEG.
            found.mimeType = covers.front().format() == TagLib::MP4::CoverArt::PNG
                                 ? QStringLiteral("image/png")
                                 : QStringLiteral("image/jpeg");
            found.coverType = 3; // an MP4 cover is the front cover
        }
        break;
    }
    default:
        // Formats without a case, WAV among them, return the blank record.
        break;
    }
    return found;
}

} // namespace carriedtest
