// Whether an output converted earlier can stand for converting its source again.
#pragma once

#include "engine/conversion_task.h"
#include "engine/formats/reading_contexts.h"
#include "engine/media_properties.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

class QFileInfo;

// Two lengths of one stream agree within one frame of the formats written (the encoders' delay and
// padding, which readers may count, stay within it) at `sampleRate` (0 when the reader gave none).
bool LengthsAgree(double seconds, double expectedSeconds, uint32_t sampleRate);

// True when `output` is a regular file, no older than `source`, and complete: the list's own reader
// reads it, and its length is the source's (`sourceSeconds`) within one frame. A task that was
// cancelled, or cut off by a crash or a power cut, leaves a shorter file, which never counts.
bool OutputIsUpToDate(const QString& output, const QFileInfo& source, double sourceSeconds,
                      ReadingContexts& contexts);
// The same for a task's destination and source, with the length the task would write.
bool TaskOutputIsUpToDate(const CConversionTask& task, ReadingContexts& contexts);
// The same for each of `tasks`, read on up to `threads` threads at once (the calling one among them),
// each with reading contexts of its own; 1 where the output is up to date. Gives up, leaving the rest 0,
// once `keepGoing` returns false.
std::vector<char> FindUpToDateOutputs(std::span<const CConversionTask> tasks, int threads,
                                      const std::function<bool()>& keepGoing);
