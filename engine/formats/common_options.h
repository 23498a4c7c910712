// Options that several formats take in the same sense: the output's sampling frequency and channels of
// the formats that offer them (some of which can keep the source's), and a variable bit rate switched on or
// off.
#pragma once

#include "engine/formats/format_option.h"

#include <array>

inline constexpr std::array<FormatOptionChoice, 3> kChannelChoices = {
    {{"auto", 0}, {"mono", 1}, {"stereo", 2}}};
inline constexpr std::array<FormatOptionChoice, 1> kAsSourceChoice = {{{"source", 1}}};
inline constexpr std::array<FormatOptionChoice, 2> kOnOffChoices = {{{"on", 1}, {"off", 0}}};

// An index into SampleRateTable, whose 0 is the automatic rate.
extern const FormatOption kSampleRateOption;
// Automatic, mono or stereo.
extern const FormatOption kChannelsOption;
// The same, or the source's own, for the formats that can keep it.
extern const FormatOption kKeptSampleRateOption;
extern const FormatOption kKeptChannelsOption;
