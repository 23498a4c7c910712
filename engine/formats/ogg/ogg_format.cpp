/*
 * Ties Ogg Vorbis into the format table by gathering its codec, tag and property functions with
 * the setting keys, summary text and output shaping defined here. ShapeOutput writes the channel
 * count and sample rate into the task, so it has to run before EncodeOgg, which sets up libvorbis
 * from them. Quality bypasses the task: EncodeOgg reads it from the settings.
 */
#include "engine/formats/ogg/ogg_format.h"

#include "engine/formats/common_options.h"
#include "engine/formats/ogg/ogg_codec.h"
#include "engine/formats/summary_text.h"

#include <array>

namespace {

const FormatOption kQualityOption = {.name = "quality", .valueName = "Q", .help = "quality times ten"};

// Quality is held in tenths: -1 and 10 become -0.1 and 1.0, the ends of libvorbis's VBR scale.
const std::array<FormatSettingKey, 5> kKeys = {{
    {"OGG", "Channel", false, 0, 2, &OutputSettings::oggChannels, &kKeptChannelsOption,
     &OutputSettings::oggChannelsAsSource},
    {"OGG", "Freq", true, 0, 9, &OutputSettings::oggRateIndex, &kKeptSampleRateOption,
     &OutputSettings::oggRateAsSource},
    {"OGG", "QualityCompression", true, -1, 10, &OutputSettings::oggQuality, &kQualityOption},
    {"OGG", "FreqAsSource", false, 0, 1, &OutputSettings::oggRateAsSource, nullptr, nullptr, true},
    {"OGG", "ChannelAsSource", false, 0, 1, &OutputSettings::oggChannelsAsSource, nullptr, nullptr, true},
}};

QString Summary(const OutputSettings& s) {
    // Dividing by 10.0 keeps the fraction, so a stored 5 shows as 0.5.
    return QStringLiteral("OGG:") + SummaryRateText(s.oggRateIndex, s.oggRateAsSource) +
           SummaryKeptChannelText(s.oggChannels, s.oggChannelsAsSource) +
           QString::asprintf(" Quality : %.1f;", s.oggQuality / 10.0);
}

// Vorbis I defines the speaker positions of one to eight channels; libvorbis encodes up to 192 kHz.
void ShapeOutput(CConversionTask& task, const OutputSettings& settings) {
    // A set as-source flag overrides oggChannels; otherwise 2 gives two channels and 0 leaves the
    // choice to AutomaticChannels.
    if (settings.oggChannelsAsSource != 0)
        task.outputChannels = SourceChannelsUpTo(task.sourceChannels, kMostKeptChannels);
    else
        task.outputChannels =
            settings.oggChannels != 0 ? settings.oggChannels : AutomaticChannels(task.sourceChannels);
    task.outputSampleRate = settings.oggRateAsSource != 0
                                ? SourceRateUpTo(task.sourceSampleRate, kHighestKeptRate)
                                : RateFromIndex(settings.oggRateIndex, task.sourceSampleRate);
}

} // namespace

// The header's extern declaration gives this const object external linkage.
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
