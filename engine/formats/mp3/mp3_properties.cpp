// The MP3 properties reader: the stream through mpg123's information handle, and the ID3v2, APE and ID3v1
// tags through TagLib.
#include "engine/ansi_path.h"
#include "engine/formats/mp3/mp3_format.h"
#include "engine/formats/mp3/mp3_resources.h"
#include "engine/formats/mp3/mpg123_errors.h"
#include "engine/tags/tag_fields.h"
#include "engine/windows1252.h"

#include <mpg123.h>
#include <taglib/apefooter.h>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace {

QString Id3v2Frame(const TagLib::ID3v2::Tag& tag, const char* id) {
    const TagLib::ID3v2::FrameListMap& frames = tag.frameListMap();
    const auto found = frames.find(TagLib::ByteVector(id));
    if (found == frames.end() || found->second.isEmpty())
        return {};
    return TagTextToWide(found->second.front()->toString());
}

QString ApeItem(const TagLib::APE::Tag& tag, const char* key) {
    const TagLib::APE::ItemListMap& items = tag.itemListMap();
    const auto found = items.find(TagLib::String(key));
    if (found == items.end() || found->second.isEmpty())
        return {};
    return TagTextToWide(found->second.toString());
}

// ID3v1 texts are Windows-1252 bytes whatever TagLib made of them; TagLib reads them as Latin-1, one
// character per byte, so the characters are the bytes.
QString Id3v1Text(const TagLib::String& text) {
    const TagLib::ByteVector bytes = text.data(TagLib::String::Latin1);
    return FromWindows1252(QByteArrayView(bytes.data(), bytes.size()));
}

QString NumberUnlessZero(unsigned int number) {
    return number != 0 ? QString::number(number) : QString();
}

void ReadId3v2Fields(const TagLib::ID3v2::Tag& tag, TagTexts& texts) {
    FillEmptyTexts(texts, [&tag](TagField field) -> QString {
        switch (field) {
        case TagArtist:
            return Id3v2Frame(tag, "TPE1");
        case TagAlbumArtist:
            return Id3v2Frame(tag, "TPE2");
        case TagAlbum:
            return Id3v2Frame(tag, "TALB");
        case TagTrack:
            return Id3v2Frame(tag, "TRCK");
        case TagTitle:
            return Id3v2Frame(tag, "TIT2");
        // TagLib's own rules pick and present these two (genre numbers become names, the comment is
        // the one without a description).
        case TagGenre:
            return TagTextToWide(tag.genre());
        case TagDate:
            return Id3v2Frame(tag, "TDRC");
        case TagComment:
            return TagTextToWide(tag.comment());
        default:
            return {};
        }
    });
}

void ReadApeFields(const TagLib::APE::Tag& tag, TagTexts& texts) {
    const auto item = [&tag](const char* key) { return ApeItem(tag, key); };
    FillEmptyTexts(texts, [&](TagField field) { return FirstOfKeys(TextTagKeysOf(field).ape, item); });
}

void ReadId3v1Fields(const TagLib::ID3v1::Tag& tag, TagTexts& texts) {
    FillEmptyTexts(texts, [&tag](TagField field) -> QString {
        switch (field) {
        case TagArtist:
            return Id3v1Text(tag.artist());
        case TagAlbum:
            return Id3v1Text(tag.album());
        case TagTrack:
            return NumberUnlessZero(tag.track());
        case TagTitle:
            return Id3v1Text(tag.title());
        case TagGenre:
            return Id3v1Text(tag.genre());
        case TagDate:
            return NumberUnlessZero(tag.year());
        case TagComment:
            return Id3v1Text(tag.comment());
        default: // an ID3v1 tag has no album artist
            return {};
        }
    });
}

// Whether mpg123 took the length from a header at the start of the stream. Xing (and VBRI) headers of
// variable or average bit rate streams say so in the frame information; LAME's Info header of a
// constant bit rate stream carries the encoder delay, which nothing else supplies.
bool LengthFromHeader(mpg123_handle* handle) {
    mpg123_frameinfo info{};
    if (mpg123_info(handle, &info) == MPG123_OK && info.vbr != MPG123_CBR)
        return true;
    long encoderDelay = -1;
    double unused = 0;
    return mpg123_getstate(handle, MPG123_ENC_DELAY, &encoderDelay, &unused) == MPG123_OK &&
           encoderDelay >= 0;
}

// The number of samples per channel, or a negative error code. A header's length is kept, as players
// show it. Without one, mpg123 extrapolates from the first frame and the file size: wrong for a variable
// bit rate, and thrown off by ID3v2 and APE tags even at a constant one, and the first frame cannot
// tell the two kinds apart. Such a stream is scanned to the end once (frame headers only, no decoding),
// which counts exactly the frames the decoder will give; a failed scan leaves the estimate.
off_t StreamLength(mpg123_handle* handle) {
    if (!LengthFromHeader(handle))
        mpg123_scan(handle);
    return mpg123_length(handle);
}

void ReadStream(MediaProperties& read, const QString& path, mpg123_handle* handle) {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    int result = mpg123_open(handle, ToAnsi(path).constData());
    // Opening only opens the file; the first look for a frame tells an MP3 stream from anything else.
    if (result == MPG123_OK)
        result = mpg123_getformat(handle, &rate, &channels, &encoding);
    if (result != MPG123_OK) {
        read.messages.push_back({Mpg123TroubleText(handle, result), true});
        read.markUnreadable();
        return;
    }
    const off_t length = StreamLength(handle);
    if (length < 0) {
        read.markUnreadable(QStringLiteral("File Error: The length of the MPEG stream cannot be found"));
        return;
    }
    read.lossy = read.takeStream(channels, rate, length);
}

void ReadTags(MediaProperties& read, const QString& path) {
    // Tags only: the stream was measured by mpg123.
    TagLib::MPEG::File file(ToAnsi(path).constData(), false);
    if (!file.isValid())
        return;
    // TagLib gives every MPEG file an ID3v2 and an ID3v1 tag object; has…Tag says whether the file
    // holds one. A tag without content is not counted, except APE, whose footer alone counts.
    TagLib::ID3v2::Tag* id3v2 = file.hasID3v2Tag() ? file.ID3v2Tag(false) : nullptr;
    TagLib::APE::Tag* ape = file.hasAPETag() ? file.APETag(false) : nullptr;
    TagLib::ID3v1::Tag* id3v1 = file.hasID3v1Tag() ? file.ID3v1Tag(false) : nullptr;
    if (id3v2 && id3v2->isEmpty())
        id3v2 = nullptr;
    if (id3v1 && id3v1->isEmpty())
        id3v1 = nullptr;

    if (id3v2) {
        read.id3v2Version = int(id3v2->header()->majorVersion());
        read.tagTypes |= TagKind::Id3v2;
    }
    if (ape) {
        read.apeVersion = int(ape->footer()->version() / 1000);
        read.tagTypes |= TagKind::Ape;
    }
    if (id3v1)
        read.tagTypes |= TagKind::Id3v1;

    // Each reader fills only what is still empty: ID3v2 wins over APE, both over ID3v1.
    if (id3v2)
        ReadId3v2Fields(*id3v2, read.tags);
    if (ape)
        ReadApeFields(*ape, read.tags);
    if (id3v1)
        ReadId3v1Fields(*id3v1, read.tags);
}

} // namespace

void ReadMp3Properties(MediaProperties& read, const QString& path, FormatReadingContext* context) {
    const auto* mp3 = dynamic_cast<const Mp3ReadingContext*>(context);
    mpg123_handle* handle = mp3 ? mp3->handle() : nullptr;
    if (handle) {
        ReadStream(read, path, handle);
        // Also after a failed open: the handle must not keep this file for the next one.
        mpg123_close(handle);
    } else {
        // mpg123 did not start; saying "no error" here would hide why the file cannot be read.
        read.messages.push_back({Mpg123TroubleText(nullptr, MPG123_BAD_HANDLE), true});
        read.markUnreadable();
    }
    // The tags are shown even when mpg123 could not read the stream.
    ReadTags(read, path);
}
