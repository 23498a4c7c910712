// Tags of Ogg Vorbis outputs: the Vorbis comment.
#include "engine/formats/ogg/ogg_format.h"
#include "engine/tags/xiph_comment_tags.h"

#include <taglib/vorbisfile.h>

int WriteVorbisTags(TaskRun& run) {
    return WriteXiphCommentTags<TagLib::Ogg::Vorbis::File>(run, false);
}
