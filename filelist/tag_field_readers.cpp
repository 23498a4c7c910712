#include "filelist/tag_field_readers.h"

#include "engine/windows1252.h"
#include "filelist/media_info_reader.h"

#include <array>
#include <taglib/apetag.h>
#include <taglib/asftag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/xiphcomment.h>

namespace {

struct TagText {
    FileListColumn column;
    QString MediaEntry::*text;
};

// The eight texts in the order the readers work through them.
constexpr std::array<TagText, 8> kTagTexts = {{
    {ColumnArtist, &MediaEntry::artist},
    {ColumnAlbumArtist, &MediaEntry::albumArtist},
    {ColumnAlbum, &MediaEntry::album},
    {ColumnTrack, &MediaEntry::track},
    {ColumnTitle, &MediaEntry::title},
    {ColumnGenre, &MediaEntry::genre},
    {ColumnDate, &MediaEntry::year},
    {ColumnComment, &MediaEntry::comment},
}};

// Fills every text that an earlier tag of the file left empty with what `valueOf` finds for its
// column; an empty value leaves the text and its cell empty.
template <typename ValueOf> void FillEmptyTexts(MediaEntry& entry, MediaRowWriter& row, ValueOf valueOf) {
    for (const TagText& tagText : kTagTexts) {
        QString& text = entry.*tagText.text;
        if (!text.isEmpty())
            continue;
        const QString value = valueOf(tagText.column);
        if (value.isEmpty())
            continue;
        text = value;
        row.setCellText(tagText.column, value);
        if (tagText.column == ColumnTrack)
            ParseTrackText(entry);
    }
}

// Takes the first key that holds a non-empty text: an empty or blank-valued first key must not hide
// the second.
template <typename TextOf> QString FirstOf(std::initializer_list<const char*> keys, TextOf textOf) {
    for (const char* key : keys) {
        QString text = textOf(key);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString Id3v2Frame(const TagLib::ID3v2::Tag& tag, const char* id) {
    const TagLib::ID3v2::FrameListMap& frames = tag.frameListMap();
    const auto found = frames.find(TagLib::ByteVector(id));
    if (found == frames.end() || found->second.isEmpty())
        return {};
    return TagTextToWide(found->second.front()->toString());
}

QString ApeItem(const TagLib::APE::Tag& tag, const char* key) {
    const TagLib::APE::ItemListMap& items = tag.itemListMap();
    const auto found = items.find(TagLib::String(key));
    if (found == items.end() || found->second.isEmpty())
        return {};
    return TagTextToWide(found->second.toString());
}

QString VorbisField(const TagLib::Ogg::XiphComment& tag, const char* name) {
    const TagLib::Ogg::FieldListMap& fields = tag.fieldListMap();
    const auto found = fields.find(TagLib::String(name));
    if (found == fields.end())
        return {};
    return TagTextToWide(found->second.toString(" "));
}

// The text of the first value. Numbers are given as decimal text, since some writers store the track
// number or the year as a number rather than as text.
QString AsfAttribute(const TagLib::ASF::Tag& tag, const char* name) {
    const TagLib::ASF::AttributeListMap& attributes = tag.attributeListMap();
    const auto found = attributes.find(TagLib::String(name));
    if (found == attributes.end() || found->second.isEmpty())
        return {};
    const TagLib::ASF::Attribute& value = found->second.front();
    switch (value.type()) {
    case TagLib::ASF::Attribute::UnicodeType:
        return TagTextToWide(value.toString());
    case TagLib::ASF::Attribute::DWordType:
        return QString::number(value.toUInt());
    case TagLib::ASF::Attribute::QWordType:
        return QString::number(value.toULongLong());
    case TagLib::ASF::Attribute::WordType:
        return QString::number(value.toUShort());
    default:
        return {};
    }
}

// ID3v1 texts are Windows-1252 bytes whatever TagLib made of them; TagLib reads them as Latin-1, one
// character per byte, so the characters are the bytes.
QString Id3v1Text(const TagLib::String& text) {
    const TagLib::ByteVector bytes = text.data(TagLib::String::Latin1);
    return FromWindows1252(QByteArrayView(bytes.data(), bytes.size()));
}

QString NumberUnlessZero(unsigned int number) {
    return number != 0 ? QString::number(number) : QString();
}

// The integer value of a text: optional leading blanks and a sign, then decimal digits up to the first
// other character; 0 without digits. Only the low 8 bits are kept, so the sum wraps freely.
uint8_t LowByteOfNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + uint32_t(text[i].unicode() - u'0');
    return static_cast<uint8_t>(negative ? 0u - value : value);
}

} // namespace

QString TagTextToWide(const TagLib::String& text) {
    if (text.isLatin1()) {
        const TagLib::ByteVector bytes = text.data(TagLib::String::Latin1);
        return FromWindows1252(QByteArrayView(bytes.data(), bytes.size()));
    }
    const TagLib::ByteVector utf8 = text.data(TagLib::String::UTF8);
    return QString::fromUtf8(utf8.data(), utf8.size());
}

void ParseTrackText(MediaEntry& entry) {
    const QStringView track = entry.track;
    const qsizetype slash = track.indexOf(u'/');
    if (slash >= 0) {
        entry.trackTotal = LowByteOfNumber(track.mid(slash + 1));
        entry.trackNumber = LowByteOfNumber(track.left(slash));
    } else {
        entry.trackNumber = LowByteOfNumber(track);
    }
}

void ReadId3v2Fields(const TagLib::ID3v2::Tag& tag, MediaEntry& entry, MediaRowWriter& row) {
    FillEmptyTexts(entry, row, [&tag](FileListColumn column) -> QString {
        switch (column) {
        case ColumnArtist:
            return Id3v2Frame(tag, "TPE1");
        case ColumnAlbumArtist:
            return Id3v2Frame(tag, "TPE2");
        case ColumnAlbum:
            return Id3v2Frame(tag, "TALB");
        case ColumnTrack:
            return Id3v2Frame(tag, "TRCK");
        case ColumnTitle:
            return Id3v2Frame(tag, "TIT2");
        // TagLib's own rules pick and present these two (genre numbers become names, the comment is
        // the one without a description).
        case ColumnGenre:
            return TagTextToWide(tag.genre());
        case ColumnDate:
            return Id3v2Frame(tag, "TDRC");
        case ColumnComment:
            return TagTextToWide(tag.comment());
        default:
            return {};
        }
    });
}

void ReadApeFields(const TagLib::APE::Tag& tag, MediaEntry& entry, MediaRowWriter& row) {
    const auto item = [&tag](const char* key) { return ApeItem(tag, key); };
    FillEmptyTexts(entry, row, [&](FileListColumn column) -> QString {
        switch (column) {
        case ColumnArtist:
            return item("ARTIST");
        case ColumnAlbumArtist:
            return FirstOf({"ALBUM ARTIST", "ALBUMARTIST"}, item);
        case ColumnAlbum:
            return item("ALBUM");
        case ColumnTrack:
            return FirstOf({"TRACK", "TRACKNUMBER"}, item);
        case ColumnTitle:
            return item("TITLE");
        case ColumnGenre:
            return item("GENRE");
        case ColumnDate:
            return FirstOf({"DATE", "YEAR"}, item);
        case ColumnComment:
            return item("COMMENT");
        default:
            return {};
        }
    });
}

void ReadId3v1Fields(const TagLib::ID3v1::Tag& tag, MediaEntry& entry, MediaRowWriter& row) {
    FillEmptyTexts(entry, row, [&tag](FileListColumn column) -> QString {
        switch (column) {
        case ColumnArtist:
            return Id3v1Text(tag.artist());
        case ColumnAlbum:
            return Id3v1Text(tag.album());
        case ColumnTrack:
            return NumberUnlessZero(tag.track());
        case ColumnTitle:
            return Id3v1Text(tag.title());
        case ColumnGenre:
            return Id3v1Text(tag.genre());
        case ColumnDate:
            return NumberUnlessZero(tag.year());
        case ColumnComment:
            return Id3v1Text(tag.comment());
        default: // an ID3v1 tag has no album artist
            return {};
        }
    });
}

void ReadVorbisCommentFields(const TagLib::Ogg::XiphComment& tag, MediaEntry& entry, MediaRowWriter& row) {
    const auto field = [&tag](const char* name) { return VorbisField(tag, name); };
    FillEmptyTexts(entry, row, [&](FileListColumn column) -> QString {
        switch (column) {
        case ColumnArtist:
            return field("ARTIST");
        case ColumnAlbumArtist:
            return FirstOf({"ALBUM ARTIST", "ALBUMARTIST"}, field);
        case ColumnAlbum:
            return field("ALBUM");
        case ColumnTrack:
            return FirstOf({"TRACKNUMBER", "TRACK"}, field);
        case ColumnTitle:
            return field("TITLE");
        case ColumnGenre:
            return field("GENRE");
        case ColumnDate:
            return FirstOf({"DATE", "YEAR"}, field);
        case ColumnComment:
            return field("COMMENT");
        default:
            return {};
        }
    });
}

void ReadWmaAttributes(const TagLib::ASF::Tag& tag, MediaEntry& entry, MediaRowWriter& row) {
    const auto attribute = [&tag](const char* name) { return AsfAttribute(tag, name); };
    FillEmptyTexts(entry, row, [&](FileListColumn column) -> QString {
        switch (column) {
        case ColumnArtist:
            return TagTextToWide(tag.artist());
        case ColumnAlbumArtist:
            return attribute("WM/AlbumArtist");
        case ColumnAlbum:
            return TagTextToWide(tag.album());
        case ColumnTrack: {
            // Writers store 0 for "no track"; it is no track number to show or sort by.
            const QString track = FirstOf({"WM/TrackNumber", "WM/Track"}, attribute);
            return track == u"0" || track == u"0/0" ? QString() : track;
        }
        case ColumnTitle:
            return TagTextToWide(tag.title());
        case ColumnGenre:
            return TagTextToWide(tag.genre());
        case ColumnDate: {
            const QString year = attribute("WM/Year");
            return year == u"0" ? QString() : year;
        }
        case ColumnComment:
            return TagTextToWide(tag.comment());
        default:
            return {};
        }
    });
}
