#include "engine/formats/format_table.h"

#include "engine/formats/flac/flac_format.h"
#include "engine/formats/m4a/m4a_format.h"
#include "engine/formats/mp3/mp3_format.h"
#include "engine/formats/ogg/ogg_format.h"
#include "engine/formats/opus/opus_format.h"
#include "engine/formats/wav/wav_format.h"
#include "engine/formats/wma/wma_format.h"

#include <array>

namespace {

// In code order: the file-type filter and a folder's files follow it.
// AAC comes before ALAC, so that a ".m4a" source is AAC's whichever codec it holds.
const std::array<const AudioFormatEntry*, 8> kFormats = {&kWavFormat, &kMp3Format,  &kWmaFormat,
                                                         &kOggFormat, &kFlacFormat, &kOpusFormat,
                                                         &kAacFormat, &kAlacFormat};

} // namespace

std::span<const AudioFormatEntry> AudioFormats() {
    // Built once from the entries, which live in their formats' folders.
    static const std::array<AudioFormatEntry, kFormats.size()> entries = [] {
        std::array<AudioFormatEntry, kFormats.size()> copy{};
        for (size_t i = 0; i < kFormats.size(); ++i)
            copy[i] = *kFormats[i];
        return copy;
    }();
    return entries;
}

const AudioFormatEntry* FindAudioFormat(int32_t code) {
    for (const AudioFormatEntry& format : AudioFormats()) {
        if (format.code == code)
            return &format;
    }
    return nullptr;
}

const AudioFormatEntry* FormatOfFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = (dot < 0 ? name : name.mid(dot + 1)).toUpper();
    for (const AudioFormatEntry& format : AudioFormats()) {
        if (extension == QString::fromLatin1(format.extension).toUpper())
            return &format;
    }
    return nullptr;
}

DecoderFunction DecoderFor(int32_t format) {
    const AudioFormatEntry* entry = FindAudioFormat(format);
    return entry ? entry->decode : nullptr;
}

EncoderFunction EncoderFor(int32_t format) {
    const AudioFormatEntry* entry = FindAudioFormat(format);
    return entry ? entry->encode : nullptr;
}
