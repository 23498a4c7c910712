// The WMA decoder and encoder: both hand the audio to the WMA file component, exchanging 16-bit PCM.
#pragma once

#include "engine/pipeline/task_run.h"

// Producer of decodedBuffer on the worker thread, through the reading instance. A failing component
// call raises WmaCallFailed, which the per-task driver reports.
int DecodeWma(TaskRun& run);
// Encoder on the encoder thread, through the writing instance, with the batch's profile. A failing
// component call raises WmaCallFailed, which the encoder thread reports.
int EncodeWma(TaskRun& run);
