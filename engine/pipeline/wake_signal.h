// WakeSignal: lets a thread sleep until another thread has news for it, or until a time it must act by.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The sleeper takes `seen()` before it looks at what it waits for and sleeps with it: a notify that came
// after that look, even one before the sleep began, ends the sleep at once, so no news is missed.
class WakeSignal {
public:
    // Any thread, once it has changed what the sleeper looks at.
    void notify() {
        {
            std::lock_guard lock(m_mutex);
            ++m_notified;
        }
        m_woken.notify_all();
    }
    uint64_t seen() const {
        std::lock_guard lock(m_mutex);
        return m_notified;
    }
    // Sleeps until a notify after `seen`, or for `limit`.
    void sleep(uint64_t seen, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        m_woken.wait_for(lock, limit, [&] { return m_notified != seen; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_woken;
    uint64_t m_notified = 0; // guarded by m_mutex: written by the notifiers, read by the sleeper
};
