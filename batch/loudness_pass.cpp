#include "batch/loudness_pass.h"

#include "batch/full_decode.h"

#include <atomic>
#include <mutex>
#include <thread>

std::shared_ptr<LoudnessMeter> MeasureSource(const CConversionTask& task,
                                             const std::shared_ptr<ConversionControl>& owner,
                                             std::chrono::milliseconds waitLimit) {
    // The decoder's thread measures the true peak and this one the loudness.
    auto meter = std::make_shared<LoudnessMeter>(task.sourceChannels, task.sourceSampleRate, true);
    // Of a track of an album image, only the track's range.
    const StreamToDecode stream{task.sourcePath,       task.sourceFormat,        task.sourceSampleRate,
                                task.sourceChannels,   task.sourceBitsPerSample, task.sourceFloatingPoint,
                                task.sourceStartFrame, task.sourceFrameCount};
    if (!DecodeInFull(owner, stream, meter, waitLimit, [&meter](const int32_t* samples, uint32_t count) {
            meter->addLoudness(samples, count);
        }))
        return nullptr;
    return meter;
}

std::vector<std::shared_ptr<LoudnessMeter>>
MeasureSources(std::span<const CConversionTask* const> tasks,
               std::span<const std::shared_ptr<SampleBuffers>> lanes,
               const std::shared_ptr<ConversionControl>& batch, std::chrono::milliseconds waitLimit,
               const std::function<void(size_t index)>& measuring) {
    std::vector<std::shared_ptr<LoudnessMeter>> meters(tasks.size());
    std::atomic<size_t> next{0};
    std::mutex started; // guards the queue of indexes that have started, for the calling thread
    std::vector<size_t> startedQueue;
    std::atomic<size_t> running{0};
    {
        std::vector<std::jthread> threads;
        for (const std::shared_ptr<SampleBuffers>& buffers : lanes) {
            running.fetch_add(1);
            threads.emplace_back([&, buffers] {
                // A control per thread: its own buffers, under the batch's Pause and Cancel. It logs
                // nothing: a source that does not decode says so when its task converts.
                auto control = std::make_shared<ConversionControl>();
                control->running.store(true);
                control->settings = batch->settings;
                control->batchControl = batch;
                control->buffers = buffers;
                for (size_t index = next++; index < tasks.size() && batch->isRunning(); index = next++) {
                    {
                        std::lock_guard lock(started);
                        startedQueue.push_back(index);
                    }
                    meters[index] = MeasureSource(*tasks[index], control, waitLimit);
                }
                running.fetch_sub(1);
            });
        }
        // The calling thread names each task as it starts, until every thread has ended.
        for (;;) {
            const bool done = running.load() == 0;
            std::vector<size_t> shown;
            {
                std::lock_guard lock(started);
                shown.swap(startedQueue);
            }
            for (size_t index : shown)
                if (measuring)
                    measuring(index);
            if (done)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return meters;
}
