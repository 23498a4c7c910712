/*
 * Fills one constant table entry with texts, flags and function pointers. The encoder and both tag
 * writers are null, so code that walks the table has to test those pointers before calling them.
 */
#include "engine/formats/other/other_format.h"

#include "engine/tags/source_tags.h"

namespace {

QString OtherSummary(const OutputSettings&) {
    return QStringLiteral("Other audio: read only;");
}

// Never an output; the shape of a task's output is its output format's.
void ShapeOther(CConversionTask& task, const OutputSettings&) {
    // The settings play no part: a 6-channel source at 48000 gives 6 and 48000.
    task.outputChannels = static_cast<int32_t>(task.sourceChannels);
    task.outputSampleRate = static_cast<int32_t>(task.sourceSampleRate);
}

} // namespace

// dialogFilter and moreExtensions list the same extensions, except that ape stands in `extension`
// instead of the latter; change them together.
const AudioFormatEntry kOtherFormat = {
    .code = AudioFormat::Other,
    .menuText = "Other audio",
    .cliName = "Other audio",
    .extension = "ape",
    .filterBit = 128,
    .dialogFilter =
        "Other Audio ( *.ape *.wv *.aif *.aiff *.aifc *.dsf *.dff *.tak *.mpc *.tta *.ac3 *.dts *.mka "
        "*.webm *.mp4 *.m4v *.mkv *.mov *.avi *.caf *.au *.w64 *.rf64)",
    .decode = DecodeOther,
    .encode = nullptr,
    .writeTags = nullptr,
    .writeAlbumGain = nullptr,
    .readProperties = ReadOtherProperties,
    .bitrateInKibibits = false,
    .listsHeaderRate = false,
    .tagsReadable = nullptr,
    .readCover = ReadOtherCover,
    .settingKeys = {},
    .summary = OtherSummary,
    .shapeOutput = ShapeOther,
    .moreExtensions =
        "wv aif aiff aifc dsf dff tak mpc tta ac3 dts mka webm mp4 m4v mkv mov avi caf au w64 rf64",
    .readSourceTags = ReadOtherSourceTags,
    .listsReaderBitrate = true,
};
