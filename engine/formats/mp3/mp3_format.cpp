/*
 * Presents MP3 to the engine as one table entry, kMp3Format, which gathers its names, its
 * functions and its settings. The option objects describe command-line arguments, and kKeys ties
 * each of them to a field of OutputSettings. Those fields mostly hold indices or mode numbers, not
 * final values. Summary turns them into a line of text, and ShapeOutput turns them into the
 * channel count and sample rate of a task, so both must read a number in the same way.
 */
#include "engine/formats/mp3/mp3_format.h"

#include "engine/formats/common_options.h"
#include "engine/formats/mp3/mp3_codec.h"
#include "engine/formats/mp3/mp3_resources.h"
#include "engine/formats/summary_text.h"

#include <array>

namespace {

// The setting is a position in BitrateTable, not a number of kbps; Summary looks the rate up in
// the same table.
const FormatOption kBitrateOption = {.name = "bitrate",
                                     .valueName = "KBPS",
                                     .help = "bit rate",
                                     .kind = FormatOption::Kind::TableIndex,
                                     .table = BitrateTable};
// These numbers are what mp3ChannelMode stores. ShapeOutput and ChannelModeText test them
// directly, so a changed number has to change there too.
const std::array<FormatOptionChoice, 5> kChannelModeChoices = {
    {{"auto", 0}, {"mono", 1}, {"stereo", 2}, {"joint", 3}, {"dual", 4}}};
const FormatOption kChannelModeOption = {.name = "channels",
                                         .valueName = "auto|mono|stereo|joint|dual",
                                         .help = "output channels",
                                         .kind = FormatOption::Kind::Choice,
                                         .choices = kChannelModeChoices};

const FormatOption kVbrOption = {.name = "vbr",
                                 .valueName = "on|off",
                                 .help = "variable bit rate at --quality (on) or the bit rate (off)",
                                 .kind = FormatOption::Kind::Choice,
                                 .choices = kOnOffChoices};
const FormatOption kQualityOption = {
    .name = "quality", .valueName = "Q", .help = "VBR quality (LAME's -V), V0 best"};
// The stored number is the part after "2.", so 2.3 is kept as 3, which is why the range in kKeys
// starts at 3 and not at 0.
const std::array<FormatOptionChoice, 2> kId3VersionChoices = {{{"2.4", 4}, {"2.3", 3}}};
const FormatOption kId3VersionOption = {.name = "id3",
                                        .valueName = "2.4|2.3",
                                        .help = "ID3v2 tag version",
                                        .kind = FormatOption::Kind::Choice,
                                        .choices = kId3VersionChoices};

// The first three are the keys MP3 has always had; the mode, quality and tag version came later, with
// defaults that leave an older file's outputs as they were, and stay out of a file until they are set.
const std::array<FormatSettingKey, 6> kKeys = {{
    {"MP3", "LameBits", true, 0, 16, &OutputSettings::mp3BitrateIndex, &kBitrateOption},
    {"MP3", "LameChannel", true, 0, 4, &OutputSettings::mp3ChannelMode, &kChannelModeOption},
    {"MP3", "Freq", true, 0, 9, &OutputSettings::mp3RateIndex, &kSampleRateOption},
    {"MP3", "VBR", false, 0, 1, &OutputSettings::mp3Vbr, &kVbrOption, nullptr, true},
    {"MP3", "VBRQuality", false, 0, 9, &OutputSettings::mp3VbrQuality, &kQualityOption, nullptr, true},
    {"MP3", "ID3Version", false, 3, 4, &OutputSettings::mp3Id3Version, &kId3VersionOption, nullptr, true},
}};

// Names only the two modes that are particular to MP3 and leaves the others to the shared text.
// Each text brings its own leading space and closing semicolon, because Summary appends it without
// a separator.
QString ChannelModeText(int32_t mode) {
    switch (mode) {
    case 3:
        return QStringLiteral(" Joint Stereo;");
    case 4:
        return QStringLiteral(" Dual Channel;");
    default:
        return SummaryChannelText(mode);
    }
}

// With VBR on, quality 2, rate index 0 and channel mode 3 this gives "MP3:  VBR V2; Automatic
// Frequency; Joint Stereo;".
QString Summary(const OutputSettings& s) {
    // The bit rate is looked up only when VBR is off, and then the index must already lie inside
    // BitrateTable.
    const QString mode =
        s.mp3Vbr != 0 ? QString::asprintf("VBR V%d;", s.mp3VbrQuality)
                      : QString::asprintf("CBR %3d kbps;", int(BitrateTable[size_t(s.mp3BitrateIndex)]));
    return QStringLiteral("MP3:  ") + mode +
           (s.mp3RateIndex != 0 ? QString::asprintf(" %5d Hz;", SummaryRate(s.mp3RateIndex))
                                : QStringLiteral(" Automatic Frequency;")) +
           ChannelModeText(s.mp3ChannelMode);
}

void ShapeOutput(CConversionTask& task, const OutputSettings& settings) {
    // Joint stereo and dual channel are ways to code two channels, so modes 2, 3 and 4 all ask for
    // 2, even from a mono source. Only mode 0 looks at the source.
    task.outputChannels = settings.mp3ChannelMode == 0   ? AutomaticChannels(task.sourceChannels)
                          : settings.mp3ChannelMode == 1 ? 1
                                                         : 2;
    // The source's rate goes along because index 0 stands for automatic and names no rate of its
    // own.
    task.outputSampleRate = RateFromIndex(settings.mp3RateIndex, task.sourceSampleRate);
}

} // namespace

const AudioFormatEntry kMp3Format = {
    .code = AudioFormat::Mp3,
    .menuText = "MP3",
    .cliName = "MP3",
    .extension = "mp3",
    .filterBit = 2,
    .dialogFilter = "Mp3 File ( *.mp3)",
    .decode = DecodeMp3,
    .encode = EncodeMp3,
    .writeTags = WriteMpegTags,
    .writeAlbumGain = WriteMp3AlbumGain,
    .readProperties = ReadMp3Properties,
    .bitrateInKibibits = false,
    .listsHeaderRate = false,
    .tagsReadable = nullptr,
    .readCover = ReadMp3Cover,
    .settingKeys = kKeys,
    .summary = Summary,
    .shapeOutput = ShapeOutput,
    .leaseReadingContext = LeaseMp3ReadingContext,
    .startUp = StartMp3,
};
