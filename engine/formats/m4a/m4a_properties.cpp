// The M4A properties reader: the first audio stream through FFmpeg, and the item list through TagLib.
#include "engine/ansi_path.h"
#include "engine/formats/ffmpeg/ffmpeg_library.h"
#include "engine/formats/m4a/m4a_format.h"
#include "engine/formats/m4a/m4a_input.h"
#include "engine/formats/m4a/mp4_items.h"
#include "engine/pipeline/open_failure.h"
#include "engine/tags/tag_fields.h"

#include <QFileInfo>
#include <cerrno>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

namespace {

QString ItemText(const TagLib::MP4::Tag& tag, TagField field) {
    const TagLib::String name = Mp4ItemName(field);
    if (!tag.contains(name))
        return {};
    const TagLib::MP4::Item item = tag.item(name);
    if (field == TagTrack)
        return TrackText(item);
    return TagTextToWide(item.toStringList().toString(" "));
}

void ReadTags(MediaProperties& read, const QString& path) {
    TagLib::MP4::File file(ToAnsi(path).constData(), false);
    const TagLib::MP4::Tag* tag = file.isValid() ? file.tag() : nullptr;
    if (!tag || tag->isEmpty())
        return;
    FillEmptyTexts(read.tags, [tag](TagField field) { return ItemText(*tag, field); });
    read.tagTypes |= TagKind::Mp4;
}

} // namespace

void ReadM4aProperties(MediaProperties& read, const QString& path, FormatReadingContext*) {
    QString missing;
    if (!LoadFfmpeg(&missing)) {
        read.messages.push_back({FfmpegMissingText(missing), true});
        read.markUnreadable();
        return;
    }
    M4aInput input;
    const int opened = input.open(path);
    if (opened < 0) {
        if (opened == AVERROR(ENOENT) || opened == AVERROR(EACCES))
            read.messages.push_back({CouldNotOpenFileText(path), false});
        read.markUnreadable();
        return;
    }
    const AVCodecParameters& codec = input.parameters();
    if (!read.takeStream(codec.ch_layout.nb_channels, codec.sample_rate, input.presentedFrames()))
        return;
    // Lossy streams hold no depth of their own; Apple Lossless keeps its source's.
    read.bitsPerSample = input.losslessBits();
    read.lossy = codec.codec_id != AV_CODEC_ID_ALAC && codec.codec_id != AV_CODEC_ID_FLAC;
    if (read.totalSamples > 0) {
        // The stream's own rate where the file tells it (AAC's configuration does); otherwise what the
        // file holds per second, as for FLAC.
        const double bits = codec.bit_rate > 0 ? double(codec.bit_rate) * read.duration
                                               : double(QFileInfo(path).size()) * 8.0;
        read.bitrate = static_cast<int32_t>(bits / read.duration / 1000.0 + 0.5);
    }
    ReadTags(read, path);
}
