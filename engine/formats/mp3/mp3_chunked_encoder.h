// The MP3 encoder's chunked path: the task's stream cut into chunks that LAME streams of their own
// encode on worker threads, joined into one stream with one header frame (see mp3_chunk_joiner.h).
#pragma once

#include "engine/formats/mp3/lame_library.h"
#include "engine/formats/mp3/mp3_chunk_encoder.h"
#include "engine/pipeline/task_run.h"

// Runs on the encoder thread in place of the single stream, on run.chunkThreads worker threads; creates
// the output itself. 1 after a completed run, 0 when the output cannot be created, a chunk cannot be
// encoded or joined, or the run was cancelled.
int EncodeMp3Chunked(TaskRun& run, const LameEntryPoints& lame, const lame_enc::LameConfig& config,
                     const mp3::StreamShape& shape);
