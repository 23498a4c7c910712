// The WAV decoder and encoder, both on libsndfile.
#pragma once

#include "engine/pipeline/task_run.h"

// Producer of decodedBuffer on the worker thread; 0 when the source cannot be opened.
int DecodeWav(TaskRun& run);
// Encoder on the encoder thread, in the codec wavSubFormat names: 8-bit unsigned, 16- or 24-bit signed
// PCM, or 32-bit float.
int EncodeWav(TaskRun& run);
