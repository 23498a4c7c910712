// How a front end sets one of a format's Config.ini numbers from a text, such as sonavert-cli's
// "--bitrate 192": the option's name, how its text maps onto the stored number, and its help. The
// ranges are the setting key's own, so no front end restates a format's ranges.
#pragma once

#include <cstdint>
#include <span>

struct FormatOptionChoice {
    const char* name; // as typed, compared without regard to case
    int32_t value;    // as stored
};

struct FormatOption {
    enum class Kind {
        Number,     // a whole number from the key's lowest value to its highest, stored as it is
        TableIndex, // a number of `table`, stored as its index; the table's 0 is typed as `zeroName`
        Choice,     // one of `choices`
    };
    const char* name;      // without the dashes; formats that mean the same by it share the name
    const char* valueName; // what the help calls the value, e.g. "KBPS"
    const char* help;      // what it sets, without the format's name, e.g. "bit rate per stereo pair"
    Kind kind = Kind::Number;
    std::span<const uint32_t> table = {};
    const char* zeroName = nullptr;
    std::span<const FormatOptionChoice> choices = {};
    // Named values stored in the setting key's `sourceField` instead (the source's own rate or channels),
    // so that the key itself keeps the values older settings hold; typed and listed after the others.
    std::span<const FormatOptionChoice> beyond = {};
};
