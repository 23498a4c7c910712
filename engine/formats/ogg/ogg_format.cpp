#include "engine/formats/ogg/ogg_format.h"

#include "engine/formats/common_options.h"
#include "engine/formats/ogg/ogg_codec.h"
#include "engine/formats/summary_text.h"

#include <array>

namespace {

const FormatOption kQualityOption = {.name = "quality", .valueName = "Q", .help = "quality times ten"};

const std::array<FormatSettingKey, 3> kKeys = {{
    {"OGG", "Channel", false, 0, kChannelsAsSource, &OutputSettings::oggChannels, &kKeptChannelsOption},
    {"OGG", "Freq", true, 0, kRateAsSourceIndex, &OutputSettings::oggRateIndex, &kKeptSampleRateOption},
    {"OGG", "QualityCompression", true, -1, 10, &OutputSettings::oggQuality, &kQualityOption},
}};

QString Summary(const OutputSettings& s) {
    return QStringLiteral("OGG:") + SummaryRateText(s.oggRateIndex) + SummaryKeptChannelText(s.oggChannels) +
           QString::asprintf(" Quality : %.1f;", s.oggQuality / 10.0);
}

// Vorbis I defines the speaker positions of one to eight channels; libvorbis encodes up to 192 kHz.
void ShapeOutput(CConversionTask& task, const OutputSettings& settings) {
    if (settings.oggChannels == kChannelsAsSource)
        task.outputChannels = SourceChannelsUpTo(task.sourceChannels, kMostKeptChannels);
    else
        task.outputChannels =
            settings.oggChannels != 0 ? settings.oggChannels : AutomaticChannels(task.sourceChannels);
    task.outputSampleRate = settings.oggRateIndex == kRateAsSourceIndex
                                ? SourceRateUpTo(task.sourceSampleRate, kHighestKeptRate)
                                : RateFromIndex(settings.oggRateIndex, task.sourceSampleRate);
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
