// The Ogg Vorbis properties reader: the stream through vorbisfile, and the Vorbis comment through TagLib.
#include "engine/ansi_path.h"
#include "engine/formats/ogg/ogg_format.h"
#include "engine/formats/ogg/vorbis_file_callbacks.h"
#include "engine/tags/xiph_comment_reader.h"

#include <cstdio>
#include <taglib/vorbisfile.h>
#include <vorbis/vorbisfile.h>

namespace {

// False when vorbisfile does not take the file for an Ogg Vorbis stream.
bool ReadStream(MediaProperties& read, FILE* file) {
    OggVorbis_File vorbisFile{};
    bool opened = ov_open_callbacks(file, &vorbisFile, nullptr, 0, StdioVorbisCallbacks()) == 0;
    const vorbis_info* info = opened ? ov_info(&vorbisFile, -1) : nullptr;
    // A negative total is vorbisfile's error code, never a length.
    if (info &&
        read.takeStream(info->channels, info->rate, std::max<int64_t>(ov_pcm_total(&vorbisFile, -1), 0))) {
        read.bitrate = static_cast<int32_t>(ov_bitrate(&vorbisFile, -1) / 1000);
        read.lossy = true;
    }
    ov_clear(&vorbisFile);
    return opened;
}

void ReadTags(MediaProperties& read, const QString& path) {
    TagLib::Ogg::Vorbis::File file(ToAnsi(path).constData(), false);
    ReadXiphComment(read, file.isValid() ? file.tag() : nullptr);
}

} // namespace

void ReadOggProperties(MediaProperties& read, const QString& path, FormatReadingContext*) {
    FILE* file = std::fopen(ToAnsi(path).constData(), "rbe");
    const bool opened = file && ReadStream(read, file);
    if (file)
        std::fclose(file);
    if (!opened) {
        read.markUnreadable();
        return;
    }
    ReadTags(read, path);
}
