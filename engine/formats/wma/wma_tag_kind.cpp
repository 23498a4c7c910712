// The ASF tag of WMA files as the rest of the program meets it: the album gain added to an output's
// attributes, and the cover read from a source's WM/Picture.
#include "engine/formats/wma/asf_file_size.h"
#include "engine/formats/wma/wma_format.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/tags/tag_file_update.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>

bool WriteWmaAlbumGain(const QByteArray& path, const LoudnessFigures& album) {
    const bool saved = AddToTagAndSave<TagLib::ASF::File>(
        path, [&](TagLib::ASF::Tag& tag) { AddGainToAsf(tag, GainScope::Album, album); });
    if (!saved)
        return false;
    DeclareAsfFileSize(path); // as after the track's tags
    return true;
}

std::optional<CoverPicture> ReadWmaCover(TagLib::File& file) {
    auto* asf = dynamic_cast<TagLib::ASF::File*>(&file);
    return asf && asf->tag() ? CoverFromAsf(*asf->tag()) : std::nullopt;
}
