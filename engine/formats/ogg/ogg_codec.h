// The Ogg Vorbis decoder (vorbisfile over callbacks of our own) and encoder (libvorbis and libogg,
// writing the Ogg pages itself).
#pragma once

#include "engine/pipeline/task_run.h"

// Producer of decodedBuffer on the worker thread. 1 at the end of the stream or when `running` drops;
// 0 when the source cannot be opened, is not Ogg Vorbis, fails to read or changes its channel count or
// rate between links.
int DecodeOgg(TaskRun& run);
// Encoder on the encoder thread: variable bit rate at the oggQuality setting, an empty comment header.
// 0 when the encoder cannot be set up, the output cannot be created or a write fails.
int EncodeOgg(TaskRun& run);
