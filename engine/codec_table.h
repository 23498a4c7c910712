// Which decoder and which encoder serve each format code.
#pragma once

#include "engine/task_run.h"

#include <cstdint>

// Both return 1 after a completed run and 0 after a reported failure.
using DecoderFunction = int (*)(TaskRun& run);
using EncoderFunction = int (*)(TaskRun& run);

// Null for a code that no stage serves.
DecoderFunction DecoderFor(int32_t format);
EncoderFunction EncoderFor(int32_t format);
