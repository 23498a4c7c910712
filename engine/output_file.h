// Creating an encoder's output file without ever replacing an existing one.
#pragma once

#include "task_run.h"

// Creates the task's destination exclusively for reading and writing, so that a file that appeared
// after the batch runner picked the name is never replaced. Returns the descriptor, or -1 with errno
// set. On success the run records that this encoder created the file: only such a file gets tags.
int CreateOutputFile(TaskRun& run);
