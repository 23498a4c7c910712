// The pieces of the status bar's format lines that several formats share.
#pragma once

#include <QString>
#include <cstdint>

// " Mono;", " Stereo;" or " Automatic Channel;" for a stored channel value (0 automatic).
QString SummaryChannelText(int32_t channels);
// The rate at a valid, non-zero SampleRateTable index.
int SummaryRate(int32_t index);
// For the formats that can keep the source's shape: " 44100 Hz;", " Automatic Frequency;" or
// " Frequency As Source;", then the channel text, with " Channels As Source;" for the kept channels.
QString SummaryRateText(int32_t index, int32_t asSource);
QString SummaryKeptChannelText(int32_t channels, int32_t asSource);
