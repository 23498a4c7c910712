#include "engine/formats/wav/wav_format.h"

#include "engine/formats/common_options.h"
#include "engine/formats/summary_text.h"
#include "engine/formats/wav/wav_codec.h"

#include <array>

namespace {

const std::array<FormatOptionChoice, 2> kWavFormatChoices = {{{"u8", 0}, {"s16", 1}}};
const FormatOption kWavFormatOption = {.name = "wav-format",
                                       .valueName = "u8|s16",
                                       .help = "sample format",
                                       .kind = FormatOption::Kind::Choice,
                                       .choices = kWavFormatChoices};

const std::array<FormatSettingKey, 5> kKeys = {{
    {"WAV", "SubFormat", true, 0, 1, &OutputSettings::wavSubFormat, &kWavFormatOption},
    {"WAV", "Freq", true, 0, 9, &OutputSettings::wavRateIndex, &kKeptSampleRateOption,
     &OutputSettings::wavRateAsSource},
    {"WAV", "Channel", false, 0, 2, &OutputSettings::wavChannels, &kKeptChannelsOption,
     &OutputSettings::wavChannelsAsSource},
    {"WAV", "FreqAsSource", false, 0, 1, &OutputSettings::wavRateAsSource, nullptr, nullptr, true},
    {"WAV", "ChannelAsSource", false, 0, 1, &OutputSettings::wavChannelsAsSource, nullptr, nullptr, true},
}};

QString Summary(const OutputSettings& s) {
    return (s.wavSubFormat == 0 ? QStringLiteral("WAV:  Unsigned 8 bit PCM")
                                : QStringLiteral("WAV:  Signed 16 bit PCM")) +
           SummaryRateText(s.wavRateIndex, s.wavRateAsSource) +
           SummaryKeptChannelText(s.wavChannels, s.wavChannelsAsSource);
}

// WAVE_FORMAT_EXTENSIBLE names up to eighteen speakers, but players and the channel orders of the other
// formats go to 7.1; libsndfile writes any rate the pipeline carries, and 192 kHz is the highest in use.
void ShapeOutput(CConversionTask& task, const OutputSettings& settings) {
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
