// The loops that every decoder (producer) and every encoder shares.
#pragma once

#include "output_settings.h"
#include "task_run.h"
#include "tick_count.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace stage {

inline void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Producers do not look at `paused`: they wait here, 1 ms at a time, until the consumer has made room
// for a whole block. False when `running` dropped while waiting.
inline bool WaitForSpace(const TaskRun& run, const SampleRingBuffer& output, uint32_t blockSize) {
    while (run.isRunning()) {
        if (output.FreeSpace() >= blockSize)
            return true;
        SleepMs(1);
    }
    return false;
}

// The encoder loop up to, not including, finishing the encoder. `encodeChunk(samples, n)` converts and
// writes one chunk; it returns false after reporting a failure that ends the loop at once.
// Returns false when a chunk failed.
template <typename EncodeChunk>
bool RunEncoderLoop(TaskRun& run, uint32_t chunkSize, int32_t* chunk, EncodeChunk&& encodeChunk) {
    ConversionControl& control = *run.control;
    CConversionTask& task = run.task;
    SampleRingBuffer& input = *task.encoderInput;
    const float secondsPerSample = static_cast<float>(SecondsOfSamples(task, 1));

    uint32_t noted = TickCount();
    while (control.isRunning()) {
        if (control.isPaused()) {
            SleepMs(100);
            continue;
        }
        if (TickCount() - noted > 100) {
            noted = TickCount();
            control.reportProgress(task, false);
        }

        bool last = false;
        uint32_t n = chunkSize;
        const uint32_t available = input.Available();
        if (available < chunkSize) {
            if (task.decoderRunning == 1 || task.resamplerRunning == 1) {
                SleepMs(1);
                continue;
            }
            n = available;
            last = true;
        }

        input.Read(chunk, n);
        if (!encodeChunk(static_cast<const int32_t*>(chunk), n))
            return false;

        control.samplesDoneFile.fetch_add(n, std::memory_order_relaxed);
        control.samplesDoneTotal.fetch_add(n, std::memory_order_relaxed);
        const float seconds = static_cast<float>(n) * secondsPerSample;
        control.secondsDoneTotal.fetch_add(seconds, std::memory_order_relaxed);
        control.secondsDoneFile.fetch_add(seconds, std::memory_order_relaxed);
        if (last)
            break;
    }
    return true;
}

} // namespace stage
