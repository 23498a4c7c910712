#include "engine/formats/ogg/ogg_format.h"

#include "engine/formats/common_options.h"
#include "engine/formats/ogg/ogg_codec.h"
#include "engine/formats/summary_text.h"

#include <array>

namespace {

const FormatOption kQualityOption = {.name = "quality", .valueName = "Q", .help = "quality times ten"};

const std::array<FormatSettingKey, 3> kKeys = {{
    {"OGG", "Channel", false, 0, 2, &OutputSettings::oggChannels, &kChannelsOption},
    {"OGG", "Freq", true, 0, 9, &OutputSettings::oggRateIndex, &kSampleRateOption},
    {"OGG", "QualityCompression", true, -1, 10, &OutputSettings::oggQuality, &kQualityOption},
}};

QString Summary(const OutputSettings& s) {
    return (s.oggRateIndex != 0 ? QString::asprintf("OGG: %5d Hz;", SummaryRate(s.oggRateIndex))
                                : QStringLiteral("OGG: Automatic Frequency;")) +
           SummaryChannelText(s.oggChannels) + QString::asprintf(" Quality : %.1f;", s.oggQuality / 10.0);
}

void ShapeOutput(CConversionTask& task, const OutputSettings& settings) {
    task.outputChannels =
        settings.oggChannels != 0 ? settings.oggChannels : AutomaticChannels(task.sourceChannels);
    task.outputSampleRate = RateFromIndex(settings.oggRateIndex, task.sourceSampleRate);
}

} // namespace

const AudioFormatEntry kOggFormat = {
    .code = AudioFormat::Ogg,
    .menuText = "OGG",
    .cliName = "OGG",
    .extension = "ogg",
    .filterBit = 8,
    .dialogFilter = "Ogg File ( *.ogg)",
    .decode = DecodeOgg,
    .encode = EncodeOgg,
    .writeTags = WriteVorbisTags,
    .writeAlbumGain = WriteOggAlbumGain,
    .readProperties = ReadOggProperties,
    .bitrateInKibibits = false,
    .listsHeaderRate = false,
    .tagsReadable = nullptr,
    .readCover = ReadXiphCover,
    .settingKeys = kKeys,
    .summary = Summary,
    .shapeOutput = ShapeOutput,
};
