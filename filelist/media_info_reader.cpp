#include "filelist/media_info_reader.h"

#include "engine/ansi_path.h"
#include "engine/audio_format.h"
#include "engine/source_file.h"
#include "engine/time_text.h"
#include "filelist/asf_header_check.h"
#include "filelist/media_read.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <taglib/fileref.h>

bool CanOpenForReading(const QString& path) {
    return SourceUnreadableReason(path).isEmpty();
}

namespace {

void ReadProperties(MediaRead& read) {
    switch (read.entry.format) {
    case AudioFormat::Wav:
        ReadWavProperties(read);
        break;
    case AudioFormat::Mp3:
        ReadMp3Properties(read);
        break;
    case AudioFormat::Wma:
        ReadWmaProperties(read);
        break;
    case AudioFormat::Ogg:
        ReadOggProperties(read);
        break;
    default: // no reader: the values stay 0 and the file is unreadable
        break;
    }
}

} // namespace

void ReadMediaInfo(MediaEntry& entry, MediaRowWriter& row, const QString& path,
                   const MediaReaderHandles& handles) {
    for (int column = ColumnTag; column <= ColumnComment; ++column)
        row.setCellText(FileListColumn(column), QString());

    if (CanOpenForReading(path)) {
        MediaRead read{entry, row, path, handles};
        ReadProperties(read);
        if (entry.channels == 0 || entry.sampleRate == 0 || entry.totalSamples <= 0)
            entry.unreadable = 1;
        if (!entry.unreadable) {
            row.setCellText(ColumnDuration, DurationText(entry.duration));
            row.setCellText(ColumnChannel, ChannelText(entry.channels));
            // The WMA reader shows the rate that TagLib reads.
            if (entry.format != AudioFormat::Wma)
                row.setCellText(ColumnFrequency, FrequencyText(entry.sampleRate));
            return;
        }
    } else {
        entry.unreadable = 1;
    }
    row.markUnreadable();
}

void ReadBitrate(MediaEntry& entry, MediaRowWriter& row, const QString& path, int format) {
    if (!CanOpenForReading(path) || (format == AudioFormat::Wma && !AsfHeaderIsPlausible(path)))
        return;
    const TagLib::FileRef file(ToAnsi(path).constData(), true, TagLib::AudioProperties::Fast);
    const TagLib::AudioProperties* properties = file.isNull() ? nullptr : file.audioProperties();
    const int bitrate = properties ? properties->bitrate() : 0;
    if (bitrate == 0)
        return;
    // The WAV rate is shown in units of 1024 bits, as the list always has (1411 becomes 1445).
    entry.bitrate =
        format == AudioFormat::Wav ? static_cast<int32_t>(std::floor(bitrate * 1.024 + 0.5)) : bitrate;
    row.setCellText(ColumnBitrate, BitrateText(entry.bitrate));
}

QString DurationText(double seconds) {
    if (!(seconds >= 1.0))
        return {};
    // Whole seconds as a 32-bit count, like every play time the list shows.
    return HoursMinutesSeconds(
        static_cast<uint32_t>(std::min(seconds, double(std::numeric_limits<uint32_t>::max()))));
}

QString ChannelText(uint32_t channels) {
    switch (channels) {
    case 1:
        return QStringLiteral("1 (Mono)");
    case 2:
        return QStringLiteral("2 (Stereo)");
    default:
        return QString::number(channels);
    }
}

QString FrequencyText(uint32_t sampleRate) {
    return QStringLiteral("%1 Hz").arg(sampleRate);
}

QString BitrateText(int32_t bitrate) {
    return QStringLiteral("%1 kbps").arg(bitrate);
}
