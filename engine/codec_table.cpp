#include "codec_table.h"

#include "wav_codec.h"

DecoderFunction DecoderFor(int32_t format) {
    switch (format) {
    case AudioFormat::Wav:
        return DecodeWav;
    default:
        return nullptr;
    }
}

EncoderFunction EncoderFor(int32_t format) {
    switch (format) {
    case AudioFormat::Wav:
        return EncodeWav;
    default:
        return nullptr;
    }
}
