// Ogg Vorbis's comment as the rest of the program meets it: the album gain added to an output's; its
// cover is read as any Vorbis comment's (ReadXiphCover).
#include "engine/formats/ogg/ogg_format.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/tags/tag_file_update.h"

#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

bool WriteOggAlbumGain(const QByteArray& path, const LoudnessFigures& album) {
    return AddToTagAndSave<TagLib::Ogg::Vorbis::File>(
        path, [&](TagLib::Ogg::XiphComment& tag) { AddGainToXiph(tag, GainScope::Album, album, false); });
}
