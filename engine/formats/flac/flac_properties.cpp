// The FLAC properties reader: STREAMINFO through libFLAC, and the Vorbis comment through TagLib.
#include "engine/ansi_path.h"
#include "engine/formats/flac/flac_format.h"
#include "engine/pipeline/open_failure.h"
#include "engine/tags/xiph_comment_reader.h"

#include <FLAC/metadata.h>
#include <QFileInfo>
#include <taglib/flacfile.h>

namespace {

void ReadTags(MediaProperties& read, const QString& path) {
    TagLib::FLAC::File file(ToAnsi(path).constData(), false);
    ReadXiphComment(read, file.isValid() && file.hasXiphComment() ? file.xiphComment() : nullptr);
}

} // namespace

void ReadFlacProperties(MediaProperties& read, const QString& path, FormatReadingContext*) {
    FLAC__StreamMetadata streamInfo;
    if (!FLAC__metadata_get_streaminfo(ToAnsi(path).constData(), &streamInfo)) {
        read.messages.push_back({CouldNotOpenFileText(path), false});
        read.markUnreadable();
        return;
    }
    const FLAC__StreamMetadata_StreamInfo& info = streamInfo.data.stream_info;
    // The total is 0 when the encoder did not know the length; the list then shows none.
    if (!read.takeStream(info.channels, info.sample_rate, int64_t(info.total_samples)))
        return;
    read.bitsPerSample = info.bits_per_sample;
    if (read.totalSamples > 0) {
        const double fileBits = double(QFileInfo(path).size()) * 8.0;
        read.bitrate = static_cast<int32_t>(fileBits / read.duration / 1000.0 + 0.5);
    }
    ReadTags(read, path);
}
