// The M4A decoder (FFmpeg's demuxer and decoders, for AAC and ALAC alike) and the two encoders, which
// share the M4A muxer writing through the created output's descriptor.
#pragma once

#include "engine/pipeline/task_run.h"

// Producer of decodedBuffer on the worker thread, whichever codec the file's first audio stream holds:
// every sample left-justified to 32 bits, the encoder delay and the padding the file's edit list names
// trimmed away. 1 at the end of the stream or when `running` drops; 0 when the source cannot be opened,
// holds no audio FFmpeg decodes, or a read or a packet fails (what came before has been passed on).
int DecodeM4a(TaskRun& run);
// AAC (FFmpeg's own encoder) at the aacBitrate or, with aacVbr, the aacQuality setting. 0 when the
// encoder cannot be set up, the output cannot be created or a write fails.
int EncodeAac(TaskRun& run);
// Apple Lossless, keeping the source's bit depth where it is 16 or 24 bits (as FLAC does). 0 when the
// encoder cannot be set up, the output cannot be created or a write fails.
int EncodeAlac(TaskRun& run);
