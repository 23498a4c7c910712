// Normalising the volume needs a source's loudness before its first sample is written, so a normalised
// source is read once to measure it, then converted.
#pragma once

#include "engine/conversion_task.h"
#include "engine/loudness/loudness_meter.h"
#include "engine/pipeline/conversion_control.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Decodes the task's source in full in `owner`'s buffers, under its control, feeding a meter. Null when
// the source does not decode to its end (the decoder has logged why) or the owner was stopped. Each
// block's samples (all channels) are added to `decoded` when given.
std::shared_ptr<LoudnessMeter> MeasureSource(const CConversionTask& task,
                                             const std::shared_ptr<ConversionControl>& owner,
                                             std::chrono::milliseconds waitLimit,
                                             std::atomic<uint64_t>* decoded = nullptr);

// How many samples of the task's source (all channels) a measurement reads: its range, or the whole
// source as the task's expected output says; 0 when it cannot be told.
uint64_t SourceSamplesToMeasure(const CConversionTask& task);

// What the thread that runs a pass hears of it; every call comes on that thread, each optional.
struct MeasuringCalls {
    // A task's measuring begins.
    std::function<void(size_t index)> started;
    // A task's measuring ended: its meter, null when it was not measured.
    std::function<void(size_t index, const std::shared_ptr<LoudnessMeter>& meter)> finished;
    // About every 10 ms while the pass runs, and once at its end: the samples of each task's source
    // read so far (all channels).
    std::function<void(std::span<const uint64_t> decoded)> progress;
};

// The same for several tasks, one thread per pair of buffers in `lanes` (each measuring a task at a
// time under a control of its own below `batch`'s), while the calling thread waits and makes `calls`.
// A task that was not measured gets null.
std::vector<std::shared_ptr<LoudnessMeter>>
MeasureSources(std::span<const CConversionTask* const> tasks,
               std::span<const std::shared_ptr<SampleBuffers>> lanes,
               const std::shared_ptr<ConversionControl>& batch, std::chrono::milliseconds waitLimit,
               const MeasuringCalls& calls);
