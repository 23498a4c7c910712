#include "engine/pipeline/chunked_encoding.h"

#include <system_error>

// Written by the encoder thread (submit, stop), read and emptied by the workers, all under `mutex`.
struct ChunkWorkers::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
};

namespace {

// How often a worker without a job of its own looks again whether one became idle: a job comes back
// when a task ends, which no one here is told of.
constexpr auto kBorrowRetry = std::chrono::milliseconds(10);

void RunWorker(ChunkWorkers::Queue& queue, JobBudget* budget) {
    for (;;) {
        std::function<void()> job;
        bool borrowed = false;
        {
            std::unique_lock lock(queue.mutex);
            queue.wake.wait(lock, [&] { return queue.stopping || !queue.jobs.empty(); });
            if (queue.stopping)
                return;
            if (budget) {
                borrowed = budget->tryBorrow();
                if (!borrowed) {
                    queue.wake.wait_for(lock, kBorrowRetry, [&] { return queue.stopping; });
                    continue;
                }
            }
            job = std::move(queue.jobs.front());
            queue.jobs.pop_front();
        }
        job();
        if (borrowed)
            budget->giveBack();
    }
}

} // namespace

ChunkWorkers::ChunkWorkers(uint32_t threads, std::shared_ptr<JobBudget> budget)
    : m_queue(std::make_shared<Queue>()), m_budget(std::move(budget)) {
    m_threads.reserve(threads);
    for (uint32_t i = 0; i < threads; ++i) {
        // The first worker runs on the task's own job.
        JobBudget* borrowFrom = i == 0 ? nullptr : m_budget.get();
        try {
            m_threads.emplace_back([queue = m_queue, borrowFrom] { RunWorker(*queue, borrowFrom); });
        } catch (const std::system_error&) {
            // Out of threads: the chunks go to the workers that did start, or to the encoder thread.
            break;
        }
    }
}

ChunkWorkers::~ChunkWorkers() {
    stop();
}

void ChunkWorkers::submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
    }
    // Every worker: one that waits to borrow a job must not be the only one told.
    m_queue->wake.notify_all();
}

void ChunkWorkers::stop() {
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->stopping = true;
        m_queue->jobs.clear();
    }
    m_queue->wake.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
    m_threads.clear();
}
