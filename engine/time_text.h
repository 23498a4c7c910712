// How every play time and clock of the program is written: hours, minutes and seconds as
// "%02d:%02d:%02d", the hours not limited to two digits. Each caller turns its own seconds into a whole
// count first, since the list, its totals and the progress clocks treat fractions and out-of-range
// values each in their own way.
#pragma once

#include <QString>
#include <cstdint>

inline QString HoursMinutesSeconds(uint32_t seconds) {
    return QString::asprintf("%02u:%02u:%02u", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}
