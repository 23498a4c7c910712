// Ogg Vorbis stream properties through vorbisfile, and the Vorbis comment through TagLib.
#include "engine/ansi_path.h"
#include "engine/audio_format.h"
#include "engine/vorbis_file_callbacks.h"
#include "filelist/media_read.h"
#include "filelist/tag_field_readers.h"

#include <cstdio>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
#include <vorbis/vorbisfile.h>

namespace {

// False when vorbisfile does not take the file for an Ogg Vorbis stream.
bool ReadStream(MediaRead& read, FILE* file) {
    // Zeroed so that ov_clear below has a defined structure to work on, whether or not the open
    // succeeds.
    OggVorbis_File vorbisFile{};
    bool opened = ov_open_callbacks(file, &vorbisFile, nullptr, 0, StdioVorbisCallbacks()) == 0;
    const vorbis_info* info = opened ? ov_info(&vorbisFile, -1) : nullptr;
    if (info && info->channels > 0 && info->rate > 0) {
        MediaEntry& entry = read.entry;
        entry.channels = static_cast<uint32_t>(info->channels);
        entry.sampleRate = static_cast<uint32_t>(info->rate);
        // vorbisfile reports bits per second. Its error codes are small negative numbers, so the
        // integer division turns them into 0.
        entry.bitrate = static_cast<int32_t>(ov_bitrate(&vorbisFile, -1) / 1000);
        // A negative total is vorbisfile's error code, never a length.
        const ogg_int64_t frames = ov_pcm_total(&vorbisFile, -1);
        if (frames > 0) {
            // Frames count one sample per channel: 44100 stereo frames at 44100 Hz make 88200
            // samples, and dividing by rate and channels gives 1 second.
            entry.totalSamples = int64_t(frames) * info->channels;
            entry.duration = double(entry.totalSamples) / double(entry.sampleRate) / double(entry.channels);
        }
    }
    ov_clear(&vorbisFile);
    // True even when no length was found, so the tags are still read and the sample count is left
    // as it was.
    return opened;
}

// The false argument skips TagLib's audio properties, since vorbisfile has already measured the
// stream.
void ReadTags(MediaRead& read) {
    TagLib::Ogg::Vorbis::File file(ToAnsi(read.path).constData(), false);
    const TagLib::Ogg::XiphComment* comment = file.isValid() ? file.tag() : nullptr;
    if (!comment || comment->isEmpty())
        return;
    read.row.setCellText(ColumnTag, QStringLiteral("Vorbis Comment"));
    ReadVorbisCommentFields(*comment, read.entry, read.row);
    read.entry.tagTypes |= TagKind::VorbisComment;
}

} // namespace

// The file is closed here after ReadStream has released vorbisfile's state, and before TagLib
// opens it again by path. A failed fopen and a refused stream end alike, without tags.
void ReadOggProperties(MediaRead& read) {
    FILE* file = std::fopen(ToAnsi(read.path).constData(), "rbe");
    const bool opened = file && ReadStream(read, file);
    if (file)
        std::fclose(file);
    if (!opened) {
        read.markUnreadable();
        return;
    }
    ReadTags(read);
}
