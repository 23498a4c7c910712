// StageThread: a pipeline thread that can be waited for with a time limit.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// There is no safe forced termination of a thread. A thread that outlives its wait is detached
// instead; whatever its body captured by shared pointer stays alive until it really ends.
class StageThread {
public:
    // Null when the system refuses another thread; `error` then says why, in the system's words.
    // `ended`, when given, runs on the thread once the thread counts as ended (hasEnded, waitFor), so a
    // thread it wakes finds it so.
    static std::shared_ptr<StageThread> start(std::function<void()> body, QString* error = nullptr,
                                              std::function<void()> ended = {});
    // Lets `skipped` more starts through, then makes one fail as a system out of threads does, so
    // that tests reach the paths that handle it.
    static void refuseStartForTesting(int skipped);
    // Stage threads of this process whose body has not returned yet, abandoned ones included. A
    // process that ends while one runs must not destroy what that body may still use.
    static int unfinishedCount();
    ~StageThread();

    StageThread(const StageThread&) = delete;
    StageThread& operator=(const StageThread&) = delete;

    // True when the thread ended within the limit (and has been joined).
    bool waitFor(std::chrono::milliseconds limit);
    bool hasEnded() const;

private:
    struct State;
    StageThread();

    void joinIfEnded();

    std::shared_ptr<State> m_state;
    std::mutex m_joinMutex; // the runner and a cancelling window may wait at the same time
    std::thread m_thread;
};

// A thread handle that one thread records and another waits for: the encoder thread of a resampled
// task is started on the resample thread while the batch worker reads the slot.
class ThreadSlot {
public:
    void set(std::shared_ptr<StageThread> thread);
    std::shared_ptr<StageThread> get() const;
    std::shared_ptr<StageThread> take();

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<StageThread> m_thread;
};
