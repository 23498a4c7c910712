// The resample/remix stage between the decoder and the encoder, for tasks that change rate or channels.
#pragma once

#include "engine/pipeline/task_run.h"

#include <memory>

// Body of the resample thread; starts the encoder thread itself. 1 after the chain ran, 0 on failure.
int RunResampler(const std::shared_ptr<TaskRun>& run);
