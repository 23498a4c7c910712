// MP3: the format table's entry, the tag writer and the properties reader (the stream through mpg123's
// information handle, the ID3v2, APE and ID3v1 tags through TagLib). The stages are in mp3_codec.h.
#pragma once

#include "engine/formats/format_table.h"

extern const AudioFormatEntry kMp3Format;

void ReadMp3Properties(MediaProperties& read, const QString& path, FormatReadingContext* context);

// Decides the tag kinds from the source's kinds, stores them in the task's tagTypesToWrite, and removes
// every other kind from the file. 1 when the file was saved; a failure posts "Fail to write tag!" with
// the destination and leaves `running` as it was, because the audio is complete.
int WriteMpegTags(TaskRun& run);

// The album gain into the ID3v2 and APE tags the writer left in an output, and the front cover of a
// source's ID3v2 tag, else of its APE tag.
bool WriteMp3AlbumGain(const QByteArray& path, const LoudnessFigures& album);
std::optional<CoverPicture> ReadMp3Cover(TagLib::File& file);
