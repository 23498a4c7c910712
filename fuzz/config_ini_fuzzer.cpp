// Fuzzes the reading of Config.ini: the settings store's LoadSettings, which must leave every number
// in its range whatever the file holds, and the private-profile file under it, which must keep a
// written value across a save and a fresh load whatever else the file holds.
#include "engine/formats/format_table.h"
#include "fuzz/fuzz_support.h"
#include "platform/private_profile/private_profile.h"
#include "settings/settings_store.h"

namespace {

// One row of the table below: both bounds are inclusive, and `name` is the text printed when the
// value falls outside them.
struct Range {
    const char* name;
    int32_t value;
    int32_t lowest;
    int32_t highest;
};

void RequireInRanges(const ConverterSettings& s) {
    const OutputSettings& o = s.output;
    const Range ranges[] = {
        {"OutputFormat", o.outputFormat, 1, 8},       {"SameAsSrc", s.sameAsSource, 0, 1},
        {"Filter", s.ExtensionFilter, 0, 255},        {"WAV SubFormat", o.wavSubFormat, 0, 3},
        {"WAV Freq", o.wavRateIndex, 0, 9},           {"WAV Channel", o.wavChannels, 0, 2},
        {"LameBits", o.mp3BitrateIndex, 0, 16},       {"LameChannel", o.mp3ChannelMode, 0, 4},
        {"MP3 Freq", o.mp3RateIndex, 0, 9},           {"Profile", o.wmaProfileIndex, 12, 55},
        {"OGG Channel", o.oggChannels, 0, 2},         {"OGG Freq", o.oggRateIndex, 0, 9},
        {"QualityCompression", o.oggQuality, -1, 10}, {"FLAC Compression", o.flacCompression, 0, 8},
        {"OPUS Bitrate", o.opusBitrate, 6, 256},      {"OPUS VBR", o.opusVbr, 0, 1},
        {"AAC Bitrate", o.aacBitrate, 32, 320},       {"AAC VBR", o.aacVbr, 0, 1},
        {"AAC Quality", o.aacQuality, 1, 5},
    };
    for (const Range& range : ranges)
        Require(range.value >= range.lowest && range.value <= range.highest, range.name);
    // Within the ranges, only codes that name an output format and filter bits that name a format.
    Require(IsOutputFormat(o.outputFormat), "OutputFormat names an output format");
    int32_t formatBits = 0;
    for (const AudioFormatEntry& format : AudioFormats())
        formatBits |= format.filterBit;
    Require((s.ExtensionFilter & ~formatBits) == 0, "Filter holds format bits only");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLibraries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = WriteFuzzInput(data, size, QStringLiteral("Config.ini"));

    // Built anew from the defaults for each input, so nothing read from an earlier file can carry
    // over.
    ConverterSettings settings = DefaultSettings();
    const bool loaded = LoadSettings(settings, path, [](const QString&) {});
    Require(loaded, "a readable Config.ini was refused");
    RequireInRanges(settings);
    // An empty folder fails here too, since an empty string ends with no character.
    Require(settings.OutputFolder.endsWith(u'/'), "the output folder lacks its trailing separator");

    // The second half loads the same arbitrary file directly, so the value written below has to
    // survive among whatever sections and lines the input left in the profile.
    PrivateProfile profile;
    Require(profile.load(path), "a readable file failed to load");
    const QString section = QStringLiteral("OUTPUT");
    const QString key = QStringLiteral("DesDir");
    // The accented letters lie outside ASCII, so a save and a load that disagree on the text
    // encoding would change the value and fail the comparison.
    const QString value = QStringLiteral("/music/été/");
    Require(profile.writeString(section, key, value), "a plain value could not be written");
    // Saving under another name and loading into a new object means the value can come only from
    // what save wrote, not from the input file or the first profile's memory.
    const QString saved = FuzzFilePath(QStringLiteral("Saved.ini"));
    Require(profile.save(saved), "the profile could not be saved");
    PrivateProfile reloaded;
    Require(reloaded.load(saved), "the saved profile failed to load");
    // The default is an empty string, which differs from the value, so a lost key fails just as a
    // garbled one does.
    Require(reloaded.readString(section, key, QString()) == value, "a written value did not come back");
    return 0;
}
