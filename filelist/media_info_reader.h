// The media information reader: tag kinds, tag texts and stream properties of one file, written into
// its row's MediaEntry and cells.
#pragma once

#include "engine/wma_components.h"
#include "filelist/media_row.h"

#include <QString>

struct mpg123_handle_struct;

namespace TagLib {
class String;
}

// The library handles a reader borrows; they belong to whoever started the engine. Used by one
// loading thread at a time, never while a conversion uses the WMA reading instance.
struct MediaReaderHandles {
    mpg123_handle_struct* mpg123 = nullptr; // the information handle; null when mpg123 did not start
    WmaInstance wmaReader;                  // null when the component is missing
};

// Fills the entry and every output cell except Bitrate. The caller has set `entry.format` and the
// file-system cells. The caller adds `entry.duration` (what was actually read) to its total. A file
// that is missing, not a regular file, not readable or not measurable is marked unreadable; only a
// WAV that libsndfile refuses and an MP3 that mpg123 refuses come with a message. Every file, stream
// and library object opened here is closed before it returns.
void ReadMediaInfo(MediaEntry& entry, MediaRowWriter& row, const QString& path,
                   const MediaReaderHandles& handles);
// Fills `entry.bitrate` and the Bitrate cell from TagLib's audio properties; a WAV rate is shown times
// 1.024, rounded half up. Writes nothing when TagLib tells no rate, or for a WMA whose header fails
// AsfHeaderIsPlausible (its tags are not read either).
void ReadBitrate(MediaEntry& entry, MediaRowWriter& row, const QString& path, int format);

// Sets trackNumber and trackTotal from the entry's track text (low 8 bits of each value).
void ParseTrackText(MediaEntry& entry);
// The program's text of a tag value: Latin-1-only strings are read as Windows-1252 bytes (the code
// page of 8-bit tag texts in practice, whatever the locale), anything wider as the Unicode it is.
// Thread-safe: no process-wide TagLib string handler is involved.
QString TagTextToWide(const TagLib::String& text);

// Display texts of the property cells.
QString DurationText(double seconds); // empty below one second
QString ChannelText(uint32_t channels);
QString FrequencyText(uint32_t sampleRate);
QString BitrateText(int32_t bitrate);
