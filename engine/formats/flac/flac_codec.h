// The FLAC decoder and encoder, both on libFLAC's stream interfaces.
#pragma once

#include "engine/pipeline/task_run.h"

// Producer of decodedBuffer on the worker thread: every sample left-justified to 32 bits. 1 at the end
// of the stream or when `running` drops; 0 when the source cannot be opened, is not FLAC, or a frame
// cannot be decoded (what came before it has been passed on).
int DecodeFlac(TaskRun& run);
// Encoder on the encoder thread at the flacCompression level, keeping the source's bit depth where it
// is 16 or 24 bits. 0 when the encoder cannot be set up, the output cannot be created or a write fails.
int EncodeFlac(TaskRun& run);
