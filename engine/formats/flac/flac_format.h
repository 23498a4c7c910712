// FLAC: the format table's entry, the tag writer and the properties reader (STREAMINFO through libFLAC,
// the Vorbis comment through TagLib). The stages are in flac_codec.h.
#pragma once

#include "engine/formats/format_table.h"

extern const AudioFormatEntry kFlacFormat;

void ReadFlacProperties(MediaProperties& read, const QString& path, const MediaReaderHandles& handles);

// Every field replaces the fields of the same name in the Vorbis comment. 1 when the file was saved; a
// failure posts "Fail to write tag!" with the destination and leaves `running` as it was, because the
// audio is complete.
int WriteFlacTags(TaskRun& run);
