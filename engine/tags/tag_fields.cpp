/*
 * Maps each tag field to its text in a task and to its keys in APE tags and Vorbis comments, and
 * converts TagLib strings to QString for the readers.
 */
#include "engine/tags/tag_fields.h"

#include "engine/conversion_task.h"
#include "engine/windows1252.h"

#include <taglib/tstring.h>

namespace {

// Rows follow the order of TagField, whose value is the index; APE keys come first in each row.
constexpr std::array<TextTagKeys, kTagFieldCount> kTextTagKeys = {{
    {{"ARTIST", nullptr}, {"ARTIST", nullptr}},
    {{"ALBUM ARTIST", "ALBUMARTIST"}, {"ALBUM ARTIST", "ALBUMARTIST"}},
    {{"ALBUM", nullptr}, {"ALBUM", nullptr}},
    {{"TRACK", "TRACKNUMBER"}, {"TRACKNUMBER", "TRACK"}},
    {{"TITLE", nullptr}, {"TITLE", nullptr}},
    {{"GENRE", nullptr}, {"GENRE", nullptr}},
    {{"DATE", "YEAR"}, {"DATE", "YEAR"}},
    {{"COMMENT", nullptr}, {"COMMENT", nullptr}},
}};

} // namespace

const QString& TaskTagText(const CConversionTask& task, TagField field) {
    switch (field) {
    case TagArtist:
        return task.artist;
    case TagAlbumArtist:
        return task.albumArtist;
    case TagAlbum:
        return task.album;
    case TagTrack:
        return task.track;
    case TagTitle:
        return task.title;
    case TagGenre:
        return task.genre;
    case TagDate:
        return task.year;
    // TagComment lands here. The reference returned lives only as long as the task.
    default:
        return task.comment;
    }
}

const TextTagKeys& TextTagKeysOf(TagField field) {
    return kTextTagKeys[size_t(field)];
}

QString TagTextToWide(const TagLib::String& text) {
    // True when no character is above 0xFF. Byte 0x93 then becomes a curly quote instead of a
    // control character.
    if (text.isLatin1()) {
        const TagLib::ByteVector bytes = text.data(TagLib::String::Latin1);
        return FromWindows1252(QByteArrayView(bytes.data(), bytes.size()));
    }
    const TagLib::ByteVector utf8 = text.data(TagLib::String::UTF8);
    return QString::fromUtf8(utf8.data(), utf8.size());
}
