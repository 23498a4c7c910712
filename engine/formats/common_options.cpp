/*
 * Defines the shared rate and channel options as constant data, each in a plain form and in one
 * that also accepts "source".
 */
#include "engine/formats/common_options.h"

#include "engine/output_settings.h"

const FormatOption kSampleRateOption = {
    .name = "rate",
    .valueName = "HZ|auto",
    .help = "output sampling frequency",
    .kind = FormatOption::Kind::TableIndex,
    .table = SampleRateTable,
    .zeroName = "auto",
};

const FormatOption kChannelsOption = {
    .name = "channels",
    .valueName = "auto|mono|stereo",
    .help = "output channels",
    .kind = FormatOption::Kind::Choice,
    .choices = kChannelChoices,
};

const FormatOption kKeptSampleRateOption = {
    .name = "rate",
    .valueName = "HZ|auto|source",
    .help = "output sampling frequency",
    .kind = FormatOption::Kind::TableIndex,
    .table = SampleRateTable,
    .zeroName = "auto",
    .beyond = kAsSourceChoice,
};

// The value 1 means "mono" in choices and "source" in beyond, so the two lists must stay separate:
// merged, they would give one number two meanings.
const FormatOption kKeptChannelsOption = {
    .name = "channels",
    .valueName = "auto|mono|stereo|source",
    .help = "output channels",
    .kind = FormatOption::Kind::Choice,
    .choices = kChannelChoices,
    .beyond = kAsSourceChoice,
};
