// Tags of Ogg Opus outputs: the OpusTags packet, a Vorbis comment.
#include "engine/formats/opus/opus_format.h"
#include "engine/tags/xiph_comment_tags.h"

#include <taglib/opusfile.h>

int WriteOpusTags(TaskRun& run) {
    return WriteXiphCommentTags<TagLib::Ogg::Opus::File>(run, true);
}
