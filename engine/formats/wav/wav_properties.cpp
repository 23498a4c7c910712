// The WAV properties reader: stream values through libsndfile. WAV files are not searched for tags.
#include "engine/ansi_path.h"
#include "engine/formats/wav/wav_format.h"

#include <QDir>
#include <sndfile.h>

void ReadWavProperties(MediaProperties& read, const QString& path, const MediaReaderHandles&) {
    SF_INFO info{};
    SNDFILE* file = sf_open(ToAnsi(path).constData(), SFM_READ, &info);
    if (!file) {
        read.messages.push_back(
            {QStringLiteral("Error : could not open file : %1").arg(QDir::toNativeSeparators(path)), false});
        read.markUnreadable();
        return;
    }
    // Negative counts do not come from a regular file; they are left at 0, which marks it unreadable.
    if (info.channels > 0 && info.samplerate > 0 && info.frames > 0) {
        read.channels = static_cast<uint32_t>(info.channels);
        read.sampleRate = static_cast<uint32_t>(info.samplerate);
        read.totalSamples = int64_t(info.channels) * int64_t(info.frames);
        read.duration = double(info.frames) / double(info.samplerate);
    }
    sf_close(file);
}
