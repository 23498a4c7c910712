// The WAV decoder and encoder, both on libsndfile.
#pragma once

#include "engine/pipeline/task_run.h"

// Producer of decodedBuffer on the worker thread; 0 when the source cannot be opened.
int DecodeWav(TaskRun& run);
// Encoder on the encoder thread: 16-bit signed PCM, or 8-bit unsigned when wavSubFormat is 0.
int EncodeWav(TaskRun& run);
