// The five tag field readers: each fills the tag texts that are still empty from one kind of tag, so
// the tag read first wins. Internal to the media information reader; exposes TagLib types.
#pragma once

#include "filelist/media_row.h"

namespace TagLib {
namespace ID3v1 {
class Tag;
}
namespace ID3v2 {
class Tag;
}
namespace APE {
class Tag;
}
namespace Ogg {
class XiphComment;
}
namespace ASF {
class Tag;
}
} // namespace TagLib

void ReadId3v2Fields(const TagLib::ID3v2::Tag& tag, MediaEntry& entry, MediaRowWriter& row);
void ReadApeFields(const TagLib::APE::Tag& tag, MediaEntry& entry, MediaRowWriter& row);
void ReadId3v1Fields(const TagLib::ID3v1::Tag& tag, MediaEntry& entry, MediaRowWriter& row);
void ReadVorbisCommentFields(const TagLib::Ogg::XiphComment& tag, MediaEntry& entry, MediaRowWriter& row);
void ReadWmaAttributes(const TagLib::ASF::Tag& tag, MediaEntry& entry, MediaRowWriter& row);
