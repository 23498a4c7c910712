// Copying a lossy source as it is, byte for byte, in place of converting it: a device's MP3, Ogg Vorbis,
// Opus, AAC or WMA file is not encoded a second time. The copy goes into the destination the batch
// reserved under the same naming rules as a conversion's output.
#pragma once

#include "engine/pipeline/task_run.h"

// Copies the task's source into its destination (the reserved file, else one created exclusively) on the
// calling job thread, checking for a cancel between blocks, and counts the source's samples as done. True
// when every byte was written; otherwise the reason is logged, the run stopped, and what was written
// stays (as a conversion's incomplete output does).
bool CopySourceAsItIs(TaskRun& run);

// "Copied as it is (lossy source): DESTINATION".
QString CopiedAsItIsText(const QString& destination);
// The batch's last lines: "N of M files copied as they are (lossy sources)."
QString CopiedAsTheyAreText(int copied, size_t taskCount);
