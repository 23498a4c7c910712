/*
 * Describes WAV to the engine through one table entry: its codecs, stored settings, summary line
 * and output shape. The same OutputSettings fields run through all of it: the keys name them,
 * Summary words them, and ShapeOutput turns the rate and channel ones into the task's values,
 * which EncodeWav then reads. The codec takes no part in the shaping, as EncodeWav reads
 * wavSubFormat itself.
 */
#include "engine/formats/wav/wav_format.h"

#include "engine/formats/common_options.h"
#include "engine/formats/summary_text.h"
#include "engine/formats/wav/wav_codec.h"

#include <array>

namespace {

// A further codec needs more than a row here: the key's range below, CodecSummary, and the range
// check and switches behind EncodeWav name the codecs too.
const std::array<FormatOptionChoice, 4> kWavFormatChoices = {
    {{"u8", kWavUnsigned8}, {"s16", kWavSigned16}, {"s24", kWavSigned24}, {"f32", kWavFloat32}}};
const FormatOption kWavFormatOption = {.name = "wav-format",
                                       .valueName = "u8|s16|s24|f32",
                                       .help = "sample format",
                                       .kind = FormatOption::Kind::Choice,
                                       .choices = kWavFormatChoices};

// A program that knows only the first two codecs reads 2 and 3 as out of range, so as its default, 16 bit.
const std::array<FormatSettingKey, 5> kKeys = {{
    {"WAV", "SubFormat", true, kWavUnsigned8, kWavFloat32, &OutputSettings::wavSubFormat, &kWavFormatOption},
    {"WAV", "Freq", true, 0, 9, &OutputSettings::wavRateIndex, &kKeptSampleRateOption,
     &OutputSettings::wavRateAsSource},
    {"WAV", "Channel", false, 0, 2, &OutputSettings::wavChannels, &kKeptChannelsOption,
     &OutputSettings::wavChannelsAsSource},
    {"WAV", "FreqAsSource", false, 0, 1, &OutputSettings::wavRateAsSource, nullptr, nullptr, true},
    {"WAV", "ChannelAsSource", false, 0, 1, &OutputSettings::wavChannelsAsSource, nullptr, nullptr, true},
}};

// A value outside the four reads as 16 bit, matching EncodeWav's own fallback. The text names the
// codec as set, before a task's highest output depth may lower it.
QString CodecSummary(int32_t codec) {
    switch (codec) {
    case kWavUnsigned8:
        return QStringLiteral("WAV:  Unsigned 8 bit PCM");
    case kWavSigned16:
        break;
    case kWavSigned24:
        return QStringLiteral("WAV:  Signed 24 bit PCM");
    case kWavFloat32:
        return QStringLiteral("WAV:  32 bit Float PCM");
    }
    return QStringLiteral("WAV:  Signed 16 bit PCM");
}

// Signed 16 bit with rate index 0, two channels and both flags 0 ends in "PCM Automatic Frequency;
// Stereo;".
QString Summary(const OutputSettings& s) {
    return CodecSummary(s.wavSubFormat) + SummaryRateText(s.wavRateIndex, s.wavRateAsSource) +
           SummaryKeptChannelText(s.wavChannels, s.wavChannelsAsSource);
}

// WAVE_FORMAT_EXTENSIBLE names up to eighteen speakers, but players and the channel orders of the other
// formats go to 7.1; libsndfile writes any rate the pipeline carries, and 192 kHz is the highest in use.
void ShapeOutput(CConversionTask& task, const OutputSettings& settings) {
    // The flag wins over a stored count. Without it a count of 1 or 2 is taken as it stands,
    // whatever the source has, and only 0 leaves the choice to AutomaticChannels.
    if (settings.wavChannelsAsSource != 0)
        task.outputChannels = SourceChannelsUpTo(task.sourceChannels, kMostKeptChannels);
    else
        task.outputChannels =
            settings.wavChannels != 0 ? settings.wavChannels : AutomaticChannels(task.sourceChannels);
    task.outputSampleRate = settings.wavRateAsSource != 0
                                ? SourceRateUpTo(task.sourceSampleRate, kHighestKeptRate)
                                : RateFromIndex(settings.wavRateIndex, task.sourceSampleRate);
}

} // namespace

// No leaseReadingContext is set, so ReadingContexts::forFormat gives WAV no leased context and
// counts no miss for it.
const AudioFormatEntry kWavFormat = {
    .code = AudioFormat::Wav,
    .menuText = "WAV",
    .cliName = "WAV",
    .extension = "wav",
    .filterBit = 1,
    .dialogFilter = "Wav File ( *.wav)",
    .decode = DecodeWav,
    .encode = EncodeWav,
    .writeTags = nullptr,
    .writeAlbumGain = nullptr,
    .readProperties = ReadWavProperties,
    .bitrateInKibibits = true,
    .listsHeaderRate = false,
    .tagsReadable = nullptr,
    .readCover = nullptr,
    .settingKeys = kKeys,
    .summary = Summary,
    .shapeOutput = ShapeOutput,
};
