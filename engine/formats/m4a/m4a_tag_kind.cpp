// The MP4 tag of AAC and ALAC outputs as the rest of the program meets it: the album gain added to an
// output's freeform items, and the cover read from a source's covr item.
#include "engine/formats/m4a/m4a_format.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/tags/tag_file_update.h"

#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

bool WriteM4aAlbumGain(const QByteArray& path, const LoudnessFigures& album) {
    return AddToTagAndSave<TagLib::MP4::File>(
        path, [&](TagLib::MP4::Tag& tag) { AddGainToMp4(tag, GainScope::Album, album); });
}

std::optional<CoverPicture> ReadM4aCover(TagLib::File& file) {
    auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file);
    return mp4 && mp4->tag() ? CoverFromMp4(*mp4->tag()) : std::nullopt;
}
