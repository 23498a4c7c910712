// The file list's totals (files, size, play time) and the status bar texts that show them.
#pragma once

#include <QString>
#include <cstdint>

struct ListTotals {
    int32_t fileCount = 0;
    double totalSizeMB = 0;
    double totalDuration = 0; // seconds
};

// "%02d:%02d:%02d" of a play time truncated to whole seconds; the hours are not limited to two digits.
QString TotalsTime(double seconds);
// "No file", or "%d file(s)   %.2f MB   %02d:%02d:%02d".
QString ListTotalsText(const ListTotals& totals);
// "No file selected", or "%d file(s) selected, %.2f MB   %02d:%02d:%02d".
QString SelectionTotalsText(const ListTotals& selected);
