// The media information reader: the format's properties reader finds the tag kinds, tag texts and
// stream properties of one file, and this makes them its row's MediaEntry and cells.
#pragma once

#include "engine/formats/reading_contexts.h"
#include "engine/media_properties.h"
#include "engine/tags/tag_fields.h"
#include "filelist/media_row.h"

#include <QString>

// Fills the entry and every output cell except Bitrate. The caller has set `entry.format` and the
// file-system cells. The caller adds `entry.duration` (what was actually read) to its total. A file
// that is missing, not a regular file, not readable or not measurable is marked unreadable; only a
// WAV that libsndfile refuses and an MP3 that its decoder library refuses come with a message. Every
// file, stream and library object opened here is closed before it returns. The format's reader gets
// the format's context from `contexts`, the calling thread's own.
void ReadMediaInfo(MediaEntry& entry, MediaRowWriter& row, const QString& path, ReadingContexts& contexts);
// Fills `entry.bitrate` and the Bitrate cell from TagLib's audio properties; a WAV rate is shown times
// 1.024, rounded half up. Writes nothing when TagLib tells no rate, or for a WMA whose header fails
// AsfHeaderIsPlausible (its tags are not read either).
void ReadBitrate(MediaEntry& entry, MediaRowWriter& row, const QString& path, int format);

// Sets trackNumber and trackTotal from the entry's track text (low 8 bits of each value).
void ParseTrackText(MediaEntry& entry);
// The Tag cell: the kinds of tags a reader found, e.g. "ID3v2.3  APEv2  ID3v1".
QString TagKindsText(const MediaProperties& read);

// Display texts of the property cells.
QString DurationText(double seconds); // empty below one second
QString ChannelText(uint32_t channels);
QString FrequencyText(uint32_t sampleRate);
QString BitrateText(int32_t bitrate);
