// WAV: the format table's entry and the properties reader (stream values through libsndfile; WAV
// files are not searched for tags). The stages are in wav_codec.h.
#pragma once

#include "engine/formats/format_table.h"

extern const AudioFormatEntry kWavFormat;

void ReadWavProperties(MediaProperties& read, const QString& path, FormatReadingContext* context);
