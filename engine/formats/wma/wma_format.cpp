/*
 * Builds the format table's entry for WMA, joining the decoder, encoder, tag and properties
 * functions to the one setting, the profile number. The summary and the profile descriptions query
 * the running components' writing instance, and doing so selects the profile on it. EncodeWma sets
 * the batch's own profile index again before it opens each output, so a selection left behind here
 * does not decide what is encoded.
 */
#include "engine/formats/wma/wma_format.h"

#include "engine/formats/wma/asf_header_check.h"
#include "engine/formats/wma/wma_codec.h"
#include "engine/formats/wma/wma_resources.h"

#include <array>
#include <string>

namespace {

const FormatOption kProfileOption = {.name = "profile", .valueName = "N", .help = "profile number"};

const std::array<FormatSettingKey, 1> kKeys = {{
    {"WMA", "Profile", true, kFirstWmaProfile, kLastWmaProfile, &OutputSettings::wmaProfileIndex,
     &kProfileOption},
}};

QString Summary(const OutputSettings& s) {
    const QString description = WmaProfileDescription(s.wmaProfileIndex);
    // The description is empty without a writer or when a call on it fails; profile 12 then reads
    // "WMA:  Profile 12".
    return QStringLiteral("WMA:  ") +
           (description.isEmpty() ? QStringLiteral("Profile %1").arg(s.wmaProfileIndex) : description);
}

// WMA output is never resampled or remixed: the component encodes at the source's format.
void ShapeOutput(CConversionTask& task, const OutputSettings&) {
    task.outputChannels = static_cast<int32_t>(task.sourceChannels);
    task.outputSampleRate = static_cast<int32_t>(task.sourceSampleRate);
}

} // namespace

QString WmaProfileDescription(const WmaInstance& writer, int32_t profile) {
    if (!writer || writer->SetProfileIndex(int16_t(profile)) != wmafile::kOk)
        return {};
    // The component cuts the text to the buffer it is given: a larger one until the text fits.
    std::u16string text;
    // Tries 256, 1024, 4096, 16384 and 65536 units; a text that fills even the last is kept as
    // cut.
    for (int32_t capacity = 256; capacity <= 65536; capacity *= 4) {
        std::u16string buffer(size_t(capacity), u'\0');
        if (writer->GetProfileDescription(buffer.data(), capacity) != wmafile::kOk)
            return {};
        text.assign(buffer.data());
        // A text of 255 units in a buffer of 256 may have been cut, so only 254 or fewer end the
        // search there.
        if (text.size() + 1 < size_t(capacity))
            break;
    }
    return QString::fromStdU16String(text);
}

QString WmaProfileDescription(int32_t profile) {
    return WmaProfileDescription(WmaComponents::ownerWriter(), profile);
}

const AudioFormatEntry kWmaFormat = {
    .code = AudioFormat::Wma,
    .menuText = "WMA",
    .cliName = "WMA",
    .extension = "wma",
    .filterBit = 4,
    .dialogFilter = "Wma File (*.wma)",
    .decode = DecodeWma,
    .encode = EncodeWma,
    .writeTags = WriteAsfTags,
    .writeAlbumGain = WriteWmaAlbumGain,
    .readProperties = ReadWmaProperties,
    .bitrateInKibibits = false,
    .listsHeaderRate = true,
    .tagsReadable = AsfHeaderIsPlausible,
    .readCover = ReadWmaCover,
    .settingKeys = kKeys,
    .summary = Summary,
    .shapeOutput = ShapeOutput,
    .leaseReadingContext = LeaseWmaReadingContext,
    .startUp = StartWma,
    .startsUpOnlyWhenUsed = true,
};
