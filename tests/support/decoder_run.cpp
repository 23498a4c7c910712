/*
 * Sets up just enough of a run to call a decoder stage directly, then empties the ring it filled
 * into a vector.
 */
#include "tests/support/decoder_run.h"

#include "tests/support/wav_fixture.h"

namespace fixture {

DecoderOnly DecodeAlone(const CConversionTask& task, DecoderStage decode) {
    DecoderOnly outcome;
    outcome.observer = std::make_shared<HeadlessObserver>();
    outcome.run = std::make_shared<TaskRun>();
    outcome.run->task = task;
    // The batch has no tasks and serves only to supply a control; the task itself goes straight
    // onto the run.
    outcome.run->control = MakeBatch({}, WavSettings(), outcome.observer)->control;
    outcome.run->control->running = true;
    outcome.run->control->buffers->reset();
    outcome.result = decode(*outcome.run);
    return outcome;
}

std::vector<int32_t> DrainDecoded(const TaskRun& run) {
    SampleRingBuffer& ring = run.decodedBuffer();
    std::vector<int32_t> samples(ring.Available());
    ring.Read(samples.data(), uint32_t(samples.size()));
    return samples;
}

std::vector<int32_t> DecodedSamples(const CConversionTask& task, DecoderStage decode) {
    const DecoderOnly decoded = DecodeAlone(task, decode);
    // Only 1 counts as success. An empty result can therefore also mean a decoder that succeeded
    // without producing samples.
    if (decoded.result != 1)
        return {};
    return DrainDecoded(*decoded.run);
}

} // namespace fixture
