/*
 * Turns the cover held by a tag of each format into a CoverPicture, and a CoverPicture back into
 * each format's own picture. The readers of picture lists give ChooseCover two small functions,
 * one for a picture's type and one for its content; the APE reader splits its single item by hand.
 * Every reader settles the MIME type through ResolvedMimeType, from what the tag declares and what
 * the bytes show. The builders write that type as it stands, except that MP4 turns it into a
 * format code and APE stores none.
 */
#include "engine/tags/cover_picture.h"

#include "engine/tags/tag_fields.h"
#include "engine/tags/tag_text.h"

#include <taglib/apetag.h>
#include <taglib/asfattribute.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4tag.h>
#include <taglib/tfile.h>
#include <taglib/xiphcomment.h>

namespace {

// The picture types of ID3v2, FLAC and ASF share their numbers; 3 is the front cover in all three.
constexpr int kFrontCoverType = 3;

// Copies the bytes, so the result outlives the TagLib object, often a temporary, that they came
// from.
QByteArray ToBytes(const TagLib::ByteVector& bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

TagLib::ByteVector ToByteVector(const QByteArray& bytes) {
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

CoverPicture MakeCover(const TagLib::ByteVector& data, const TagLib::String& mimeType,
                       const TagLib::String& description) {
    CoverPicture cover;
    cover.data = ToBytes(data);
    // Needs cover.data filled first, because a missing or generic type is worked out from those
    // bytes.
    cover.mimeType = ResolvedMimeType(TagTextToWide(mimeType), cover.data);
    cover.description = TagTextToWide(description);
    return cover;
}

// The front cover of a list of pictures in a tag's own form, else its first; `typeOf` and `coverOf`
// read one. A picture without bytes does not count.
template <typename List, typename TypeOf, typename CoverOf>
std::optional<CoverPicture> ChooseCover(const List& pictures, TypeOf typeOf, CoverOf coverOf) {
    std::optional<CoverPicture> first;
    for (const auto& picture : pictures) {
        std::optional<CoverPicture> cover = coverOf(picture);
        // The content is checked before the type, so an empty front cover does not end the search
        // and a later picture can still win.
        if (!cover || cover->data.isEmpty())
            continue;
        // With types 4, 3, 3, all with bytes, the second picture is returned and the third is
        // never read.
        if (typeOf(picture) == kFrontCoverType)
            return cover;
        if (!first)
            first = std::move(cover);
    }
    return first;
}

} // namespace

QString SniffImageMimeType(const QByteArray& data) {
    if (data.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("image/png");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    // Two letters alone would match plain text too easily, so the data must also be as long as the
    // 14-byte BMP file header.
    if (data.startsWith("BM") && data.size() >= 14)
        return QStringLiteral("image/bmp");
    // WAV files start with RIFF as well; the form name after the four size bytes, at offset 8,
    // tells them apart. On shorter data mid() returns less and the comparison fails.
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    // These signatures contain a NUL, so the length is given: read as a C string, the second would
    // shrink to "MM" and match far too much.
    if (data.startsWith(QByteArrayView("II*\0", 4)) || data.startsWith(QByteArrayView("MM\0*", 4)))
        return QStringLiteral("image/tiff");
    return {};
}

QString ResolvedMimeType(const QString& sourceType, const QByteArray& data) {
    const QString type = sourceType.trimmed().toLower();
    // "image/" is six characters, so a longer type names something after the slash. Such a type
    // wins without a look at the bytes.
    const bool particular =
        type.startsWith(u"image/") && type.size() > 6 && type != u"image/*" && type != u"image/unknown";
    if (particular)
        return type;
    const QString sniffed = SniffImageMimeType(data);
    // When the bytes are not recognised either, the source's type comes back trimmed and in lower
    // case, and may be empty or generic.
    return sniffed.isEmpty() ? type : sniffed;
}

std::optional<CoverPicture> CoverFromId3v2(const TagLib::ID3v2::Tag& tag) {
    return ChooseCover(
        tag.frameList("APIC"),
        [](const TagLib::ID3v2::Frame* frame) {
            const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
            // ChooseCover asks for the type only after the reader below has accepted the frame; -1
            // matches no picture type.
            return picture ? int(picture->type()) : -1;
        },
        [](const TagLib::ID3v2::Frame* frame) -> std::optional<CoverPicture> {
            const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
            // "-->" as the MIME type says the data is a link to the image, not the image.
            if (!picture || picture->mimeType() == "-->")
                return std::nullopt;
            return MakeCover(picture->picture(), picture->mimeType(), picture->description());
        });
}

std::optional<CoverPicture> CoverFromFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
    return ChooseCover(
        pictures, [](const TagLib::FLAC::Picture* picture) { return int(picture->type()); },
        [](const TagLib::FLAC::Picture* picture) -> std::optional<CoverPicture> {
            CoverPicture cover = MakeCover(picture->data(), picture->mimeType(), picture->description());
            // Taken from the block as declared, not measured from the image. The other readers
            // leave these four at 0.
            cover.width = picture->width();
            cover.height = picture->height();
            cover.colorDepth = picture->colorDepth();
            cover.colorCount = picture->numColors();
            return cover;
        });
}

std::optional<CoverPicture> CoverFromAsf(const TagLib::ASF::Tag& tag) {
    const TagLib::ASF::AttributeListMap& attributes = tag.attributeListMap();
    const auto found = attributes.find("WM/Picture");
    if (found == attributes.end())
        return std::nullopt;
    return ChooseCover(
        found->second,
        [](const TagLib::ASF::Attribute& attribute) { return int(attribute.toPicture().type()); },
        [](const TagLib::ASF::Attribute& attribute) -> std::optional<CoverPicture> {
            // An ASF attribute can also hold text or a number under the same name; only a byte
            // value can be a picture.
            if (attribute.type() != TagLib::ASF::Attribute::BytesType)
                return std::nullopt;
            const TagLib::ASF::Picture picture = attribute.toPicture();
            if (!picture.isValid())
                return std::nullopt;
            return MakeCover(picture.picture(), picture.mimeType(), picture.description());
        });
}

std::optional<CoverPicture> CoverFromMp4(const TagLib::MP4::Tag& tag) {
    if (!tag.contains("covr"))
        return std::nullopt;
    // MP4 pictures have no type; the first is the one players show.
    return ChooseCover(
        tag.item("covr").toCoverArtList(), [](const TagLib::MP4::CoverArt&) { return -1; },
        [](const TagLib::MP4::CoverArt& art) -> std::optional<CoverPicture> {
            CoverPicture cover;
            cover.data = ToBytes(art.data());
            QString type;
            switch (art.format()) {
            case TagLib::MP4::CoverArt::JPEG:
                type = QStringLiteral("image/jpeg");
                break;
            case TagLib::MP4::CoverArt::PNG:
                type = QStringLiteral("image/png");
                break;
            case TagLib::MP4::CoverArt::GIF:
                type = QStringLiteral("image/gif");
                break;
            case TagLib::MP4::CoverArt::BMP:
                type = QStringLiteral("image/bmp");
                break;
            // Other format codes leave the type empty, so ResolvedMimeType goes by the bytes: WebP
            // data gives "image/webp".
            default:
                break;
            }
            cover.mimeType = ResolvedMimeType(type, cover.data);
            return cover;
        });
}

std::optional<CoverPicture> CoverFromApe(const TagLib::APE::Tag& tag) {
    const TagLib::APE::ItemListMap& items = tag.itemListMap();
    // TagLib keeps APE items under upper-case keys, so the name is raised before the lookup.
    const auto found = items.find(TagLib::String(kApeFrontCoverKey).upper());
    if (found == items.end() || found->second.type() != TagLib::APE::Item::Binary)
        return std::nullopt;
    const TagLib::ByteVector value = found->second.binaryData();
    const int end = value.find('\0');
    // Without a NUL there is no telling where the description ends and the image starts.
    if (end < 0)
        return std::nullopt;
    const TagLib::ByteVector description = value.mid(0, static_cast<unsigned int>(end));
    CoverPicture cover;
    // For "a.jpg", a NUL and the image, end is 5: the description is bytes 0 to 4 and the image
    // starts at byte 6. A NUL in last place leaves no image.
    cover.data = ToBytes(value.mid(static_cast<unsigned int>(end) + 1));
    if (cover.data.isEmpty())
        return std::nullopt;
    // The item has no field for a MIME type, so only the bytes can tell it.
    cover.mimeType = ResolvedMimeType({}, cover.data);
    cover.description = QString::fromUtf8(description.data(), qsizetype(description.size()));
    return cover;
}

std::optional<CoverPicture> ReadXiphCover(TagLib::File& file) {
    // The cast gives null for a file with another kind of tag, which then counts as having no
    // cover.
    auto* comment = dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag());
    return comment ? CoverFromFlacPictures(comment->pictureList()) : std::nullopt;
}

bool FitsFlacMetadataBlock(const CoverPicture& cover) {
    // Type, the two lengths of the texts, width, height, depth, colours and the data's length: eight
    // 32-bit numbers.
    constexpr qint64 kFixedFields = 32;
    constexpr qint64 kLongestBlock = 0xFFFFFF;
    // The texts count in UTF-8 bytes, as the block stores them, not in characters. With
    // "image/jpeg" and no description, the image may take 16777215 - 32 - 10 = 16777173 bytes.
    const qint64 size =
        kFixedFields + cover.mimeType.toUtf8().size() + cover.description.toUtf8().size() + cover.data.size();
    return size <= kLongestBlock;
}

TagLib::FLAC::Picture* NewFlacPicture(const CoverPicture& cover) {
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType(ToTagString(cover.mimeType));
    picture->setDescription(ToTagString(cover.description));
    // Zeros are passed on as they are, which in a FLAC block means that the value is not known.
    picture->setWidth(cover.width);
    picture->setHeight(cover.height);
    picture->setColorDepth(cover.colorDepth);
    picture->setNumColors(cover.colorCount);
    picture->setData(ToByteVector(cover.data));
    return picture;
}

TagLib::ID3v2::AttachedPictureFrame* NewId3v2Picture(const CoverPicture& cover) {
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    // UTF-16 for the description, as for every text frame the MP3 writer makes.
    frame->setTextEncoding(TagLib::String::UTF16);
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setMimeType(ToTagString(cover.mimeType));
    frame->setDescription(ToTagString(cover.description));
    frame->setPicture(ToByteVector(cover.data));
    return frame;
}

// Like the ID3v2 frame, this kind has no place for width, height or colours, so they are dropped.
TagLib::ASF::Picture AsfPicture(const CoverPicture& cover) {
    TagLib::ASF::Picture picture;
    picture.setType(TagLib::ASF::Picture::FrontCover);
    picture.setMimeType(ToTagString(cover.mimeType));
    picture.setDescription(ToTagString(cover.description));
    picture.setPicture(ToByteVector(cover.data));
    return picture;
}

TagLib::MP4::CoverArt Mp4CoverArt(const CoverPicture& cover) {
    // Stays Unknown for types without a code here, such as WebP and TIFF. The comparisons are
    // exact and expect the lower case that ResolvedMimeType returns.
    TagLib::MP4::CoverArt::Format format = TagLib::MP4::CoverArt::Unknown;
    if (cover.mimeType == u"image/jpeg")
        format = TagLib::MP4::CoverArt::JPEG;
    else if (cover.mimeType == u"image/png")
        format = TagLib::MP4::CoverArt::PNG;
    else if (cover.mimeType == u"image/gif")
        format = TagLib::MP4::CoverArt::GIF;
    else if (cover.mimeType == u"image/bmp")
        format = TagLib::MP4::CoverArt::BMP;
    return TagLib::MP4::CoverArt(format, ToByteVector(cover.data));
}

TagLib::ByteVector ApeCoverItemValue(const CoverPicture& cover) {
    TagLib::ByteVector value = ToByteVector(cover.description.toUtf8());
    // CoverFromApe splits at the first NUL, so the image may contain NULs but the description must
    // not. An empty description still needs this one, as the value's first byte.
    value.append('\0');
    value.append(ToByteVector(cover.data));
    return value;
}
