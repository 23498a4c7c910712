// The lines a batch logs around each task and at its end, shared by the one-at-a-time runner and the
// runner of several tasks at once, so both logs read alike.
#pragma once

#include "engine/conversion_task.h"
#include "engine/pipeline/conversion_control.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace tasklog {

extern const QString kSeparator;
// Logged when a batch starts without sample buffers: its owner released them.
extern const QString kNoSampleBuffers;

// A path as the log shows it.
QString Shown(const QString& path);
// The source of a task as the log and the window show it: its path, and for a track of an album image
// also where in the image the track lies.
QString ShownSource(const CConversionTask& task);
// Seconds between two ticks; the difference is unsigned, so a wrap of the counter is harmless.
float SecondsSince(uint32_t startTick);

void LogFolderFailure(const QString& folder, ConversionObserver& log);
// Names an output that is left on disk incomplete because a thread of its task may still write it; also
// the program's last words for each such file.
QString IncompleteOutputLeftText(const QString& path);
// "Start a new converting task.", the source and the destination.
void LogTaskStart(const CConversionTask& task, ConversionObserver& log);
// The time and speed of a converted task and its status line; only the status for one that failed.
void LogTaskEnd(bool converted, uint32_t taskStart, const ConversionControl& control,
                ConversionObserver& log);
// The separator and the totals of a completed batch of more than one task, and how many of its tasks
// were skipped as up to date; then, for a batch that went on after failures, how many failed and which.
void LogBatchEnd(size_t taskCount, uint32_t batchStart, const ConversionControl& control, int skipped,
                 const std::vector<QString>& failedSources, ConversionObserver& log);
// The last line of a batch that stopped at a failed task.
void LogBatchStopped(int converted, size_t taskCount, ConversionObserver& log);
// A task whose complete output is no older than its source.
QString SkippedUpToDateText(const QString& output);

} // namespace tasklog
