#include "engine/formats/m4a/m4a_format.h"

#include "engine/formats/common_options.h"
#include "engine/formats/m4a/m4a_codec.h"

#include <array>

namespace {

const FormatOption kBitrateOption = {
    .name = "bitrate", .valueName = "KBPS", .help = "bit rate per stereo pair"};
const FormatOption kVbrOption = {.name = "vbr",
                                 .valueName = "on|off",
                                 .help = "quality mode (on) or the bit rate (off)",
                                 .kind = FormatOption::Kind::Choice,
                                 .choices = kOnOffChoices};
const FormatOption kQualityOption = {.name = "quality", .valueName = "Q", .help = "quality"};

const std::array<FormatSettingKey, 3> kAacKeys = {{
    {"AAC", "Bitrate", false, 32, 320, &OutputSettings::aacBitrate, &kBitrateOption},
    {"AAC", "VBR", false, 0, 1, &OutputSettings::aacVbr, &kVbrOption},
    {"AAC", "Quality", false, 1, 5, &OutputSettings::aacQuality, &kQualityOption},
}};

QString AacSummary(const OutputSettings& s) {
    if (s.aacVbr != 0)
        return QStringLiteral("AAC: VBR; Quality %1;").arg(s.aacQuality);
    return QStringLiteral("AAC: %1 kbit/s; CBR;").arg(s.aacBitrate);
}

QString AlacSummary(const OutputSettings&) {
    return QStringLiteral("ALAC: Lossless;");
}

// The sampling frequencies AAC signals in its header, lowest first.
constexpr std::array<uint32_t, 13> kAacRates = {7350,  8000,  11025, 12000, 16000, 22050, 24000,
                                                32000, 44100, 48000, 64000, 88200, 96000};
// AAC's channel configurations and FFmpeg's encoder go up to 7.1; ALAC's up to eight channels too.
constexpr uint32_t kMaxChannels = 8;

int32_t KeptChannels(uint32_t sourceChannels) {
    return sourceChannels >= 1 && sourceChannels <= kMaxChannels ? static_cast<int32_t>(sourceChannels)
                                                                 : AutomaticChannels(sourceChannels);
}

// The source's rate where AAC has it; any other rate goes up to the next one AAC has, so nothing of the
// source's band is lost, and above the highest (96 kHz) down to that one.
void ShapeAac(CConversionTask& task, const OutputSettings&) {
    task.outputChannels = KeptChannels(task.sourceChannels);
    uint32_t rate = kAacRates.back();
    for (const uint32_t candidate : kAacRates) {
        if (candidate >= task.sourceSampleRate) {
            rate = candidate;
            break;
        }
    }
    task.outputSampleRate = static_cast<int32_t>(rate);
}

// Apple Lossless holds any rate the pipeline carries: the source's is kept.
void ShapeAlac(CConversionTask& task, const OutputSettings&) {
    task.outputChannels = KeptChannels(task.sourceChannels);
    task.outputSampleRate = static_cast<int32_t>(task.sourceSampleRate);
}

} // namespace

const AudioFormatEntry kAacFormat = {
    .code = AudioFormat::Aac,
    .menuText = "AAC",
    .cliName = "AAC",
    .extension = "m4a",
    .filterBit = 64,
    .dialogFilter = "M4a File ( *.m4a)",
    .decode = DecodeM4a,
    .encode = EncodeAac,
    .writeTags = WriteM4aTags,
    .writeAlbumGain = WriteM4aAlbumGain,
    .readProperties = ReadM4aProperties,
    .bitrateInKibibits = false,
    .listsHeaderRate = false,
    .tagsReadable = nullptr,
    .readCover = ReadM4aCover,
    .settingKeys = kAacKeys,
    .summary = AacSummary,
    .shapeOutput = ShapeAac,
};

const AudioFormatEntry kAlacFormat = {
    .code = AudioFormat::Alac,
    .menuText = "ALAC",
    .cliName = "ALAC",
    .extension = "m4a",
    // The ".m4a" sources are the AAC entry's, whichever codec they hold.
    .filterBit = 0,
    .dialogFilter = nullptr,
    .decode = DecodeM4a,
    .encode = EncodeAlac,
    .writeTags = WriteM4aTags,
    .writeAlbumGain = WriteM4aAlbumGain,
    .readProperties = ReadM4aProperties,
    .bitrateInKibibits = false,
    .listsHeaderRate = false,
    .tagsReadable = nullptr,
    .readCover = ReadM4aCover,
    .settingKeys = {},
    .summary = AlacSummary,
    .shapeOutput = ShapeAlac,
};
