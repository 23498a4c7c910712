#include "batch/loudness_pass.h"

#include "batch/full_decode.h"

#include <atomic>
#include <mutex>
#include <thread>

std::shared_ptr<LoudnessMeter> MeasureSource(const CConversionTask& task,
                                             const std::shared_ptr<ConversionControl>& owner,
                                             std::chrono::milliseconds waitLimit,
                                             std::atomic<uint64_t>* decoded) {
    // The decoder's thread measures the true peak and this one the loudness.
    auto meter = std::make_shared<LoudnessMeter>(task.sourceChannels, task.sourceSampleRate, true);
    // Of a track of an album image, only the track's range.
    const StreamToDecode stream{task.sourcePath,       task.sourceFormat,        task.sourceSampleRate,
                                task.sourceChannels,   task.sourceBitsPerSample, task.sourceFloatingPoint,
                                task.sourceStartFrame, task.sourceFrameCount};
    if (!DecodeInFull(owner, stream, meter, waitLimit,
                      [&meter, decoded](const int32_t* samples, uint32_t count) {
                          meter->addLoudness(samples, count);
                          if (decoded)
                              decoded->fetch_add(count, std::memory_order_relaxed);
                      }))
        return nullptr;
    return meter;
}

uint64_t SourceSamplesToMeasure(const CConversionTask& task) {
    if (task.sourceFrameCount > 0)
        return task.sourceFrameCount * task.sourceChannels;
    // The expected output is the source's length scaled by the output's rate and channels.
    return task.sampleRatio > 0 ? uint64_t(double(task.totalOutputSamples) / task.sampleRatio + 0.5) : 0;
}

std::vector<std::shared_ptr<LoudnessMeter>>
MeasureSources(std::span<const CConversionTask* const> tasks,
               std::span<const std::shared_ptr<SampleBuffers>> lanes,
               const std::shared_ptr<ConversionControl>& batch, std::chrono::milliseconds waitLimit,
               const MeasuringCalls& calls) {
    std::vector<std::shared_ptr<LoudnessMeter>> meters(tasks.size());
    // Each written by the lane measuring its task, read by the calling thread.
    std::vector<std::atomic<uint64_t>> decoded(tasks.size());
    std::vector<uint64_t> decodedNow(tasks.size());
    std::atomic<size_t> next{0};
    // Guards the queues of indexes that have started and ended, filled by the lanes for the calling
    // thread; a meter is in place before its index is queued as ended.
    std::mutex queued;
    std::vector<size_t> startedQueue;
    std::vector<size_t> finishedQueue;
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
                        std::lock_guard lock(queued);
                        startedQueue.push_back(index);
                    }
                    std::shared_ptr<LoudnessMeter> meter =
                        MeasureSource(*tasks[index], control, waitLimit, &decoded[index]);
                    std::lock_guard lock(queued);
                    meters[index] = std::move(meter);
                    finishedQueue.push_back(index);
                }
                running.fetch_sub(1);
            });
        }
        // The calling thread tells of each task as it starts and ends, until every thread has ended.
        for (;;) {
            const bool done = running.load() == 0;
            std::vector<size_t> begun;
            std::vector<size_t> ended;
            std::vector<std::shared_ptr<LoudnessMeter>> endedMeters;
            {
                std::lock_guard lock(queued);
                begun.swap(startedQueue);
                ended.swap(finishedQueue);
                for (size_t index : ended)
                    endedMeters.push_back(meters[index]);
            }
            for (size_t index : begun)
                if (calls.started)
                    calls.started(index);
            for (size_t at = 0; at < ended.size(); ++at)
                if (calls.finished)
                    calls.finished(ended[at], endedMeters[at]);
            if (calls.progress) {
                for (size_t index = 0; index < tasks.size(); ++index)
                    decodedNow[index] = decoded[index].load(std::memory_order_relaxed);
                calls.progress(decodedNow);
            }
            if (done)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return meters;
}
