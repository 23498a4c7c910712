// Tags of FLAC outputs: the Vorbis comment.
#include "engine/carried_tags.h"
#include "engine/formats/flac/flac_format.h"
#include "engine/tag_fields.h"
#include "engine/tag_text.h"

#include <taglib/flacfile.h>
#include <taglib/xiphcomment.h>

int WriteFlacTags(TaskRun& run) {
    const CConversionTask& task = run.task;

    const QByteArray path = TagFilePath(run);
    if (path.isEmpty()) {
        PostTagWriteFailure(run);
        return 0;
    }
    // Audio properties are not read: only the tags are touched.
    TagLib::FLAC::File file(path.constData(), false, TagLib::AudioProperties::Average);
    // Without its STREAMINFO (an encoder that wrote nothing) the file is no FLAC to tag.
    if (!file.isValid()) {
        PostTagWriteFailure(run);
        return 0;
    }

    // Each field replaces the fields of its name; TagLib stores names in upper case and drops a field
    // whose value is empty.
    TagLib::Ogg::XiphComment& comment = *file.xiphComment(true);
    const auto replace = [&comment](const char* name, const QString& text) {
        comment.addField(name, ToTagString(text), true);
    };
    for (int field = 0; field < kTagFieldCount; ++field)
        replace(TextTagKeysOf(TagField(field)).vorbis[0], TaskTagText(task, TagField(field)));
    replace(kEncodedByKey, EncoderText());
    const CarriedTags carried = ReadCarriedTags(task);
    AddCarriedToXiph(comment, carried, task, false);
    // FLAC keeps pictures in metadata blocks of their own, beside the comment; a cover too large for
    // one is dropped.
    if (carried.cover && FitsFlacMetadataBlock(*carried.cover)) {
        file.removePictures();
        file.addPicture(NewFlacPicture(*carried.cover)); // the file owns the picture from here
    }

    if (!file.save()) {
        PostTagWriteFailure(run);
        return 0;
    }
    return 1;
}
