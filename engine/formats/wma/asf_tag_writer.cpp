// Tags of WMA outputs: ASF attributes.
#include "engine/formats/wma/wma_format.h"
#include "engine/tag_text.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>

int WriteAsfTags(TaskRun& run) {
    const CConversionTask& task = run.task;

    const QByteArray path = TagFilePath(run);
    if (path.isEmpty()) {
        PostTagWriteFailure(run);
        return 0;
    }
    // Audio properties are not read: only the tags are touched.
    TagLib::ASF::File file(path.constData(), false, TagLib::AudioProperties::Average);
    // A file TagLib cannot parse as ASF has no tag to fill and cannot be saved as ASF either.
    if (!file.isValid() || !file.tag()) {
        PostTagWriteFailure(run);
        return 0;
    }

    TagLib::ASF::Tag& tag = *file.tag();
    // Artist and title live in the content description and are replaced; the attributes are appended,
    // so a value the encoder already stored stays beside ours.
    const auto append = [&tag](const char* name, const QString& text) {
        tag.addAttribute(name, TagLib::ASF::Attribute(ToTagString(text)));
    };
    tag.setArtist(ToTagString(task.artist));
    append("WM/AlbumArtist", task.albumArtist);
    append("WM/AlbumTitle", task.album);
    append("WM/TrackNumber", task.track);
    tag.setTitle(ToTagString(task.title));
    append("WM/Genre", task.genre);
    append("WM/Year", task.year);
    append("Description", task.comment);
    append("WM/EncodedBy", EncoderText());

    if (!file.save()) {
        PostTagWriteFailure(run);
        return 0;
    }
    return 1;
}
