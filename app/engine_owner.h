// EngineOwner: the process-wide objects the converter creates once at start-up for the engine, and the
// start-up messages when they cannot be created.
#pragma once

#include "batch/engine_startup.h"
#include "engine/pipeline/sample_buffers.h"

class QLocale;
class QWidget;

// Lives from start-up to the end of the program, on the user-interface thread.
struct EngineOwner {
    EngineResources formats; // what the formats' start-ups created, filled by CheckEngineStartup
    SampleBufferOwner buffers;
};

// Starts the engine (StartEngine) and shows its messages as boxes, one after another. False when the
// program cannot go on: it then ends with exit code 1.
bool CheckEngineStartup(EngineOwner& engine, QWidget* parent = nullptr);

// On a system whose locale is Korean (South Korea) the converter releases its sample buffers at
// start-up, so no conversion runs there: a batch then logs why and ends.
bool IsKoreanLocale(const QLocale& locale);
