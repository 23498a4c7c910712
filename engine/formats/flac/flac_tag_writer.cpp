// Tags of FLAC outputs: the Vorbis comment.
#include "engine/formats/flac/flac_format.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/tags/carried_tags.h"
#include "engine/tags/tag_text.h"
#include "engine/tags/xiph_comment_tags.h"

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

    const CarriedTags carried = ReadCarriedTags(task);
    FillXiphComment(*file.xiphComment(true), task, carried, false, AlbumArtistFields::Joined);
    if (const auto loudness = TrackLoudnessOf(run))
        AddGainToXiph(*file.xiphComment(), GainScope::Track, *loudness, false);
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
