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

const std::array<FormatSettingKey, 3> kKeys = {{
    {"WAV", "SubFormat", true, 0, 1, &OutputSettings::wavSubFormat, &kWavFormatOption},
    {"WAV", "Freq", true, 0, kRateAsSourceIndex, &OutputSettings::wavRateIndex, &kKeptSampleRateOption},
    {"WAV", "Channel", false, 0, kChannelsAsSource, &OutputSettings::wavChannels, &kKeptChannelsOption},
}};

QString Summary(const OutputSettings& s) {
    return (s.wavSubFormat == 0 ? QStringLiteral("WAV:  Unsigned 8 bit PCM")
                                : QStringLiteral("WAV:  Signed 16 bit PCM")) +
           SummaryRateText(s.wavRateIndex) + SummaryKeptChannelText(s.wavChannels);
}

// WAVE_FORMAT_EXTENSIBLE names up to eighteen speakers, but players and the channel orders of the other
// formats go to 7.1; libsndfile writes any rate the pipeline carries, and 192 kHz is the highest in use.
void ShapeOutput(CConversionTask& task, const OutputSettings& settings) {
    if (settings.wavChannels == kChannelsAsSource)
        task.outputChannels = SourceChannelsUpTo(task.sourceChannels, kMostKeptChannels);
    else
        task.outputChannels =
            settings.wavChannels != 0 ? settings.wavChannels : AutomaticChannels(task.sourceChannels);
    task.outputSampleRate = settings.wavRateIndex == kRateAsSourceIndex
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
