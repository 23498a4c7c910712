#include "engine/pipeline/stage_thread.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <system_error>

namespace {

// Starts to let through before the refused one; -1 when no start is to be refused.
std::atomic<int> g_startsBeforeRefusal{-1};

std::atomic<int> g_unfinished{0};

bool RefuseThisStart() {
    int left = g_startsBeforeRefusal.load();
    while (left >= 0 && !g_startsBeforeRefusal.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
}

} // namespace

struct StageThread::State {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

StageThread::StageThread() : m_state(std::make_shared<State>()) {}

std::shared_ptr<StageThread> StageThread::start(std::function<void()> body, QString* error,
                                                std::function<void()> ended) {
    std::shared_ptr<StageThread> stage(new StageThread);
    try {
        g_unfinished.fetch_add(1); // counted before the body can run, so it never goes below zero
        if (RefuseThisStart())
            throw std::system_error(EAGAIN, std::generic_category());
        stage->m_thread =
            std::thread([state = stage->m_state, body = std::move(body), ended = std::move(ended)]() mutable {
                body();
                body = nullptr; // what the body holds goes before the thread counts as finished
                g_unfinished.fetch_sub(1);
                {
                    std::lock_guard lock(state->mutex);
                    state->done = true;
                    state->ended.notify_all();
                }
                if (ended)
                    ended();
            });
    } catch (const std::system_error& failure) {
        g_unfinished.fetch_sub(1);
        if (error)
            *error = QString::fromStdString(failure.code().message());
        return nullptr;
    }
    return stage;
}

int StageThread::unfinishedCount() {
    return g_unfinished.load();
}

void StageThread::refuseStartForTesting(int skipped) {
    g_startsBeforeRefusal.store(skipped);
}

StageThread::~StageThread() {
    std::lock_guard lock(m_joinMutex);
    if (!m_thread.joinable())
        return;
    // The last owner can be the thread itself (its body held the owner); it cannot join itself.
    if (hasEnded() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    else
        m_thread.detach(); // abandoned: it ends on its own, holding what it needs
}

void StageThread::joinIfEnded() {
    std::lock_guard lock(m_joinMutex);
    if (m_thread.joinable())
        m_thread.join();
}

bool StageThread::waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_state->mutex);
    if (!m_state->ended.wait_for(lock, limit, [this] { return m_state->done; }))
        return false;
    lock.unlock();
    joinIfEnded();
    return true;
}

bool StageThread::hasEnded() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->done;
}

void ThreadSlot::set(std::shared_ptr<StageThread> thread) {
    std::lock_guard lock(m_mutex);
    m_thread = std::move(thread);
}

std::shared_ptr<StageThread> ThreadSlot::get() const {
    std::lock_guard lock(m_mutex);
    return m_thread;
}

std::shared_ptr<StageThread> ThreadSlot::take() {
    std::lock_guard lock(m_mutex);
    return std::move(m_thread);
}
