/*
 * Holds, forwards or drops a task's log lines according to a mode that starts at Hold; one mutex
 * guards the mode and the held lines together.
 */
#include "batch/task_log.h"

void TaskLog::postLog(const QString& line, LogSeverity severity) {
    std::lock_guard lock(m_mutex);
    switch (m_mode) {
    case Mode::Hold:
        m_held.push_back({line, severity});
        break;
    case Mode::Pass:
        m_target->postLog(line, severity);
        break;
    case Mode::Drop:
        break;
    }
}

void TaskLog::passThrough() {
    std::lock_guard lock(m_mutex);
    // A repeated call, or one after discard, changes nothing.
    if (m_mode != Mode::Hold)
        return;
    for (const Line& line : m_held)
        m_target->postLog(line.text, line.severity);
    m_held.clear();
    m_mode = Mode::Pass;
}

void TaskLog::discard() {
    std::lock_guard lock(m_mutex);
    m_held.clear();
    m_mode = Mode::Drop;
}
