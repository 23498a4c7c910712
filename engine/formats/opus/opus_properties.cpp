// The Ogg Opus properties reader: the stream through opusfile, and the OpusTags through TagLib.
#include "engine/ansi_path.h"
#include "engine/formats/opus/opus_format.h"
#include "engine/tags/xiph_comment_reader.h"

#include <opus/opusfile.h>
#include <taglib/opusfile.h>

namespace {

// Opus decodes at 48 kHz whatever rate the encoder was given.
constexpr uint32_t kDecodedRate = 48000;

// False when opusfile does not take the file for an Ogg Opus stream.
bool ReadStream(MediaProperties& read, const QString& path) {
    int error = 0;
    OggOpusFile* opusFile = op_open_file(ToAnsi(path).constData(), &error);
    if (!opusFile)
        return false;
    const OpusHead* head = op_head(opusFile, -1);
    const int channels = op_channel_count(opusFile, -1);
    // A negative total is opusfile's error code, never a length; the total is past the pre-skip and
    // the end trim, as the decoder delivers it.
    if (head && read.takeStream(channels, kDecodedRate, std::max<int64_t>(op_pcm_total(opusFile, -1), 0))) {
        read.lossy = true;
        // An encoder that did not know its input's rate writes 0.
        read.headerSampleRate = head->input_sample_rate != 0 ? head->input_sample_rate : kDecodedRate;
        const opus_int32 bitrate = op_bitrate(opusFile, -1);
        if (bitrate > 0)
            read.bitrate = static_cast<int32_t>(bitrate / 1000);
    }
    op_free(opusFile);
    return true;
}

void ReadTags(MediaProperties& read, const QString& path) {
    TagLib::Ogg::Opus::File file(ToAnsi(path).constData(), false);
    ReadXiphComment(read, file.isValid() ? file.tag() : nullptr);
}

} // namespace

void ReadOpusProperties(MediaProperties& read, const QString& path, FormatReadingContext*) {
    if (!ReadStream(read, path)) {
        read.markUnreadable();
        return;
    }
    ReadTags(read, path);
}
