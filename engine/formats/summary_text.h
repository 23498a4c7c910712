// The pieces of the status bar's format lines that several formats share.
#pragma once

#include <QString>
#include <cstdint>

// " Mono;", " Stereo;" or " Automatic Channel;" for a stored channel value (0 automatic).
QString SummaryChannelText(int32_t channels);
// The rate at a valid, non-zero SampleRateTable index.
int SummaryRate(int32_t index);
