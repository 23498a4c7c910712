/*
 * Maps a format code to its decode or encode function through two parallel switches; a code
 * outside the four cases yields null, so a caller must test the pointer before calling it.
 */
#include "engine/codec_table.h"

#include "engine/mp3_codec.h"
#include "engine/ogg_codec.h"
#include "engine/wav_codec.h"
#include "engine/wma_codec.h"

DecoderFunction DecoderFor(int32_t format) {
    switch (format) {
    case AudioFormat::Wav:
        return DecodeWav;
    case AudioFormat::Mp3:
        return DecodeMp3;
    case AudioFormat::Wma:
        return DecodeWma;
    case AudioFormat::Ogg:
        return DecodeOgg;
    default:
        return nullptr;
    }
}

EncoderFunction EncoderFor(int32_t format) {
    switch (format) {
    case AudioFormat::Wav:
        return EncodeWav;
    case AudioFormat::Mp3:
        return EncodeMp3;
    case AudioFormat::Wma:
        return EncodeWma;
    case AudioFormat::Ogg:
        return EncodeOgg;
    default:
        return nullptr;
    }
}
