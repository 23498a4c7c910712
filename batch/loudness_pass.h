// Normalising the volume needs a source's loudness before its first sample is written, so a normalised
// source is read once to measure it, then converted.
#pragma once

#include "engine/conversion_task.h"
#include "engine/loudness/loudness_meter.h"
#include "engine/pipeline/conversion_control.h"

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Decodes the task's source in full in `owner`'s buffers, under its control, feeding a meter. Null when
// the source does not decode to its end (the decoder has logged why) or the owner was stopped.
std::shared_ptr<LoudnessMeter> MeasureSource(const CConversionTask& task,
                                             const std::shared_ptr<ConversionControl>& owner,
                                             std::chrono::milliseconds waitLimit);

// The same for several tasks, one thread per pair of buffers in `lanes` (each measuring a task at a
// time under a control of its own below `batch`'s), while the calling thread waits and calls
// `measuring` with each task's index as it starts. A task that was not measured gets null.
std::vector<std::shared_ptr<LoudnessMeter>>
MeasureSources(std::span<const CConversionTask* const> tasks,
               std::span<const std::shared_ptr<SampleBuffers>> lanes,
               const std::shared_ptr<ConversionControl>& batch, std::chrono::milliseconds waitLimit,
               const std::function<void(size_t index)>& measuring);
