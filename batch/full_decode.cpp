/*
 * Runs one decoder on a stage thread while the calling thread drains its ring buffer and passes
 * the samples on. A temporary TaskRun carries the stream's description, and its control is linked
 * to the owner's for settings, log and stopping. The call returns after the decoder has cleared
 * its running flag and the thread has had up to waitLimit to end.
 */
#include "batch/full_decode.h"

#include "engine/formats/format_table.h"
#include "engine/pipeline/pipeline.h"
#include "engine/pipeline/task_run.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {
constexpr uint32_t kBlockSamples = 65536;
} // namespace

bool DecodeInFull(const std::shared_ptr<ConversionControl>& owner, const StreamToDecode& stream,
                  const std::shared_ptr<LoudnessMeter>& meter, std::chrono::milliseconds waitLimit,
                  const std::function<void(const int32_t* samples, uint32_t count)>& take) {
    auto run = std::make_shared<TaskRun>();
    CConversionTask& task = run->task;
    task.sourcePath = stream.path;
    task.sourceFormat = stream.format;
    task.sourceSampleRate = stream.sampleRate;
    task.sourceChannels = stream.channels;
    task.sourceBitsPerSample = stream.bitsPerSample;
    task.sourceFloatingPoint = stream.floatingPoint;
    task.sourceStartFrame = stream.startFrame;
    task.sourceFrameCount = stream.frameCount;
    // Set before the thread starts, or the loop below could take a decoder that has not begun for
    // one that has finished.
    task.decoderRunning = 1;
    run->range = SourceRange(stream.startFrame, stream.frameCount, stream.channels);
    run->loudness = meter;
    run->control = std::make_shared<ConversionControl>();
    run->control->running.store(true);
    run->control->settings = owner->settings;
    run->control->observer = owner->observer;
    run->control->batchControl = owner;
    run->control->buffers = owner->buffers;
    // These are the owner's buffers, not a copy, so no other run may be using them during this
    // call.
    run->control->buffers->reset();

    // Stays 0, and so means failure, when there is no decoder or it throws.
    auto result = std::make_shared<std::atomic<int>>(0);
    const DecoderFunction decode = DecoderFor(stream.format);
    // The thread shares ownership of the run and the result, so both stay valid if it outlasts the
    // wait.
    std::shared_ptr<StageThread> thread = StartStageThread(*run->control, [run, result, decode] {
        try {
            if (decode)
                result->store(decode(*run));
        } catch (...) {
        }
        // Cleared here on every path, including after an exception; otherwise the loop below would
        // never end.
        run->task.decoderRunning = 0;
    });
    if (!thread)
        return false;

    SampleRingBuffer& ring = run->decodedBuffer();
    std::vector<int32_t> block(kBlockSamples);
    const ConversionControl& control = *run->control;
    for (;;) {
        // The decoder writes its last block before it clears its flag, so the flag is read first.
        const bool decoding = task.decoderRunning == 1;
        // Whole frames while the decoder runs, so that each block starts on a frame.
        uint32_t n = std::min(ring.Available(), kBlockSamples);
        // With 6 channels, 65536 samples are cut to 65532, which is 10922 frames. Once the decoder
        // has ended, the remainder is taken uncut.
        if (decoding)
            n -= n % std::max(stream.channels, 1u);
        if (n > 0 && !control.isPaused()) {
            ring.Read(block.data(), n);
            if (take)
                take(block.data(), n);
        } else if (!decoding) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The decoder has ended its work; a thread that still does not end keeps what it holds.
    thread->waitFor(waitLimit);
    return result->load() == 1 && control.isRunning();
}
