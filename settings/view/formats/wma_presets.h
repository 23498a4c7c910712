// The WMA page's preset list: a fixed text for each profile number, 12 to 55, as the list has always
// read, and what our encoder really makes of a profile where that differs.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// One entry of the list: its fixed text, and a note for its tooltip where the encoder's profile makes
// something other than the text says (empty otherwise).
struct WmaPresetEntry {
    QString text;
    QString note;
};

// The fixed text for a profile number; empty outside 12 to 55.
QString BuiltInWmaPreset(int32_t profile);

// Every preset, profile 12 first, each compared with what `describe` says the profile makes (the
// writing WMA instance's description; it may be empty, and then no entry has a note).
std::vector<WmaPresetEntry> DescribedWmaPresets(const std::function<QString(int32_t profile)>& describe);
