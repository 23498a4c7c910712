// Whether an output converted earlier can stand for converting its source again.
#pragma once

#include "engine/conversion_task.h"
#include "engine/media_properties.h"

#include <QString>

class QFileInfo;

// True when `output` is a regular file, no older than `source`, and complete: the list's own reader
// reads it, and its length is the source's (`sourceSeconds`) within one frame. A task that was
// cancelled, or cut off by a crash or a power cut, leaves a shorter file, which never counts.
bool OutputIsUpToDate(const QString& output, const QFileInfo& source, double sourceSeconds,
                      const MediaReaderHandles& handles);
// The same for a task's destination and source, with the length the task would write.
bool TaskOutputIsUpToDate(const CConversionTask& task, const MediaReaderHandles& handles);
