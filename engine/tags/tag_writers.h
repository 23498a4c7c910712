// The tag writers: after the encoder has closed its output, the writer of the output's format copies
// the task's eight tag texts and an encoder text into the file with TagLib, and then what else of the
// source's tags the output's tags can hold (engine/carried_tags.h). They run on the encoder thread of
// the task. Each format's writer is declared with its format table entry.
#pragma once

#include "engine/pipeline/task_run.h"

// The writer of the task's outputFormat; a format without tags of ours and unknown formats give 1.
int WriteOutputTags(TaskRun& run);
