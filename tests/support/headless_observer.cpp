/*
 * Keeps whatever is reported in memory, so that a test can read it during or after a run. One
 * mutex guards all the state, which lets reports and queries come from different threads. Queries
 * return copies, and each locks for itself, so two calls in a row may see different moments.
 */
#include "tests/support/headless_observer.h"

void HeadlessObserver::postLog(const QString& line, LogSeverity severity) {
    std::lock_guard lock(m_mutex);
    // The title is stored with the line because it may change later; it is empty before the first
    // setTitle, when last() would have no element to return.
    m_lines.push_back({line, severity, m_titles.isEmpty() ? QString() : m_titles.last()});
}

void HeadlessObserver::ReportProgress(float filePercent, float batchPercent, bool final) {
    std::lock_guard lock(m_mutex);
    m_progress.push_back(
        {filePercent, batchPercent, final, m_titles.isEmpty() ? QString() : m_titles.last()});
}

void HeadlessObserver::setTitle(const QString& title) {
    std::lock_guard lock(m_mutex);
    m_titles.append(title);
}

void HeadlessObserver::setSourceText(const QString& path) {
    // Only the latest path is kept, unlike titles, which accumulate.
    std::lock_guard lock(m_mutex);
    m_source = path;
}

void HeadlessObserver::setDestinationText(const QString& path) {
    std::lock_guard lock(m_mutex);
    m_destination = path;
}

void HeadlessObserver::postDone() {
    std::lock_guard lock(m_mutex);
    m_done = true;
}

std::vector<HeadlessObserver::Line> HeadlessObserver::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

QStringList HeadlessObserver::texts() const {
    QStringList result;
    // lines() takes the lock and hands back a copy. Locking here as well would deadlock, since
    // std::mutex is not recursive.
    for (const Line& line : lines())
        result.append(line.text);
    return result;
}

QStringList HeadlessObserver::errors() const {
    QStringList result;
    for (const Line& line : lines()) {
        if (line.severity == LOG_ERROR)
            result.append(line.text);
    }
    return result;
}

std::vector<HeadlessObserver::Progress> HeadlessObserver::progress() const {
    std::lock_guard lock(m_mutex);
    return m_progress;
}

QStringList HeadlessObserver::titles() const {
    std::lock_guard lock(m_mutex);
    return m_titles;
}

QString HeadlessObserver::sourceText() const {
    std::lock_guard lock(m_mutex);
    return m_source;
}

QString HeadlessObserver::destinationText() const {
    std::lock_guard lock(m_mutex);
    return m_destination;
}

bool HeadlessObserver::done() const {
    std::lock_guard lock(m_mutex);
    return m_done;
}

// Records the text and returns at once, so no dialog holds up an unattended test.
void HeadlessObserver::showErrorBox(const QString& text) {
    std::lock_guard lock(m_mutex);
    m_errorBoxes.append(text);
}

QStringList HeadlessObserver::errorBoxes() const {
    std::lock_guard lock(m_mutex);
    return m_errorBoxes;
}
