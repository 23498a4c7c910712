// The eight tag texts that the program carries from a source to its output, and what the tag readers
// and writers of every format share: the order of the fields, the APE and Vorbis comment keys, the
// first-tag-wins rule of the readers and the reading of TagLib's strings. Exposes TagLib types.
#pragma once

#include <QString>
#include <array>
#include <initializer_list>

struct CConversionTask;

namespace TagLib {
class String;
}

enum TagField : int {
    TagArtist = 0,
    TagAlbumArtist,
    TagAlbum,
    TagTrack,
    TagTitle,
    TagGenre,
    TagDate,
    TagComment,
    kTagFieldCount
};

using TagTexts = std::array<QString, kTagFieldCount>;

// The task's text of a field; the writers copy these into the output's tags.
const QString& TaskTagText(const CConversionTask& task, TagField field);

// Item keys of APE tags and field names of Vorbis comments: the two tag kinds that name a field with a
// free text. The writers use the first key; the readers take the first key with a non-empty value.
// Only the track differs between the two: APE says "TRACK", a Vorbis comment "TRACKNUMBER".
struct TextTagKeys {
    std::array<const char*, 2> ape;
    std::array<const char*, 2> vorbis;
};
const TextTagKeys& TextTagKeysOf(TagField field);
// The key of the encoder text in both kinds.
inline constexpr const char* kEncodedByKey = "Encoded By";

// Fills every text that an earlier tag of the file left empty with what `valueOf` finds for its field;
// an empty value leaves the text empty. Readers call it tag by tag, so the tag read first wins.
template <typename ValueOf> void FillEmptyTexts(TagTexts& texts, ValueOf valueOf) {
    for (int field = 0; field < kTagFieldCount; ++field) {
        QString& text = texts[size_t(field)];
        if (!text.isEmpty())
            continue;
        QString value = valueOf(TagField(field));
        if (!value.isEmpty())
            text = std::move(value);
    }
}

// Takes the first key that holds a non-empty text: an empty or blank-valued first key must not hide
// the second. A null key ends the list.
template <typename TextOf, typename Keys> QString FirstOfKeys(const Keys& keys, TextOf textOf) {
    for (const char* key : keys) {
        if (!key)
            break;
        QString text = textOf(key);
        if (!text.isEmpty())
            return text;
    }
    return {};
}
template <typename TextOf> QString FirstOf(std::initializer_list<const char*> keys, TextOf textOf) {
    return FirstOfKeys(keys, textOf);
}

// A field of a Vorbis comment as the list shows it. The track is "3/12" when the total is a field of
// its own (TRACKTOTAL, or TOTALTRACKS as some taggers write it), as our outputs keep it, so the list
// reads the total back whichever way the file holds it.
template <typename TextOf> QString VorbisCommentText(TagField field, TextOf textOf) {
    QString text = FirstOfKeys(TextTagKeysOf(field).vorbis, textOf);
    if (field != TagTrack || text.isEmpty() || text.contains(u'/'))
        return text;
    const QString total = FirstOf({"TRACKTOTAL", "TOTALTRACKS"}, textOf);
    return total.isEmpty() ? text : text + u'/' + total;
}

// The program's text of a tag value: Latin-1-only strings are read as Windows-1252 bytes (the code
// page of 8-bit tag texts in practice, whatever the locale), anything wider as the Unicode it is.
// Thread-safe: no process-wide TagLib string handler is involved.
QString TagTextToWide(const TagLib::String& text);
