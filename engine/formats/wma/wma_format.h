// WMA: the format table's entry, the tag writer, the properties reader (the stream through the WMA
// component's reading instance, the rate shown and the ASF attributes through TagLib) and the profile
// descriptions. The stages are in wma_codec.h.
#pragma once

#include "engine/formats/format_table.h"
#include "engine/formats/wma/wma_components.h"

extern const AudioFormatEntry kWmaFormat;

// The profile numbers of Sonavert.prx that a WMA output may be set to (Config.ini's WMA Profile).
inline constexpr int32_t kFirstWmaProfile = 12;
inline constexpr int32_t kLastWmaProfile = 55;

void ReadWmaProperties(MediaProperties& read, const QString& path, FormatReadingContext* context);

// Artist and title replace, every other attribute is appended. 1 when the file was saved; a failure
// posts "Fail to write tag!" with the destination and leaves `running` as it was.
int WriteAsfTags(TaskRun& run);

// The album gain into an output's attributes (the header's file size declared again after it), and
// the front cover of a source's WM/Picture attributes.
bool WriteWmaAlbumGain(const QByteArray& path, const LoudnessFigures& album);
std::optional<CoverPicture> ReadWmaCover(TagLib::File& file);

// The writer's text for profile number `profile` (" WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;"); empty
// when there is no writer or it refuses the profile. Selects the profile on the writer, which serves
// the encoder thread during a batch: call it only while no batch runs.
QString WmaProfileDescription(const WmaInstance& writer, int32_t profile);
// The same through the running components' writing instance.
QString WmaProfileDescription(int32_t profile);
