/*
 * Reads tags, covers and some lengths by two routes: TagLib for the extensions in
 * kTagLibExtensions, FFmpeg's metadata for the rest. ReadTagLibTags gives false when it finds no
 * tag it can name, and ReadFfmpegTags can then fill the same MediaProperties from an opened input.
 * ReadOtherSourceTags declines the TagLib extensions outright and opens an input of its own.
 * Functions that take an OtherInput need it successfully opened, since they reach into its context
 * and chosen stream.
 */
#include "engine/formats/other/other_tags.h"

#include "engine/ansi_path.h"
#include "engine/formats/ffmpeg/ffmpeg_library.h"
#include "engine/formats/other/other_format.h"
#include "engine/tags/cover_picture.h"
#include "engine/tags/source_tags.h"
#include "engine/tags/tag_fields.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <array>
#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apefooter.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavpackfile.h>

namespace {

// The extensions whose files TagLib reads as the kind they are.
constexpr std::array<const char*, 11> kTagLibExtensions = {"ape", "wv",  "aif", "aiff", "aifc", "tta",
                                                           "mpc", "wma", "mp4", "m4v",  "asf"};

// The extension alone decides, in lower case, so "Song.APE" matches; the content is not looked at.
bool TagLibReads(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const char* known : kTagLibExtensions) {
        if (extension == QLatin1String(known))
            return true;
    }
    return false;
}

// TagLib's names of the eight fields in its property map, which every tag kind answers to.
constexpr std::array<const char*, kTagFieldCount> kPropertyNames = {
    "ARTIST", "ALBUMARTIST", "ALBUM", "TRACKNUMBER", "TITLE", "GENRE", "DATE", "COMMENT"};

// The kind of tag `file` holds, as the Tag cell names it; false for none.
bool TakeKind(MediaProperties& read, TagLib::File& file) {
    const auto ape = [&read](const TagLib::APE::Tag* tag) {
        if (!tag)
            return false;
        read.tagTypes |= TagKind::Ape;
        // The footer keeps the version in thousands: 2000 becomes 2, and 1000 becomes 1.
        read.apeVersion = int(tag->footer()->version() / 1000);
        return true;
    };
    const auto id3v2 = [&read](const TagLib::ID3v2::Tag* tag) {
        // A tag without frames counts as none, which makes ReadTagLibTags give false as well.
        if (!tag || tag->isEmpty())
            return false;
        read.tagTypes |= TagKind::Id3v2;
        read.id3v2Version = int(tag->header()->majorVersion());
        return true;
    };
    // hasAPETag() tells what the file itself holds. TagLib may keep an empty tag object for a file
    // without one, so the pointer alone would report a tag that is not there.
    if (auto* f = dynamic_cast<TagLib::APE::File*>(&file))
        return ape(f->hasAPETag() ? f->APETag(false) : nullptr);
    if (auto* f = dynamic_cast<TagLib::WavPack::File*>(&file))
        return ape(f->hasAPETag() ? f->APETag(false) : nullptr);
    if (auto* f = dynamic_cast<TagLib::MPC::File*>(&file))
        return ape(f->hasAPETag() ? f->APETag(false) : nullptr);
    if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(&file))
        return id3v2(f->hasID3v2Tag() ? f->tag() : nullptr);
    if (auto* f = dynamic_cast<TagLib::TrueAudio::File*>(&file))
        return id3v2(f->hasID3v2Tag() ? f->ID3v2Tag(false) : nullptr);
    // ASF and MP4 files are recognised by their type alone, with no test for content, so a valid
    // one does not fall through to FFmpeg's metadata.
    if (dynamic_cast<TagLib::ASF::File*>(&file)) {
        read.tagTypes |= TagKind::Asf;
        return true;
    }
    if (dynamic_cast<TagLib::MP4::File*>(&file)) {
        read.tagTypes |= TagKind::Mp4;
        return true;
    }
    return false;
}

// The keys are tried in order and the first with a non-empty value wins. With flags 0 FFmpeg
// compares whole keys without regard to case, and a null dictionary simply yields no entry.
QString MetadataText(const AVDictionary* metadata, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const AVDictionaryEntry* entry = Ffmpeg().av_dict_get(metadata, key, nullptr, 0);
        if (entry && entry->value && *entry->value)
            return QString::fromUtf8(entry->value).trimmed();
    }
    return {};
}

// FFmpeg's keys of the eight fields, then the names Matroska's and other containers' tags keep.
const std::array<std::initializer_list<const char*>, kTagFieldCount>& MetadataKeys() {
    // Indexed by TagField, so the rows have to keep the order of kPropertyNames: artist, album
    // artist, album, track, title, genre, date, comment.
    static const std::array<std::initializer_list<const char*>, kTagFieldCount> keys = {{
        {"artist", "ARTIST", "author"},
        {"album_artist", "ALBUMARTIST", "album artist"},
        {"album"},
        {"track", "PART_NUMBER", "TRACKNUMBER"},
        {"title"},
        {"genre"},
        {"date", "DATE_RELEASED", "year", "DATE_RECORDED"},
        {"comment", "description"},
    }};
    return keys;
}

// The container comes before the chosen stream, and the order matters: ReadOtherSourceTags keeps a
// field once it is set, so the container's value wins and the stream's fills the gaps.
template <typename Each> void ForEachMetadata(const OtherInput& input, Each&& each) {
    each(input.format()->metadata);
    each(input.stream().metadata);
}

// The major version of a DSF file's ID3v2 tag, which its header points at; 0 without one.
int DsfId3v2Version(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(28);
    if (header.size() < 28 || !header.startsWith("DSD "))
        return 0;
    // The last eight bytes of the 28-byte DSD chunk hold the tag's offset, 0 for no tag. It comes
    // from the file, so it is held against the file's size before the seek.
    const quint64 at = qFromLittleEndian<quint64>(header.constData() + 20);
    if (at == 0 || at > quint64(file.size()) || !file.seek(qint64(at)))
        return 0;
    const QByteArray tag = file.read(4);
    // The byte after "ID3" is the major version: 3 for ID3v2.3, 4 for ID3v2.4.
    return tag.size() == 4 && tag.startsWith("ID3") ? int(uchar(tag[3])) : 0;
}

// The first attached picture is returned at once. A matching attachment is only remembered and
// given after the loop, so a picture wins even when its stream comes later.
std::optional<CoverPicture> AttachedCover(const OtherInput& input) {
    const AVFormatContext* format = input.format();
    std::optional<CoverPicture> attachment;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->attached_pic.size > 0) {
            CoverPicture cover;
            // QByteArray copies the bytes, which is needed because FFmpeg's buffer goes when the
            // input is closed.
            cover.data = QByteArray(reinterpret_cast<const char*>(stream->attached_pic.data),
                                    stream->attached_pic.size);
            cover.mimeType = ResolvedMimeType(QString(), cover.data);
            return cover;
        }
        // Matroska keeps its cover as an attached file, named "cover" by convention.
        const AVCodecParameters* codec = stream->codecpar;
        // An attachment's bytes lie in its extradata. The name is matched by its start, so
        // "Cover_small.png" counts too, and the first match is kept.
        if (!attachment && codec->codec_type == AVMEDIA_TYPE_ATTACHMENT && codec->extradata_size > 0 &&
            MetadataText(stream->metadata, {"filename"})
                .startsWith(QLatin1String("cover"), Qt::CaseInsensitive)) {
            CoverPicture cover;
            cover.data = QByteArray(reinterpret_cast<const char*>(codec->extradata), codec->extradata_size);
            cover.mimeType = ResolvedMimeType(MetadataText(stream->metadata, {"mimetype"}), cover.data);
            attachment = cover;
        }
    }
    return attachment;
}

} // namespace

// On false `read` is untouched, as TakeKind writes to it only when it returns true, so the caller
// can go on to ReadFfmpegTags with a clean slate.
bool ReadTagLibTags(MediaProperties& read, const QString& path) {
    if (!TagLibReads(path))
        return false;
    // Opened for reading only: the source is never written.
    TagLib::FileStream stream(ToAnsi(path).constData(), true);
    if (!stream.isOpen())
        return false;
    // FileRef does not own the stream, so `stream` is declared first and destroyed last. The false
    // skips the audio properties, which are not used here.
    TagLib::FileRef ref(&stream, false);
    TagLib::File* file = ref.file();
    if (!file || !file->isValid() || !TakeKind(read, *file))
        return false;
    const TagLib::PropertyMap properties = file->properties();
    FillEmptyTexts(read.tags, [&properties](TagField field) {
        const auto found = properties.find(kPropertyNames[size_t(field)]);
        // Of a property with several values only the first is taken: artists "A" and "B" give "A".
        return found == properties.end() || found->second.isEmpty()
                   ? QString()
                   : TagTextToWide(found->second.front()).trimmed();
    });
    return true;
}

int64_t TagLibFrames(const QString& path, int rate) {
    if (!TagLibReads(path))
        return 0;
    TagLib::FileStream stream(ToAnsi(path).constData(), true);
    if (!stream.isOpen())
        return 0;
    TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Accurate);
    // Musepack is singled out because TagLib gives its length in samples, while the general
    // properties below know only milliseconds.
    if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(ref.file()); mpc && mpc->audioProperties()) {
        const TagLib::MPC::Properties* properties = mpc->audioProperties();
        // The count is in samples of the file's own rate, so it serves only when the caller's rate
        // is the same; otherwise the milliseconds are converted.
        if (properties->sampleFrames() > 0 && properties->sampleRate() == rate)
            return int64_t(properties->sampleFrames());
    }
    const TagLib::AudioProperties* properties = ref.file() ? ref.file()->audioProperties() : nullptr;
    // Widened to 64 bits before multiplying, so that long files do not overflow: 1500 ms at 44100
    // give 66150 frames. The result is coarse, a millisecond being about 44 samples at that rate.
    return properties ? int64_t(properties->lengthInMilliseconds()) * rate / 1000 : 0;
}

// Goes by the codec, not the extension, and gives 0 for anything but Musepack; ReadOtherProperties
// then takes input.frames() instead.
int64_t HeaderStatedFrames(const QString& path, const OtherInput& input) {
    const AVCodecID codec = input.parameters().codec_id;
    if (codec != AV_CODEC_ID_MUSEPACK7 && codec != AV_CODEC_ID_MUSEPACK8)
        return 0;
    return TagLibFrames(path, input.decodedRate());
}

void ReadFfmpegTags(MediaProperties& read, const OtherInput& input) {
    bool any = false;
    ForEachMetadata(input, [&](const AVDictionary* metadata) {
        FillEmptyTexts(read.tags, [&](TagField field) {
            QString text = MetadataText(metadata, MetadataKeys()[size_t(field)]);
            any = any || !text.isEmpty();
            return text;
        });
    });
    // Without a single text no tag kind is set, so the file does not appear to carry a tag.
    if (!any)
        return;
    // FFmpeg names some demuxers by a list: "matroska,webm" becomes "matroska" and
    // "mov,mp4,m4a,3gp,3g2,mj2" becomes "mov".
    const QString demuxer = input.demuxerName().section(u',', 0, 0);
    if (demuxer == QLatin1String("matroska")) {
        read.otherTagKind = QStringLiteral("Matroska");
    } else if (demuxer == QLatin1String("dsf")) {
        // The url is the 8-bit path that open() gave to FFmpeg, hence the conversion back. The
        // version is read from the file because the metadata dictionaries give only the texts.
        read.id3v2Version = DsfId3v2Version(QString::fromLocal8Bit(input.format()->url));
        if (read.id3v2Version > 0)
            read.tagTypes |= TagKind::Id3v2;
    } else if (demuxer == QLatin1String("tak") || demuxer == QLatin1String("tta") ||
               demuxer == QLatin1String("ape") || demuxer == QLatin1String("wv")) {
        read.tagTypes |= TagKind::Ape;
        // Set as a constant; this route does not read the tag's footer.
        read.apeVersion = 2;
    } else if (demuxer == QLatin1String("mov")) {
        read.tagTypes |= TagKind::Mp4;
    } else if (demuxer == QLatin1String("asf")) {
        read.tagTypes |= TagKind::Asf;
    } else if (demuxer == QLatin1String("avi") || demuxer == QLatin1String("wav") ||
               demuxer == QLatin1String("w64")) {
        read.otherTagKind = QStringLiteral("RIFF INFO");
    } else {
        read.otherTagKind = QStringLiteral("Metadata");
    }
}

// Tells the file's type by the same casts as TakeKind. The false in APETag and ID3v2Tag keeps
// TagLib from creating a missing tag, so null has to be ruled out before each dereference.
std::optional<CoverPicture> ReadOtherCover(TagLib::File& file) {
    const auto ape = [](TagLib::APE::Tag* tag) { return tag ? CoverFromApe(*tag) : std::nullopt; };
    if (auto* f = dynamic_cast<TagLib::APE::File*>(&file))
        return ape(f->APETag(false));
    if (auto* f = dynamic_cast<TagLib::WavPack::File*>(&file))
        return ape(f->APETag(false));
    if (auto* f = dynamic_cast<TagLib::MPC::File*>(&file))
        return ape(f->APETag(false));
    if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(&file))
        return f->hasID3v2Tag() ? CoverFromId3v2(*f->tag()) : std::nullopt;
    if (auto* f = dynamic_cast<TagLib::TrueAudio::File*>(&file))
        return f->hasID3v2Tag() ? CoverFromId3v2(*f->ID3v2Tag(false)) : std::nullopt;
    if (auto* f = dynamic_cast<TagLib::ASF::File*>(&file))
        return f->tag() ? CoverFromAsf(*f->tag()) : std::nullopt;
    if (auto* f = dynamic_cast<TagLib::MP4::File*>(&file))
        return f->tag() ? CoverFromMp4(*f->tag()) : std::nullopt;
    return std::nullopt;
}

bool ReadOtherSourceTags(const QString& path, SourceTags& read, bool withCover) {
    if (TagLibReads(path))
        return false;
    OtherInput input;
    // LoadFfmpeg has to come first, as open() calls through the library's functions. Stream 0
    // means that the tags are those of the default audio stream.
    if (!LoadFfmpeg() || input.open(path, 0) != OtherInput::Opened)
        return true;
    ForEachMetadata(input, [&](const AVDictionary* metadata) {
        const auto values = [&](QStringList& list, std::initializer_list<const char*> keys) {
            const QString text = MetadataText(metadata, keys);
            // "A; B;;C" becomes A, B and C: empty parts are dropped here and the blanks trimmed
            // below. A list filled from the container is not replaced by the stream's.
            if (list.isEmpty() && !text.isEmpty())
                list = text.split(u';', Qt::SkipEmptyParts);
            for (QString& value : list)
                value = value.trimmed();
        };
        values(read.artists, MetadataKeys()[TagArtist]);
        values(read.albumArtists, MetadataKeys()[TagAlbumArtist]);
        values(read.genres, {"genre"});
        values(read.composers, {"composer", "COMPOSER"});
        const QString disc = MetadataText(metadata, {"disc", "DISCNUMBER"});
        // Number and total are taken together from one text: "1/2" gives 1 and 2, while "1" leaves
        // the total empty.
        if (read.discNumber.isEmpty() && !disc.isEmpty()) {
            read.discNumber = disc.section(u'/', 0, 0).trimmed();
            read.discTotal = disc.section(u'/', 1, 1).trimmed();
        }
        const QString track = MetadataText(metadata, MetadataKeys()[TagTrack]);
        // "3/12" gives 12. The separate total keys are asked only when the track text names no
        // total.
        if (read.trackTotal.isEmpty())
            read.trackTotal = track.section(u'/', 1, 1).trimmed();
        if (read.trackTotal.isEmpty())
            read.trackTotal = MetadataText(metadata, {"TRACKTOTAL", "TOTALTRACKS"});
    });
    if (withCover)
        read.cover = AttachedCover(input);
    return true;
}
