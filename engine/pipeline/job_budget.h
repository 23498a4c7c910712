// JobBudget: the jobs of a batch that no task uses at this moment, which chunked encoders borrow.
#pragma once

#include <atomic>

// A batch of N jobs runs up to N tasks; a task that encodes in chunks runs one chunk on its own job and
// each further chunk on a job it borrows here, for that chunk only. So when a task of the batch ends and
// nothing takes its place (the tail of a batch), the chunked task left running takes the job over within
// a chunk, and a new task that starts gets its job back as soon as the borrowed chunk is done.
// Shared by the batch worker (taskStarted, taskEnded) and the chunk workers of every running task
// (tryBorrow, giveBack); one atomic count, which a start may take below zero until borrowed jobs return.
class JobBudget {
public:
    explicit JobBudget(int jobs) : m_idle(jobs) {}

    void taskStarted() { m_idle.fetch_sub(1, std::memory_order_relaxed); }
    void taskEnded() { m_idle.fetch_add(1, std::memory_order_relaxed); }
    // True when a job was idle and is now this caller's, until giveBack.
    bool tryBorrow() {
        int idle = m_idle.load(std::memory_order_relaxed);
        while (idle > 0) {
            if (m_idle.compare_exchange_weak(idle, idle - 1, std::memory_order_relaxed))
                return true;
        }
        return false;
    }
    void giveBack() { m_idle.fetch_add(1, std::memory_order_relaxed); }
    int idle() const { return m_idle.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_idle;
};
