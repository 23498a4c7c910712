// Tags of M4A outputs: the MP4 item list.
#include "engine/formats/m4a/m4a_format.h"
#include "engine/formats/m4a/mp4_items.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/tags/carried_tags.h"
#include "engine/tags/tag_fields.h"
#include "engine/tags/tag_text.h"

#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

namespace {

// Each text replaces its item; an empty one (or a track that is no number) removes it.
void SetTextItems(TagLib::MP4::Tag& tag, const CConversionTask& task) {
    const auto replace = [&tag](const TagLib::String& name, const QString& text) {
        if (text.isEmpty())
            tag.removeItem(name);
        else
            tag.setItem(name, TagLib::MP4::Item(TagLib::StringList(ToTagString(text))));
    };
    for (int field = 0; field < kTagFieldCount; ++field) {
        const QString& text = TaskTagText(task, TagField(field));
        const TagLib::String name = Mp4ItemName(TagField(field));
        if (TagField(field) != TagTrack) {
            replace(name, text);
            continue;
        }
        const TagLib::MP4::Item track = TrackItem(text);
        if (track.isValid())
            tag.setItem(name, track);
        else
            tag.removeItem(name);
    }
    replace(TagLib::String(kMp4EncoderItem, TagLib::String::Latin1), EncoderText());
}

} // namespace

int WriteM4aTags(TaskRun& run) {
    const QByteArray path = TagFilePath(run);
    if (path.isEmpty()) {
        PostTagWriteFailure(run);
        return 0;
    }
    // Audio properties are not read: only the tags are touched.
    TagLib::MP4::File file(path.constData(), false, TagLib::AudioProperties::Average);
    // Without its index the file is no MP4 file to tag. The index is written last, so a stopped batch
    // (a failed write, reported already) may have left none; a finished encoder always writes one.
    if (!file.isValid() || !file.tag()) {
        if (run.isRunning())
            PostTagWriteFailure(run);
        return 0;
    }
    SetTextItems(*file.tag(), run.task);
    AddCarriedToMp4(*file.tag(), ReadCarriedTags(run.task));
    if (const auto loudness = TrackLoudnessOf(run))
        AddGainToMp4(*file.tag(), GainScope::Track, *loudness);
    if (!file.save()) {
        PostTagWriteFailure(run);
        return 0;
    }
    return 1;
}
