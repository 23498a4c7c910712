#include "engine/formats/opus/opus_format.h"

#include "engine/formats/common_options.h"
#include "engine/formats/opus/opus_codec.h"

#include <array>

namespace {

const FormatOption kBitrateOption = {
    .name = "bitrate", .valueName = "KBPS", .help = "bit rate per stereo pair"};
const FormatOption kVbrOption = {.name = "vbr",
                                 .valueName = "on|off",
                                 .help = "variable bit rate (on) or constant (off)",
                                 .kind = FormatOption::Kind::Choice,
                                 .choices = kOnOffChoices};

const std::array<FormatSettingKey, 2> kKeys = {{
    {"OPUS", "Bitrate", false, 6, 256, &OutputSettings::opusBitrate, &kBitrateOption},
    {"OPUS", "VBR", false, 0, 1, &OutputSettings::opusVbr, &kVbrOption},
}};

QString Summary(const OutputSettings& s) {
    return QString::asprintf("OPUS: %d kbit/s;", s.opusBitrate) +
           (s.opusVbr != 0 ? QStringLiteral(" VBR;") : QStringLiteral(" CBR;"));
}

// Opus has no options of rate or channels: the output keeps the source's, and libopusenc resamples
// to 48 kHz itself, recording the rate it was given in the header.
void ShapeOutput(CConversionTask& task, const OutputSettings&) {
    task.outputChannels = static_cast<int32_t>(task.sourceChannels);
    task.outputSampleRate = static_cast<int32_t>(task.sourceSampleRate);
}

} // namespace

const AudioFormatEntry kOpusFormat = {
    .code = AudioFormat::Opus,
    .menuText = "OPUS",
    .cliName = "Opus",
    .extension = "opus",
    .filterBit = 32,
    .dialogFilter = "Opus File ( *.opus)",
    .decode = DecodeOpus,
    .encode = EncodeOpus,
    .writeTags = WriteOpusTags,
    .writeAlbumGain = WriteOpusAlbumGain,
    .readProperties = ReadOpusProperties,
    .bitrateInKibibits = false,
    // The stream decodes at 48 kHz; the list shows the rate the file was made from.
    .listsHeaderRate = true,
    .tagsReadable = nullptr,
    .readCover = ReadXiphCover,
    .settingKeys = kKeys,
    .summary = Summary,
    .shapeOutput = ShapeOutput,
};
