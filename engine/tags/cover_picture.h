// The front cover that goes from a source's tags to its output's: one picture, its bytes and the MIME
// type they really have, read from and made into the picture kind of each tag format. Internal to the
// engine; it exposes TagLib types.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <taglib/tlist.h>

namespace TagLib {
class ByteVector;
class File;
namespace APE {
class Tag;
}
namespace ASF {
class Picture;
class Tag;
} // namespace ASF
namespace FLAC {
class Picture;
}
namespace ID3v2 {
class AttachedPictureFrame;
class Tag;
} // namespace ID3v2
namespace MP4 {
class CoverArt;
class Tag;
} // namespace MP4
} // namespace TagLib

struct CoverPicture {
    QByteArray data;
    QString mimeType; // never empty or generic when the bytes are a kind of image we know
    QString description;
    // What a FLAC picture block says of the image; 0 where the source did not tell.
    int width = 0;
    int height = 0;
    int colorDepth = 0;
    int colorCount = 0;
};

// The MIME type of an image from its first bytes (JPEG, PNG, GIF, BMP, WebP, TIFF); empty when the
// bytes are none of these.
QString SniffImageMimeType(const QByteArray& data);
// The source's type when it names a particular image type, else the one the bytes show. A picture
// block may say nothing, "application/octet-stream" or "image/" and still hold a perfectly good PNG.
QString ResolvedMimeType(const QString& sourceType, const QByteArray& data);

// The picture a source's tag holds for its front cover: the first one typed as the front cover, else
// the first picture; none when the tag holds no picture with bytes.
std::optional<CoverPicture> CoverFromId3v2(const TagLib::ID3v2::Tag& tag);
std::optional<CoverPicture> CoverFromFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures);
std::optional<CoverPicture> CoverFromAsf(const TagLib::ASF::Tag& tag);
std::optional<CoverPicture> CoverFromMp4(const TagLib::MP4::Tag& tag);
std::optional<CoverPicture> CoverFromApe(const TagLib::APE::Tag& tag);
// The front cover of a file whose tag is a Vorbis comment (Ogg Vorbis, Opus): its
// METADATA_BLOCK_PICTURE fields.
std::optional<CoverPicture> ReadXiphCover(TagLib::File& file);

// Whether a FLAC file can hold the cover: a metadata block's length has 24 bits, and TagLib writes a
// longer picture block with its length cut short, which leaves a file no decoder reads.
bool FitsFlacMetadataBlock(const CoverPicture& cover);

// The cover in each kind's own form, typed as the front cover. The caller hands the new objects to the
// tag or file, which owns them from there.
TagLib::FLAC::Picture* NewFlacPicture(const CoverPicture& cover);
TagLib::ID3v2::AttachedPictureFrame* NewId3v2Picture(const CoverPicture& cover);
TagLib::ASF::Picture AsfPicture(const CoverPicture& cover);
TagLib::MP4::CoverArt Mp4CoverArt(const CoverPicture& cover);
// The value of the APE item "Cover Art (Front)": the description, a NUL, then the bytes.
TagLib::ByteVector ApeCoverItemValue(const CoverPicture& cover);
inline constexpr const char* kApeFrontCoverKey = "Cover Art (Front)";
