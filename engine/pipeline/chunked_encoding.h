// Chunked encoding: one task's stream cut into chunks of a few seconds, each encoded by its own encoder
// instance on a thread of its own, the coded chunks joined in stream order into one standard stream.
// A single long file (or the last files of a batch) then uses every core the batch's jobs allow.
#pragma once

#include "engine/pipeline/job_budget.h"
#include "engine/pipeline/stage_loops.h"
#include "engine/pipeline/task_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One stretch of the decoded stream, handed to one encoder instance.
struct AudioChunk {
    uint64_t index = 0;         // 0, 1, 2... in stream order
    uint64_t firstFrame = 0;    // stream frame of the first body frame (after the pre-roll)
    uint32_t prerollFrames = 0; // leading frames repeating the end of the previous chunk (0 for chunk 0)
    uint32_t channels = 0;
    bool last = false;            // the stream ends with this chunk
    std::vector<int32_t> samples; // interleaved: pre-roll then body, as the encoder input carries them
    uint64_t bodyFrames() const {
        return channels == 0
                   ? 0
                   : samples.size() / channels - std::min<uint64_t>(prerollFrames, samples.size() / channels);
    }
};

// Chunks in flight per worker thread: one being encoded, one waiting, so a worker never idles while the
// encoder thread reads the next, and memory stays at a few chunks per job.
inline constexpr uint32_t kChunksInFlightPerThread = 2;
// The most frames the encoder thread takes from its input at once.
inline constexpr uint32_t kChunkReadFrames = 16384;

// The worker threads of one chunked run. Jobs run in the order they were submitted. Owned by the
// encoder thread alone; its queue is shared with the workers under its own mutex.
class ChunkWorkers {
public:
    struct Queue; // the jobs and the stop flag, shared with the worker threads
    // Starts up to `threads` workers; fewer (even none) when the system refuses more threads. With a
    // budget, every worker but the first runs a job only on a job of the batch it borrowed.
    explicit ChunkWorkers(uint32_t threads, std::shared_ptr<JobBudget> budget = nullptr);
    // Stops and joins every worker (see stop()).
    ~ChunkWorkers();
    ChunkWorkers(const ChunkWorkers&) = delete;
    ChunkWorkers& operator=(const ChunkWorkers&) = delete;

    uint32_t count() const { return uint32_t(m_threads.size()); }
    void submit(std::function<void()> job);
    // Drops the jobs not yet started and returns once every worker ended (after the job it runs).
    void stop();

private:
    std::shared_ptr<Queue> m_queue;
    std::shared_ptr<JobBudget> m_budget;
    std::vector<std::thread> m_threads;
};

namespace chunked_detail {

// One chunk from its submission to its join. `done` and `result` are written by the worker that encodes
// it, under the run's mutex, and read by the encoder thread under it.
template <typename Coded> struct Slot {
    AudioChunk chunk;
    bool done = false;
    std::optional<Coded> result;
};

} // namespace chunked_detail

// Runs on the task's encoder thread in place of stage::RunEncoderLoop: reads the encoder input as that
// loop does (pause, cancel, progress, countDone), cuts it into chunks of `chunkFrames` body frames, each
// preceded by `prerollFrames` frames of the previous chunk's audio, encodes each with `encodeChunk` on
// one of `threads` worker threads (at most ~2 chunks in flight per thread, so memory stays bounded),
// and hands the results to `join` in stream order on the encoder thread. Returns false when a chunk or a
// join failed or the run was cancelled, always after every worker thread ended.
//
// The joiner always receives at least one chunk; only the last chunk is shorter than `chunkFrames`,
// and only an empty stream gives a chunk of no body frames (chunk 0, marked last). A trailing partial
// frame of the input is dropped. The work counts as done (countDone) as its chunk is joined, so speed
// and time left follow the encoding, not the reading ahead. `encodeChunk` runs on a worker thread (or on
// the encoder thread when no worker could be started) and must report its own failure; it may look at
// run.isRunning() to give up early. `prepare`, when given, changes each chunk on the encoder thread, in
// stream order, just before it goes to a worker (a reduction with dither that must run through the
// stream in order); the next chunk's pre-roll was taken from the samples before.
template <typename Coded>
bool RunChunkedEncoder(TaskRun& run, uint32_t chunkFrames, uint32_t prerollFrames, uint32_t threads,
                       std::function<std::optional<Coded>(const AudioChunk&)> encodeChunk,
                       std::function<bool(Coded&&, const AudioChunk&)> join,
                       std::function<void(AudioChunk&)> prepare = {}) {
    using SlotPtr = std::shared_ptr<chunked_detail::Slot<Coded>>;
    ConversionControl& control = *run.control;
    CConversionTask& task = run.task;
    SampleRingBuffer& input = *task.encoderInput;
    const uint32_t channels = uint32_t(std::max(task.outputChannels, 1));
    const float secondsPerSample = static_cast<float>(SecondsOfSamples(task, 1));
    const auto producerRunning = [&task] { return task.decoderRunning == 1 || task.resamplerRunning == 1; };
    chunkFrames = std::max(chunkFrames, 1u);
    prerollFrames = std::min(prerollFrames, chunkFrames);
    // Read in pieces, not a chunk at a time, so the decoder refills the ring while a chunk fills.
    const uint32_t readSize = stage::SamplesThatFit(input, channels, std::min(chunkFrames, kChunkReadFrames));

    // Guards every slot's `done` and `result`; `finished` wakes the encoder thread when one is done.
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<SlotPtr> inFlight; // the encoder thread's alone: submitted, not yet joined, stream order
    bool failed = false;

    const auto encode = [&encodeChunk, &mutex, &finished](const SlotPtr& slot) {
        std::optional<Coded> result;
        try {
            result = encodeChunk(slot->chunk);
        } catch (...) {
            result.reset();
        }
        {
            std::lock_guard lock(mutex);
            slot->result = std::move(result);
            slot->done = true;
        }
        finished.notify_all();
    };
    // Declared after everything its jobs use, so that even an exception leaving this function ends the
    // workers before that goes.
    ChunkWorkers workers(std::max(threads, 1u), run.jobBudget);
    const size_t maxInFlight = size_t(std::max(workers.count(), 1u)) * kChunksInFlightPerThread;
    // Joins, on this thread, up to `most` chunks at the front that are done; false once one failed.
    const auto joinDone = [&](size_t most) {
        for (size_t joined = 0; joined < most && !inFlight.empty(); ++joined) {
            SlotPtr front = inFlight.front();
            std::optional<Coded> result;
            {
                std::lock_guard lock(mutex);
                if (!front->done)
                    return true;
                result = std::move(front->result);
            }
            inFlight.pop_front();
            if (!result || !join(std::move(*result), front->chunk))
                return false;
            const uint64_t samples = front->chunk.bodyFrames() * channels;
            control.countDone(samples, static_cast<float>(samples) * secondsPerSample);
        }
        return true;
    };
    const auto submit = [&](AudioChunk&& chunk) {
        auto slot = std::make_shared<chunked_detail::Slot<Coded>>();
        slot->chunk = std::move(chunk);
        if (prepare)
            prepare(slot->chunk);
        inFlight.push_back(slot);
        if (workers.count() == 0)
            encode(slot);
        else
            workers.submit([slot, &encode] { encode(slot); });
    };

    uint32_t noted = TickCount();
    const auto keepGoing = [&]() {
        if (TickCount() - noted > 100) {
            noted = TickCount();
            control.reportProgress(task, false);
        }
        return control.isRunning();
    };

    // `pending` is a full chunk held back until the stream is known to go on past it, so that the chunk
    // marked last is the one that really ends the stream.
    std::optional<AudioChunk> pending;
    AudioChunk current;
    current.channels = channels;
    bool ended = false;
    current.samples.reserve(size_t(chunkFrames) * channels);
    while (!ended && !failed) {
        if (!keepGoing())
            break;
        if (control.isPaused()) {
            stage::SleepMs(100);
            continue;
        }
        // One join a round: the reading, which feeds the workers, goes on between joins.
        if (!joinDone(1)) {
            failed = true;
            break;
        }
        if (inFlight.size() >= maxInFlight) {
            std::unique_lock lock(mutex);
            finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return inFlight.front()->done; });
            continue;
        }
        const uint64_t have = current.samples.size() / channels - current.prerollFrames;
        const uint32_t want = uint32_t(std::min<uint64_t>(readSize, (chunkFrames - have) * channels));
        const stage::ChunkPlan plan = stage::PlanChunk(input, want, producerRunning);
        if (plan.kind == stage::ChunkPlan::Wait) {
            stage::SleepMs(1);
            continue;
        }
        const uint32_t frames = plan.count / channels;
        const size_t at = current.samples.size();
        current.samples.resize(at + plan.count);
        input.Read(current.samples.data() + at, plan.count);
        current.samples.resize(at + size_t(frames) * channels); // a trailing partial frame is dropped
        if (frames > 0 && pending) {
            // The stream goes on past the held chunk: it is not the last.
            submit(std::move(*pending));
            pending.reset();
        }
        if (plan.kind == stage::ChunkPlan::Last)
            ended = true;
        if (current.bodyFrames() < chunkFrames && !ended)
            continue;
        // The chunk is full, or the stream ended: the next chunk starts with this one's tail.
        AudioChunk next;
        next.samples.reserve((size_t(chunkFrames) + prerollFrames) * channels);
        next.index = current.index + 1;
        next.channels = channels;
        next.firstFrame = current.firstFrame + current.bodyFrames();
        next.prerollFrames = uint32_t(std::min<uint64_t>(prerollFrames, current.bodyFrames()));
        next.samples.insert(next.samples.end(),
                            current.samples.end() - ptrdiff_t(next.prerollFrames) * channels,
                            current.samples.end());
        if (ended) {
            if (current.bodyFrames() > 0 || (!pending && current.index == 0)) {
                if (pending)
                    submit(std::move(*pending));
                pending.reset();
                current.last = true;
                submit(std::move(current));
            } else if (pending) {
                pending->last = true;
                submit(std::move(*pending));
                pending.reset();
            }
        } else {
            if (pending)
                submit(std::move(*pending));
            pending = std::move(current);
        }
        current = std::move(next);
    }

    // Every chunk submitted is joined unless the run stopped; the workers end before this returns.
    while (!failed && !inFlight.empty() && keepGoing()) {
        if (control.isPaused()) {
            stage::SleepMs(100);
            continue;
        }
        if (!joinDone(inFlight.size())) {
            failed = true;
            break;
        }
        if (inFlight.empty())
            break;
        std::unique_lock lock(mutex);
        finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return inFlight.front()->done; });
    }
    workers.stop();
    return !failed && ended && inFlight.empty() && control.isRunning();
}
