// Opus's comment as the rest of the program meets it: the album gain added to an output's as an R128
// gain; its cover is read as any Vorbis comment's.
#include "engine/formats/opus/opus_format.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/tags/tag_file_update.h"

#include <taglib/opusfile.h>
#include <taglib/xiphcomment.h>

bool WriteOpusAlbumGain(const QByteArray& path, const LoudnessFigures& album) {
    return AddToTagAndSave<TagLib::Ogg::Opus::File>(
        path, [&](TagLib::Ogg::XiphComment& tag) { AddGainToXiph(tag, GainScope::Album, album, true); });
}
