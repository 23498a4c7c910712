// The Vorbis comment as every format that holds one fills it (Ogg Vorbis, Opus, FLAC), and the writer
// of the Ogg files whose tag it is.
#pragma once

#include "engine/loudness/replay_gain_tags.h"
#include "engine/pipeline/task_run.h"
#include "engine/tags/carried_tags.h"
#include "engine/tags/tag_text.h"

#include <taglib/audioproperties.h>
#include <taglib/xiphcomment.h>

// The names the album artist is written under. Players and taggers read ALBUMARTIST; Ogg Vorbis outputs
// keep "ALBUM ARTIST" as well, the name they have always had, so that nothing reading them loses it.
enum class AlbumArtistFields { Joined, SpacedAndJoined };

// The task's eight texts and the encoder text, each replacing the fields of its name (TagLib stores
// names in upper case and drops a field whose value is empty), the track as its number alone, then
// what the source carries; the cover goes into the comment only `withCover`.
void FillXiphComment(TagLib::Ogg::XiphComment& comment, const CConversionTask& task,
                     const CarriedTags& carried, bool withCover, AlbumArtistFields albumArtistFields);

// The tag writer of an Ogg file type whose tag is a Vorbis comment (TagLib's Vorbis or Opus file). An
// Opus file's loudness goes in as R128 gains.
template <typename OggFile> int WriteXiphCommentTags(TaskRun& run, bool opus) {
    const QByteArray path = TagFilePath(run);
    if (path.isEmpty()) {
        PostTagWriteFailure(run);
        return 0;
    }
    // Audio properties are not read: only the tags are touched.
    OggFile file(path.constData(), false, TagLib::AudioProperties::Average);
    // Without its headers (an encoder that wrote nothing) the file has no comment to fill.
    if (!file.isValid() || !file.tag()) {
        PostTagWriteFailure(run);
        return 0;
    }
    FillXiphComment(*file.tag(), run.task, ReadCarriedTags(run.task), true,
                    opus ? AlbumArtistFields::Joined : AlbumArtistFields::SpacedAndJoined);
    if (const auto loudness = TrackLoudnessOf(run))
        AddGainToXiph(*file.tag(), GainScope::Track, *loudness, opus);
    if (!file.save()) {
        PostTagWriteFailure(run);
        return 0;
    }
    return 1;
}
