// Ogg Opus: the format table's entry, the tag writer and the properties reader (the stream through
// opusfile, the OpusTags through TagLib). The stages are in opus_codec.h.
#pragma once

#include "engine/formats/format_table.h"

extern const AudioFormatEntry kOpusFormat;

// The stream numbers are those of the decoded stream, 48 kHz whatever the encoder was given, because
// that is what the decoder delivers and what the task's output is derived from; the rate the encoder
// was given (the OpusHead's input rate) is the header rate the list shows.
void ReadOpusProperties(MediaProperties& read, const QString& path, FormatReadingContext* context);

// Every field replaces the fields of the same name. 1 when the file was saved; a failure posts "Fail to
// write tag!" with the destination and leaves `running` as it was, because the audio is complete.
int WriteOpusTags(TaskRun& run);

// The album gain into an output's comment as R128_ALBUM_GAIN; the cover is read by ReadXiphCover.
bool WriteOpusAlbumGain(const QByteArray& path, const LoudnessFigures& album);
