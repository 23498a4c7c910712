// FormatSummary: the one-line description of the output settings shown in the status bar.
#pragma once

#include "settings/settings_store.h"

#include <QString>

// The line for the current output format, as the format table's entry words it, e.g. "MP3:  CBR 128 kbps;
// Automatic Frequency; Automatic Channel;". Values outside their ranges are described as the store would load
// them (as the key's default), so no table is indexed past its end.
//
// A format may ask its resources: the WMA line asks the running engine's writing instance for the
// profile's description, "WMA:  " and the description; without a writer, or when it refuses the
// profile, the line reads "WMA:  Profile 47" with the profile number. The writing instance serves the
// encoder thread during a batch, so call this only while no batch runs (the options and quick-format
// commands are not available then).
QString FormatSummary(const OutputSettings& settings);
