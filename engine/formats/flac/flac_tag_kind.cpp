// FLAC's tags as the rest of the program meets them: the album gain added to an output's Vorbis comment,
// and the cover read from a source's picture blocks.
#include "engine/formats/flac/flac_format.h"
#include "engine/loudness/replay_gain_tags.h"

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/xiphcomment.h>

bool WriteFlacAlbumGain(const QByteArray& path, const LoudnessFigures& album) {
    TagLib::FLAC::File file(path.constData(), false);
    if (!file.isValid())
        return false;
    AddGainToXiph(*file.xiphComment(true), GainScope::Album, album, false);
    return file.save();
}

std::optional<CoverPicture> ReadFlacCover(TagLib::File& file) {
    auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file);
    if (!flac)
        return std::nullopt;
    // Pictures are metadata blocks of their own in FLAC; some writers put them in the comment.
    std::optional<CoverPicture> cover = CoverFromFlacPictures(flac->pictureList());
    if (!cover && flac->hasXiphComment())
        cover = CoverFromFlacPictures(flac->xiphComment()->pictureList());
    if (!cover && flac->hasID3v2Tag())
        cover = CoverFromId3v2(*flac->ID3v2Tag());
    return cover;
}
