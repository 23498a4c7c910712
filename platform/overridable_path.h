// OverridablePath: a path the running program finds for itself (its folder, the installation's
// registry file) that a test may replace, as one small object for every such path.
#pragma once

#include <QString>
#include <mutex>

// Safe to use from any thread. The look-up runs under the lock, and its answer is kept once it names a
// path: QCoreApplication caches what it reads of the executable without a lock of its own, so it is
// asked by one thread at a time, and no more once it has answered.
class OverridablePath {
public:
    using LookUp = QString (*)();
    explicit OverridablePath(LookUp lookUp) : m_lookUp(lookUp) {}

    // The chosen path, else the looked-up one; empty while the look-up finds none.
    QString path() {
        std::lock_guard lock(m_mutex);
        if (!m_chosen.isEmpty())
            return m_chosen;
        if (m_found.isEmpty())
            m_found = m_lookUp();
        return m_found;
    }

    // An empty path returns to the looked-up one.
    void choose(const QString& path) {
        std::lock_guard lock(m_mutex);
        m_chosen = path;
    }

private:
    const LookUp m_lookUp;
    // Written by choose() (tests, before or between their runs) and path() (the look-up), read by path()
    // on any thread; both under m_mutex.
    std::mutex m_mutex;
    QString m_chosen;
    QString m_found;
};
