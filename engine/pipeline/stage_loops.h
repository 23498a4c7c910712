// The loops that every decoder (producer) and every encoder shares.
#pragma once

#include "engine/output_settings.h"
#include "engine/pipeline/task_run.h"
#include "engine/pipeline/tick_count.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <thread>

namespace stage {

inline void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The samples of a block or chunk of `wantedFrames` frames that a stage may move through `ring` at once:
// whole frames, at least one, and never more than half the ring. A producer waits for room for a whole
// block and a consumer for a whole chunk, so when the two together ask for more than the ring holds,
// each waits for the other for ever (a one-second WMA chunk at 192 kHz with six channels, a 4096-frame
// block of a 256-channel WAV).
inline uint32_t SamplesThatFit(const SampleRingBuffer& ring, uint32_t channels, uint32_t wantedFrames) {
    channels = std::max(channels, 1u);
    const uint32_t framesThatFit = std::max(ring.capacity() / 2 / channels, 1u);
    return std::min(wantedFrames, framesThatFit) * channels;
}

// Hands a decoder's block to the decoded ring, which has room for it; of a task that converts part of
// its source, only the samples inside the range go on. A source whose loudness is measured is measured
// here, on the decoder's thread, beside the encoder rather than in its way: the meter's true-peak
// oversampling costs about as much as an MP3 encoder, while decoding costs little.
inline void PassDecoded(TaskRun& run, SampleRingBuffer& output, const int32_t* samples, uint32_t count) {
    const SourceRange::Slice slice = run.range.cut(count);
    if (slice.count == 0)
        return;
    if (run.loudness)
        run.loudness->add(samples + slice.offset, slice.count);
    if (run.hashSource)
        run.sourcePcm.add(samples + slice.offset, slice.count);
    if (run.gain == 1.0) {
        output.Write(samples + slice.offset, slice.count);
        return;
    }
    // A normalised source: scaled on the way, rounded and held within full scale, a stretch of whole
    // frames at a time, so the stages after see whole frames as they always do.
    constexpr uint32_t kScratch = 4096;
    int32_t scaled[kScratch];
    const uint32_t channels = std::clamp(run.task.sourceChannels, 1u, kScratch);
    const uint32_t stretch = kScratch / channels * channels;
    const int32_t* from = samples + slice.offset;
    for (uint32_t done = 0; done < slice.count;) {
        const uint32_t n = std::min(stretch, slice.count - done);
        for (uint32_t i = 0; i < n; ++i) {
            const double value = std::nearbyint(from[done + i] * run.gain);
            scaled[i] = int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
        }
        output.Write(scaled, n);
        done += n;
    }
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

// WaitForSpace for a decoder, on the decoder's thread: also false once the task's range of the source
// has been handed on in full, so that every decoder ends as it would after a cancel, without decoding
// the rest of the file.
inline bool WaitToDecode(const TaskRun& run, const SampleRingBuffer& output, uint32_t blockSize) {
    return !run.range.passedOn() && WaitForSpace(run, output, blockSize);
}

// What the encoder takes from its input next.
struct ChunkPlan {
    enum Kind { Wait, Chunk, Last } kind;
    uint32_t count; // samples to read; for Last, whatever the producers left
};

// A whole chunk while one is there; otherwise wait while a producer still runs; once every producer
// has ended, the rest is the last chunk. The count is read again after the flags: a producer writes its
// last block and only then clears its flag, so a count read before the flag may miss that block.
template <typename ProducerRunning>
ChunkPlan PlanChunk(const SampleRingBuffer& input, uint32_t chunkSize, ProducerRunning&& producerRunning) {
    if (input.Available() >= chunkSize)
        return {ChunkPlan::Chunk, chunkSize};
    if (producerRunning())
        return {ChunkPlan::Wait, 0};
    const uint32_t available = input.Available();
    if (available >= chunkSize)
        return {ChunkPlan::Chunk, chunkSize};
    return {ChunkPlan::Last, available};
}

// The encoder loop up to, not including, finishing the encoder. `encodeChunk(samples, n)` converts and
// writes one chunk; it returns false after reporting a failure that ends the loop at once. `chunk`
// holds `chunkSize` samples, which SamplesThatFit has sized. Returns false when a chunk failed.
template <typename EncodeChunk>
bool RunEncoderLoop(TaskRun& run, uint32_t chunkSize, int32_t* chunk, EncodeChunk&& encodeChunk) {
    ConversionControl& control = *run.control;
    CConversionTask& task = run.task;
    SampleRingBuffer& input = *task.encoderInput;
    const float secondsPerSample = static_cast<float>(SecondsOfSamples(task, 1));
    const auto producerRunning = [&task] { return task.decoderRunning == 1 || task.resamplerRunning == 1; };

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

        const ChunkPlan plan = PlanChunk(input, chunkSize, producerRunning);
        if (plan.kind == ChunkPlan::Wait) {
            SleepMs(1);
            continue;
        }
        const uint32_t n = plan.count;
        input.Read(chunk, n);
        if (!encodeChunk(static_cast<const int32_t*>(chunk), n))
            return false;

        control.countDone(n, static_cast<float>(n) * secondsPerSample);
        if (plan.kind == ChunkPlan::Last)
            break;
    }
    return true;
}

} // namespace stage
