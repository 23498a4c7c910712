#include "filelist/list_totals.h"

QString TotalsTime(double seconds) {
    // Whole seconds as an unsigned 32-bit count, as the status bar has always shown them.
    const auto whole = uint32_t(int64_t(seconds));
    return QString::asprintf("%02u:%02u:%02u", whole / 3600, (whole % 3600) / 60, whole % 60);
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
