// The per-task driver and the encoder thread: the threaded pipeline that converts one task.
#pragma once

#include "task_run.h"

#include <memory>

// Runs on the batch worker: starts the encoder (or resample) thread, then decodes on this thread.
// Returns 1 when the decoder finished normally, 0 on failure. When it returns, the stage threads may
// still be draining; the batch runner waits for them.
int ConvertTask(const std::shared_ptr<TaskRun>& run);

// Body of the encoder thread: encodes `encoderInput` into the destination, then writes its tags.
void RunEncoder(const std::shared_ptr<TaskRun>& run);

// Starts RunEncoder on a new thread and records it as the control's encoderThread. Used by the
// per-task driver and by the resample stage.
void StartEncoderThread(const std::shared_ptr<TaskRun>& run);
