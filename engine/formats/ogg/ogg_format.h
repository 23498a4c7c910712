// Ogg Vorbis: the format table's entry, the tag writer and the properties reader (the stream through
// vorbisfile, the Vorbis comment through TagLib). The stages are in ogg_codec.h.
#pragma once

#include "engine/formats/format_table.h"

extern const AudioFormatEntry kOggFormat;

void ReadOggProperties(MediaProperties& read, const QString& path, FormatReadingContext* context);

// Every field replaces the fields of the same name. 1 when the file was saved; a failure posts "Fail to
// write tag!" with the destination and leaves `running` as it was, because the audio is complete.
int WriteVorbisTags(TaskRun& run);

// The album gain into an output's comment as REPLAYGAIN_ALBUM_* fields.
bool WriteOggAlbumGain(const QByteArray& path, const LoudnessFigures& album);
