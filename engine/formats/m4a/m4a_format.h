// M4A: the format table's two entries (AAC and Apple Lossless, both ".m4a"), the MP4 tag writer and the
// properties reader (the stream through FFmpeg, the item list through TagLib). The stages are in
// m4a_codec.h.
#pragma once

#include "engine/formats/format_table.h"

// AAC claims the ".m4a" sources, whichever codec they hold, and their file-type filter bit; the ALAC
// entry is an output format only.
extern const AudioFormatEntry kAacFormat;
extern const AudioFormatEntry kAlacFormat;

// The codec, rate, channels, length and bit rate of the first audio stream; the bits per sample of an
// Apple Lossless stream; the eight texts of the MP4 item list.
void ReadM4aProperties(MediaProperties& read, const QString& path, FormatReadingContext* context);

// Every text replaces the item of its field; an empty text removes it. 1 when the file was saved; a
// failure posts "Fail to write tag!" with the destination and leaves `running` as it was, because the
// audio is complete.
int WriteM4aTags(TaskRun& run);

// The album gain into an output's freeform items, and the front cover of a source's covr item.
bool WriteM4aAlbumGain(const QByteArray& path, const LoudnessFigures& album);
std::optional<CoverPicture> ReadM4aCover(TagLib::File& file);
