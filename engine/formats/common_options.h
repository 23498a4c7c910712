// Options that several formats take in the same sense: the output's sampling frequency and channels of
// the formats that offer them, and a variable bit rate switched on or off.
#pragma once

#include "engine/formats/format_option.h"

#include <array>

inline constexpr std::array<FormatOptionChoice, 3> kChannelChoices = {
    {{"auto", 0}, {"mono", 1}, {"stereo", 2}}};
inline constexpr std::array<FormatOptionChoice, 2> kOnOffChoices = {{{"on", 1}, {"off", 0}}};

// An index into SampleRateTable, whose 0 is the automatic rate.
extern const FormatOption kSampleRateOption;
// Automatic, mono or stereo.
extern const FormatOption kChannelsOption;
