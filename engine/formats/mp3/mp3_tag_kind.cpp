// MP3's tag kinds as the rest of the program meets them: the album gain added to an output's ID3v2 and
// APE tags, and the cover read from a source's.
#include "engine/formats/mp3/mp3_format.h"
#include "engine/loudness/replay_gain_tags.h"

#include <taglib/apetag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

bool WriteMp3AlbumGain(const QByteArray& path, const LoudnessFigures& album) {
    TagLib::MPEG::File file(path.constData(), false);
    if (!file.isValid())
        return false;
    // Into the kinds the track's writer wrote, and no other.
    int kinds = 0;
    // The version the track's writer chose; TagLib reads a 2.3 tag into 2.4 frames and saves them back.
    TagLib::ID3v2::Version version = TagLib::ID3v2::v4;
    if (file.hasID3v1Tag())
        kinds |= TagLib::MPEG::File::ID3v1;
    if (file.hasID3v2Tag()) {
        if (file.ID3v2Tag()->header()->majorVersion() == 3)
            version = TagLib::ID3v2::v3;
        AddGainToId3v2(*file.ID3v2Tag(), GainScope::Album, album);
        kinds |= TagLib::MPEG::File::ID3v2;
    }
    if (file.hasAPETag()) {
        AddGainToApe(*file.APETag(), GainScope::Album, album);
        kinds |= TagLib::MPEG::File::APE;
    }
    return kinds == 0 || file.save(kinds, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
}

std::optional<CoverPicture> ReadMp3Cover(TagLib::File& file) {
    auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file);
    if (!mpeg)
        return std::nullopt;
    // In the order the list's reader takes the tags in.
    std::optional<CoverPicture> cover;
    if (mpeg->hasID3v2Tag())
        cover = CoverFromId3v2(*mpeg->ID3v2Tag());
    if (!cover && mpeg->hasAPETag())
        cover = CoverFromApe(*mpeg->APETag());
    return cover;
}
