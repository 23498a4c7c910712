// The WAV properties reader: stream values through libsndfile. WAV files are not searched for tags.
#include "engine/ansi_path.h"
#include "engine/formats/wav/wav_format.h"
#include "engine/pipeline/open_failure.h"

#include <sndfile.h>

namespace {

// The depth a lossless copy keeps: a compressed sub-format (u-law, ADPCM and the like) decodes to
// 16 bits.
void ReadSampleDepth(MediaProperties& read, int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        read.bitsPerSample = 8;
        break;
    case SF_FORMAT_PCM_24:
        read.bitsPerSample = 24;
        break;
    case SF_FORMAT_PCM_32:
        read.bitsPerSample = 32;
        break;
    case SF_FORMAT_FLOAT:
        read.bitsPerSample = 32;
        read.floatingPoint = true;
        break;
    case SF_FORMAT_DOUBLE:
        read.bitsPerSample = 64;
        read.floatingPoint = true;
        break;
    default:
        read.bitsPerSample = 16;
        break;
    }
}

} // namespace

void ReadWavProperties(MediaProperties& read, const QString& path, FormatReadingContext*) {
    SF_INFO info{};
    SNDFILE* file = sf_open(ToAnsi(path).constData(), SFM_READ, &info);
    if (!file) {
        read.messages.push_back({CouldNotOpenFileText(path), false});
        read.markUnreadable();
        return;
    }
    // Negative counts do not come from a regular file; they are left at 0, which marks it unreadable.
    if (info.frames > 0 && read.takeStream(info.channels, info.samplerate, info.frames))
        ReadSampleDepth(read, info.format);
    sf_close(file);
}
