// Checking an output once it is written, by decoding it in full (the "Verify" setting).
#pragma once

#include "engine/pipeline/task_run.h"

#include <chrono>
#include <memory>

// Decodes the task's output with the reader and decoder the list uses, in the run's own buffers and
// under its control (so Pause holds it and Cancel stops it), and logs the result into the task's log.
// The output is good when a lossless one gives back exactly the samples its encoder wrote, and a lossy
// one decodes without error to the length its encoder was given, within one frame. A bad output is
// removed, when its name still refers to the file written, and the run's `running` is cleared, so the
// task counts as failed. True for a good output; false for a bad one and for a check that was stopped.
// Call once the task's stages have ended, with the run's createdOutput still open.
bool CheckWrittenOutput(const std::shared_ptr<TaskRun>& run, std::chrono::milliseconds waitLimit);
