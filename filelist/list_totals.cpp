#include "filelist/list_totals.h"

#include "engine/time_text.h"

QString TotalsTime(double seconds) {
    // Whole seconds as an unsigned 32-bit count, as the status bar has always shown them.
    return HoursMinutesSeconds(uint32_t(int64_t(seconds)));
}

QString ListTotalsText(const ListTotals& totals) {
    if (totals.fileCount == 0)
        return QStringLiteral("No file");
    return QString::asprintf("%d file(s)   %.2f MB   ", totals.fileCount, totals.totalSizeMB) +
           TotalsTime(totals.totalDuration);
}

QString SelectionTotalsText(const ListTotals& selected) {
    if (selected.fileCount == 0)
        return QStringLiteral("No file selected");
    return QString::asprintf("%d file(s) selected, %.2f MB   ", selected.fileCount, selected.totalSizeMB) +
           TotalsTime(selected.totalDuration);
}
