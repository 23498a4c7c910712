/*
 * Turns progress figures into text with functions that keep no state, so the caller must see to it
 * that no divisor is zero.
 */
#include "batch/progress_texts.h"

#include "engine/time_text.h"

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
    return HoursMinutesSeconds(static_cast<uint32_t>(std::max(seconds, 0.0f)));
}

float TimeLeft(float percent, float elapsed) {
    // Assumes the pace so far holds: 25 percent done in 30 seconds leaves 75 * 30 / 25 = 90
    // seconds.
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
