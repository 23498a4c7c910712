#include "engine/tags/source_tags.h"

#include "engine/ansi_path.h"
#include "engine/formats/format_table.h"
#include "engine/tags/tag_fields.h"

#include <taglib/fileref.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>

namespace {

// The non-empty values of the first key that has one. TagLib gives every tag kind's fields under the
// same names (ID3v2 frames, ASF attributes and MP4 items alike); only Vorbis comments keep the names
// they were written with, hence the alternatives.
QStringList Values(const TagLib::PropertyMap& properties, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto found = properties.find(key);
        if (found == properties.end())
            continue;
        QStringList values;
        for (const TagLib::String& value : found->second) {
            QString text = TagTextToWide(value);
            if (!text.trimmed().isEmpty())
                values.push_back(std::move(text));
        }
        if (!values.isEmpty())
            return values;
    }
    return {};
}

QString FirstValue(const TagLib::PropertyMap& properties, std::initializer_list<const char*> keys) {
    const QStringList values = Values(properties, keys);
    return values.isEmpty() ? QString() : values.front().trimmed();
}

// "2/3" is disc 2 of 3; the total after the slash, if any.
QString TotalAfterSlash(const QString& text) {
    const qsizetype slash = text.indexOf(u'/');
    return slash < 0 ? QString() : text.mid(slash + 1).trimmed();
}

void ReadTexts(SourceTags& read, const TagLib::PropertyMap& properties) {
    read.artists = Values(properties, {"ARTIST"});
    read.albumArtists = Values(properties, {"ALBUM ARTIST", "ALBUMARTIST"});
    read.genres = Values(properties, {"GENRE"});
    read.composers = Values(properties, {"COMPOSER"});

    const QString disc = FirstValue(properties, {"DISCNUMBER", "DISC"});
    read.discNumber = disc.section(u'/', 0, 0).trimmed();
    read.discTotal = TotalAfterSlash(disc);
    if (read.discTotal.isEmpty())
        read.discTotal = FirstValue(properties, {"DISCTOTAL", "TOTALDISCS"});
    if (read.discNumber.isEmpty())
        read.discTotal.clear(); // a total of no disc says nothing

    read.trackTotal = TotalAfterSlash(FirstValue(properties, {"TRACKNUMBER"}));
    if (read.trackTotal.isEmpty())
        read.trackTotal = FirstValue(properties, {"TRACKTOTAL", "TOTALTRACKS"});
}

} // namespace

SourceTags ReadSourceTags(const CConversionTask& task, bool withCover) {
    SourceTags read;
    const AudioFormatEntry* format = FindAudioFormat(task.sourceFormat);
    if (task.sourcePath.isEmpty() || !format || (!format->readCover && !format->readSourceTags))
        return read;
    if (format->readSourceTags && format->readSourceTags(task.sourcePath, read, withCover))
        return read;
    // A header that could hang or crash the tag library is not handed over, as in the list.
    if (format->tagsReadable && !format->tagsReadable(task.sourcePath))
        return read;

    // Opened for reading only: the source is never written.
    TagLib::FileStream stream(ToAnsi(task.sourcePath).constData(), true);
    if (!stream.isOpen())
        return read;
    // The file's kind by its extension, as the program knows the source's format.
    TagLib::FileRef ref(&stream, false);
    TagLib::File* file = ref.file();
    if (!file || !file->isValid())
        return read;
    ReadTexts(read, file->properties());
    if (withCover && format->readCover)
        read.cover = format->readCover(*file);
    return read;
}
