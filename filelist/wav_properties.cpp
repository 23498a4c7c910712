// WAV stream properties through libsndfile. WAV files are not searched for tags.
#include "engine/ansi_path.h"
#include "filelist/media_read.h"

#include <QDir>
#include <sndfile.h>

void ReadWavProperties(MediaRead& read) {
    SF_INFO info{};
    SNDFILE* file = sf_open(ToAnsi(read.path).constData(), SFM_READ, &info);
    if (!file) {
        read.row.showMessage(
            QStringLiteral("Error : could not open file : %1").arg(QDir::toNativeSeparators(read.path)),
            MediaRowWriter::MessageIcon::None);
        read.markUnreadable();
        return;
    }
    MediaEntry& entry = read.entry;
    // Negative counts do not come from a regular file; they are left at 0, which marks it unreadable.
    if (info.channels > 0 && info.samplerate > 0 && info.frames > 0) {
        entry.channels = static_cast<uint32_t>(info.channels);
        entry.sampleRate = static_cast<uint32_t>(info.samplerate);
        entry.totalSamples = int64_t(info.channels) * int64_t(info.frames);
        entry.duration = double(info.frames) / double(info.samplerate);
    }
    sf_close(file);
}
