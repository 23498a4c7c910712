// The per-task driver and the encoder thread: the threaded pipeline that converts one task.
#pragma once

#include "engine/pipeline/task_run.h"

#include <chrono>
#include <functional>
#include <memory>

// How long a task's driver waits for each of its stage threads before it gives up on them.
inline constexpr std::chrono::milliseconds kStageWaitLimit{10000};

// Runs on the batch worker: starts the encoder (or resample) thread, then decodes on this thread.
// Returns 1 when the decoder finished normally, 0 on failure. When it returns, the stage threads may
// still be draining; ConvertTaskAndWait waits for them.
int ConvertTask(const std::shared_ptr<TaskRun>& run);

// How a task ended once its stage threads were waited for.
struct TaskEnd {
    int decoderResult = 0;  // what ConvertTask returned
    bool converted = false; // `running` still 1: no stage failed, nothing was cancelled or abandoned
    bool abandoned = false; // a stage thread did not end in time and may still use the run
};

// Converts one task on the calling thread and waits for its stage threads, each at most `waitLimit`.
// A stage that does not end in time is abandoned: `running` drops, the error line is logged, and the
// stage keeps its run (buffers, counters, leased instances) until it really ends.
TaskEnd ConvertTaskAndWait(const std::shared_ptr<TaskRun>& run, std::chrono::milliseconds waitLimit);

// Body of the encoder thread: encodes `encoderInput` into the destination, then writes its tags.
void RunEncoder(const std::shared_ptr<TaskRun>& run);

// Starts RunEncoder on a new thread and records it as the control's encoderThread. Used by the
// per-task driver and by the resample stage. False, with the error logged and `running` cleared, when
// the system refused the thread.
bool StartEncoderThread(const std::shared_ptr<TaskRun>& run);

// Starts a thread of a task or batch under `control`, with `ended` run once it ended (see
// StageThread::start). Null, with the error logged and the control's `running` cleared, when the system
// refused it.
std::shared_ptr<StageThread> StartStageThread(ConversionControl& control, std::function<void()> body,
                                              std::function<void()> ended = {});
