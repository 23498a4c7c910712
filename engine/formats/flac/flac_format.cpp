#include "engine/formats/flac/flac_format.h"

#include "engine/formats/flac/flac_codec.h"

#include <array>

namespace {

const FormatOption kCompressionOption = {
    .name = "compression", .valueName = "N", .help = "compression level"};

const std::array<FormatSettingKey, 1> kKeys = {{
    {"FLAC", "Compression", false, 0, 8, &OutputSettings::flacCompression, &kCompressionOption},
}};

QString Summary(const OutputSettings& s) {
    return QStringLiteral("FLAC: Compression level %1;").arg(s.flacCompression);
}

// The source's rate and channels are kept: FLAC holds any rate the pipeline carries and up to eight
// channels. A source with more is mixed down as the other formats do it.
constexpr uint32_t kMaxChannels = 8;

void ShapeOutput(CConversionTask& task, const OutputSettings&) {
    task.outputChannels = task.sourceChannels >= 1 && task.sourceChannels <= kMaxChannels
                              ? static_cast<int32_t>(task.sourceChannels)
                              : AutomaticChannels(task.sourceChannels);
    task.outputSampleRate = static_cast<int32_t>(task.sourceSampleRate);
}

} // namespace

const AudioFormatEntry kFlacFormat = {
    .code = AudioFormat::Flac,
    .menuText = "FLAC",
    .cliName = "FLAC",
    .extension = "flac",
    .filterBit = 16,
    .dialogFilter = "Flac File ( *.flac)",
    .decode = DecodeFlac,
    .encode = EncodeFlac,
    .writeTags = WriteFlacTags,
    .writeAlbumGain = WriteFlacAlbumGain,
    .readProperties = ReadFlacProperties,
    .bitrateInKibibits = false,
    .listsHeaderRate = false,
    .tagsReadable = nullptr,
    .readCover = ReadFlacCover,
    .settingKeys = kKeys,
    .summary = Summary,
    .shapeOutput = ShapeOutput,
};
