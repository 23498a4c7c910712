// WAV: the format table's entry, the properties reader (stream values through libsndfile; WAV files are
// not searched for tags) and the codecs of WAV outputs. The stages are in wav_codec.h.
#pragma once

#include "engine/formats/format_table.h"

extern const AudioFormatEntry kWavFormat;

void ReadWavProperties(MediaProperties& read, const QString& path, FormatReadingContext* context);

// The WAV codecs: the values of wavSubFormat ("SubFormat" in Config.ini) and the positions of the Options
// page's list. The first two are the codecs the key has always named; the deeper two come after them.
enum WavCodec : int32_t {
    kWavUnsigned8 = 0,
    kWavSigned16 = 1,
    kWavSigned24 = 2,
    kWavFloat32 = 3,
};
