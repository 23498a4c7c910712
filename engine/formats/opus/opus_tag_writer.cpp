// Tags of Ogg Opus outputs: the OpusTags packet, a Vorbis comment.
#include "engine/formats/ogg/xiph_comment_tags.h"
#include "engine/formats/opus/opus_format.h"

#include <taglib/opusfile.h>

int WriteOpusTags(TaskRun& run) {
    return WriteXiphCommentTags<TagLib::Ogg::Opus::File>(run, true);
}
