// Tags of Ogg Vorbis outputs: the Vorbis comment.
#include "engine/carried_tags.h"
#include "engine/formats/ogg/ogg_format.h"
#include "engine/tag_fields.h"
#include "engine/tag_text.h"

#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

int WriteVorbisTags(TaskRun& run) {
    const CConversionTask& task = run.task;

    const QByteArray path = TagFilePath(run);
    if (path.isEmpty()) {
        PostTagWriteFailure(run);
        return 0;
    }
    // Audio properties are not read: only the tags are touched.
    TagLib::Ogg::Vorbis::File file(path.constData(), false, TagLib::AudioProperties::Average);
    // Without its Vorbis headers (an encoder that wrote nothing) the file has no comment to fill.
    if (!file.isValid() || !file.tag()) {
        PostTagWriteFailure(run);
        return 0;
    }

    // Each field replaces the fields of its name; TagLib stores names in upper case and drops a field
    // whose value is empty.
    TagLib::Ogg::XiphComment& comment = *file.tag();
    const auto replace = [&comment](const char* name, const QString& text) {
        comment.addField(name, ToTagString(text), true);
    };
    for (int field = 0; field < kTagFieldCount; ++field)
        replace(TextTagKeysOf(TagField(field)).vorbis[0], TaskTagText(task, TagField(field)));
    replace(kEncodedByKey, EncoderText());
    const CarriedTags carried = ReadCarriedTags(task);
    AddCarriedToXiph(comment, carried, task, true);

    if (!file.save()) {
        PostTagWriteFailure(run);
        return 0;
    }
    return 1;
}
