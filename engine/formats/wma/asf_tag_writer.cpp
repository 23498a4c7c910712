// Tags of WMA outputs: ASF attributes.
#include "engine/formats/wma/asf_file_size.h"
#include "engine/formats/wma/wma_format.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/tags/carried_tags.h"
#include "engine/tags/tag_text.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>

namespace {

// Fills and saves the tags; the file is closed again when this returns.
bool SaveAsfTags(const QByteArray& path, const TaskRun& run) {
    const CConversionTask& task = run.task;
    // Audio properties are not read: only the tags are touched.
    TagLib::ASF::File file(path.constData(), false, TagLib::AudioProperties::Average);
    // A file TagLib cannot parse as ASF has no tag to fill and cannot be saved as ASF either.
    if (!file.isValid() || !file.tag())
        return false;

    TagLib::ASF::Tag& tag = *file.tag();
    // Artist and title live in the content description and are replaced; the attributes are appended,
    // so a value the encoder already stored stays beside ours.
    const auto append = [&tag](const char* name, const QString& text) {
        tag.addAttribute(name, TagLib::ASF::Attribute(ToTagString(text)));
    };
    const CarriedTags carried = ReadCarriedTags(task);
    // The content description holds one artist; the attributes may repeat, one value each.
    tag.setArtist(ToTagString(SingleFieldText(carried.artists, task.artist)));
    for (const QString& albumArtist : FieldValues(carried.albumArtists, task.albumArtist))
        append("WM/AlbumArtist", albumArtist);
    append("WM/AlbumTitle", task.album);
    append("WM/TrackNumber", task.track);
    tag.setTitle(ToTagString(task.title));
    for (const QString& genre : FieldValues(carried.genres, task.genre))
        append("WM/Genre", genre);
    append("WM/Year", task.year);
    append("Description", task.comment);
    append("WM/EncodedBy", EncoderText());
    AddCarriedToAsf(tag, carried);
    if (const auto loudness = TrackLoudnessOf(run))
        AddGainToAsf(tag, GainScope::Track, *loudness);

    return file.save();
}

} // namespace

int WriteAsfTags(TaskRun& run) {
    const QByteArray path = TagFilePath(run);
    if (path.isEmpty() || !SaveAsfTags(path, run)) {
        PostTagWriteFailure(run);
        return 0;
    }
    // The tags are in; a header that still declares the old size only costs other readers the length.
    DeclareAsfFileSize(path);
    return 1;
}
