#include "batch/progress_texts.h"

#include <algorithm>
#include <cstdint>

QString PercentText(float percent) {
    return QString::asprintf("%5.2lf%%", double(std::min(percent, 100.0f)));
}

QString SpeedText(float secondsDone, float elapsed) {
    return QString::asprintf(" %5.2fx", double(secondsDone / elapsed));
}

QString ClockText(float seconds) {
    // Truncated as an unsigned count, so a clock of 1193 hours and more still reads right.
    const auto s = static_cast<uint32_t>(std::max(seconds, 0.0f));
    return QString::asprintf("%02u:%02u:%02u", s / 3600, (s % 3600) / 60, s % 60);
}

float TimeLeft(float percent, float elapsed) {
    return (100.0f - percent) * elapsed / percent;
}

QString LogNumberText(int number) {
    return QString::asprintf("%03d ", number);
}

QString AbortingText() {
    return QStringLiteral("Aborting, Please Wait...");
}

QString FinishedText() {
    return QStringLiteral("Finished converting, all done ^_^");
}
