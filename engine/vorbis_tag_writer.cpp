// Tags of Ogg Vorbis outputs: the Vorbis comment.
#include "engine/tag_text.h"
#include "engine/tag_writers.h"

#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

int WriteVorbisTags(TaskRun& run) {
    const CConversionTask& task = run.task;

    // Audio properties are not read: only the tags are touched.
    TagLib::Ogg::Vorbis::File file(TagFilePath(run).constData(), false, TagLib::AudioProperties::Average);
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
    replace("ARTIST", task.artist);
    replace("ALBUM ARTIST", task.albumArtist);
    replace("ALBUM", task.album);
    replace("TRACKNUMBER", task.track);
    replace("TITLE", task.title);
    replace("GENRE", task.genre);
    replace("DATE", task.year);
    replace("COMMENT", task.comment);
    replace("Encoded By", EncoderText());

    if (!file.save()) {
        PostTagWriteFailure(run);
        return 0;
    }
    return 1;
}
