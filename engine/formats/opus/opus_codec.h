// The Ogg Opus decoder (opusfile) and encoder (libopusenc, writing through the created output's
// descriptor).
#pragma once

#include "engine/pipeline/task_run.h"

// Producer of decodedBuffer on the worker thread, always at 48 kHz, the only rate Opus decodes to. 1 at
// the end of the stream or when `running` drops; 0 when the source cannot be opened, is not Ogg Opus,
// fails to read or changes its channel count between links.
int DecodeOpus(TaskRun& run);
// Encoder on the encoder thread: the task's output rate goes in as it is (libopusenc resamples to
// 48 kHz and records the rate in the header), at the opusBitrate and opusVbr settings. 0 when the
// encoder cannot be set up, the output cannot be created or a write fails.
int EncodeOpus(TaskRun& run);
