// The MP3 stages: the decoder on libmpg123 and the encoder through the LAME encoder library.
#pragma once

#include "engine/pipeline/task_run.h"

// Producer of decodedBuffer on the worker thread: 32-bit samples at the listed rate and channel count.
// 1 at the end of the stream (also an early end at damage) or when `running` drops; 0 when mpg123
// cannot deliver that format, the source holds no MPEG audio or no Mpg123Library exists.
int DecodeMp3(TaskRun& run);

// Encoder on the encoder thread, through lame_enc.so in the program folder: the settings' constant bit
// rate or LAME's variable one at their quality, their channel mode, and a header frame that counts the
// stream's frames (Info for a constant bit rate, Xing with its seek table for a variable one). With
// run.chunkThreads > 1, a stream longer than a chunk at a rate LAME keeps is encoded in chunks on that
// many threads and joined into one such stream (mp3_chunked_encoder.h). 1 after a completed run, 0 when
// the library, the output file or the stream cannot be set up or encoding fails.
int EncodeMp3(TaskRun& run);
