// A task's decoder run alone on the calling thread, with no resampler or encoder draining its buffer, so
// that the decoded buffer keeps exactly what it produced: every channel and every bit of the source,
// where a WAV output would hold two channels of 16 bits. The whole source must fit the ring.
#pragma once

#include "engine/pipeline/task_run.h"
#include "tests/support/headless_observer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fixture {

// A format's decoder stage, as its codec header declares it (DecodeOgg, DecodeOpus, ...).
using DecoderStage = int (*)(TaskRun&);

struct DecoderOnly {
    std::shared_ptr<TaskRun> run;
    std::shared_ptr<HeadlessObserver> observer;
    int result = 0; // the decoder's
};

DecoderOnly DecodeAlone(const CConversionTask& task, DecoderStage decode);

// Takes every sample out of the decoded buffer, in order.
std::vector<int32_t> DrainDecoded(const TaskRun& run);

// What a decoder that succeeded passed on; nothing when it failed.
std::vector<int32_t> DecodedSamples(const CConversionTask& task, DecoderStage decode);

} // namespace fixture
