// Reading a Vorbis comment into a properties record, for every format that holds one (Ogg Vorbis, Opus,
// FLAC): each opens the comment through its own TagLib file type, and all read it alike.
#pragma once

#include "engine/media_properties.h"

#include <taglib/xiphcomment.h>

// Fills the texts still empty from the comment's fields (the values of a field joined with a space) and
// records that the file has a Vorbis comment. A missing or empty comment adds nothing, not even the kind.
void ReadXiphComment(MediaProperties& read, const TagLib::Ogg::XiphComment* comment);
