// The tags of the other audio: through TagLib for the kinds it reads (by the file's extension), else
// from FFmpeg's metadata of the opened input, and the front cover either way.
#pragma once

#include "engine/formats/other/other_input.h"
#include "engine/media_properties.h"

// The tag kind and the eight texts, for a file whose extension names a kind TagLib reads; false when
// it names none or TagLib found no tag in the file (FFmpeg's metadata is read then).
bool ReadTagLibTags(MediaProperties& read, const QString& path);
// The length in frames at `rate` that TagLib reads from the file's header, for a kind it reads whose
// container tells FFmpeg none (Musepack SV8); 0 when it tells none either.
int64_t TagLibFrames(const QString& path, int rate);
// The length in frames that the stream's own header states to the sample where FFmpeg only estimates
// one: Musepack's header names its sample count, while FFmpeg guesses a length from the bit rate (1.7 s
// for a 3 s file) and decodes the last frame's padding too. 0 for every other kind.
int64_t HeaderStatedFrames(const QString& path, const OtherInput& input);
// The eight texts from the container's and the stream's metadata, and the kind the container holds.
void ReadFfmpegTags(MediaProperties& read, const OtherInput& input);
