// A format of the tests' own, brought in one folder the way a new format is: headerless 32-bit
// little-endian stereo PCM at 44.1 kHz (".s32"), with its decoder, encoder, properties reader and
// table entry, registered at start-up. It shows that the table, the file-type filter, sonavert-cli and
// the window take a format from its entry alone.
#pragma once

#include "engine/formats/format_table.h"

inline constexpr int32_t kRawPcmCode = 90;
inline constexpr int32_t kRawPcmFilterBit = 1 << 12;
inline constexpr int32_t kRawPcmRate = 44100;
inline constexpr int32_t kRawPcmChannels = 2;

extern const AudioFormatEntry kRawPcmFormat;
