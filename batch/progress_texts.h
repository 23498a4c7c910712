// The figures of the progress window as text: percentages, speeds, clock times and log line numbers.
// Shared with the command line, which prints the same figures.
#pragma once

#include <QString>

// "%5.2lf%%", at most 100.
QString PercentText(float percent);
// " %5.2fx": seconds of audio converted per second of wall time.
QString SpeedText(float secondsDone, float elapsed);
// Whole seconds as "%02d:%02d:%02d"; hours are not limited to two digits, negative times show zero.
QString ClockText(float seconds);
// Seconds still to go when `percent` of the work took `elapsed` seconds; `percent` must be above 0.
float TimeLeft(float percent, float elapsed);
// The log's line number: "%03d " (at least three digits and a blank).
QString LogNumberText(int number);
// Shown while a cancel waits for the batch's threads: the window's title, a line on the terminal.
QString AbortingText();
// The line that ends the log of a completed batch.
QString FinishedText();
