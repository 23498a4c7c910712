/*
 * Builds the WMA preset list from a constant table and notes where the encoder's own description
 * disagrees. DescribedWmaPresets walks the profile range, gets each fixed text from
 * BuiltInWmaPreset and compares it with the callback's answer.
 */
#include "settings/view/formats/wma_presets.h"

#include "engine/formats/wma/wma_format.h"

#include <array>

namespace {

// What each profile produces, for the fixed preset texts.
struct WmaPreset {
    int kbps;
    int hertz;
    int channels;
    bool lowDelay;
};
// Row n belongs to profile kFirstWmaProfile + n. Too many rows fail to compile, but a missing one
// would leave a zeroed entry at the end.
constexpr std::array<WmaPreset, kLastWmaProfile - kFirstWmaProfile + 1> kWmaPresets = {{
    {0, 8000, 1, false},    {5, 8000, 1, false},    {6, 8000, 1, false},    {8, 8000, 1, false},
    {8, 11025, 1, false},   {10, 11025, 1, false},  {10, 16000, 1, false},  {12, 16000, 1, false},
    {12, 8000, 2, false},   {16, 16000, 1, false},  {16, 22050, 1, false},  {16, 16000, 2, false},
    {20, 22050, 1, false},  {20, 32000, 1, false},  {20, 44100, 1, false},  {20, 16000, 2, false},
    {20, 22050, 2, false},  {22, 22050, 2, false},  {24, 32000, 2, false},  {32, 44100, 1, false},
    {32, 22050, 2, false},  {32, 32000, 2, false},  {32, 44100, 2, false},  {40, 32000, 2, false},
    {48, 44100, 1, false},  {48, 32000, 2, false},  {48, 44100, 2, false},  {63, 48000, 2, true},
    {64, 44100, 2, false},  {64, 48000, 2, false},  {80, 44100, 2, false},  {95, 48000, 2, true},
    {96, 44100, 2, false},  {96, 48000, 2, false},  {127, 48000, 2, true},  {128, 44100, 2, false},
    {128, 48000, 2, false}, {160, 44100, 2, false}, {160, 48000, 2, false}, {191, 48000, 2, true},
    {192, 44100, 2, false}, {192, 48000, 2, false}, {256, 44100, 2, false}, {320, 44100, 2, false},
}};

} // namespace

QString BuiltInWmaPreset(int32_t profile) {
    if (profile < kFirstWmaProfile || profile > kLastWmaProfile)
        return {};
    // Profile 20 reads row 8, {12, 8000, 2, false}: 12 kbps, 8000 Hz, Stereo, CBR. The range check
    // above keeps the index inside the table.
    const WmaPreset& preset = kWmaPresets[size_t(profile - kFirstWmaProfile)];
    return QString::asprintf(" WMA 9.2 %4dkbps; %5d Hz; %6s; %s;", preset.kbps, preset.hertz,
                             preset.channels == 1 ? "Mono" : "Stereo",
                             preset.lowDelay ? "Low Delay CBR" : "CBR");
}

std::vector<WmaPresetEntry> DescribedWmaPresets(const std::function<QString(int32_t profile)>& describe) {
    std::vector<WmaPresetEntry> presets;
    // One entry per profile in rising order, since the WMA page turns a list position into a
    // profile by adding kFirstWmaProfile.
    for (int32_t profile = kFirstWmaProfile; profile <= kLastWmaProfile; ++profile) {
        const QString text = BuiltInWmaPreset(profile);
        // Calling an empty std::function would throw, hence the test.
        const QString described = describe ? describe(profile) : QString();
        // simplified() collapses runs of spaces, so the padding from the %4d, %5d and %6s widths
        // does not count as a difference. An empty description gives no note.
        const bool differs = !described.isEmpty() && described.simplified() != text.simplified();
        presets.push_back(
            {text, differs ? QStringLiteral("Sonavert encodes this preset as: %1").arg(described.trimmed())
                           : QString()});
    }
    return presets;
}
