// FLAC: the format table's entry, the tag writer and the properties reader (STREAMINFO through libFLAC,
// the Vorbis comment through TagLib). The stages are in flac_codec.h.
#pragma once

#include "engine/formats/format_table.h"

extern const AudioFormatEntry kFlacFormat;

void ReadFlacProperties(MediaProperties& read, const QString& path, FormatReadingContext* context);

// Every field replaces the fields of the same name in the Vorbis comment. 1 when the file was saved; a
// failure posts "Fail to write tag!" with the destination and leaves `running` as it was, because the
// audio is complete.
int WriteFlacTags(TaskRun& run);

// The album gain into an output's Vorbis comment, and the front cover of a source's picture blocks
// (else of its comment, else of an ID3v2 tag some rippers leave).
bool WriteFlacAlbumGain(const QByteArray& path, const LoudnessFigures& album);
std::optional<CoverPicture> ReadFlacCover(TagLib::File& file);
