/*
 * Prints a batch's log lines, errors and one live progress line on a terminal. The calls from
 * outside take m_mutex and then work through printLine, writeError, drawProgress and
 * clearProgress, which expect the lock to be held; the mutex is not recursive, so those helpers
 * must not call a locking method. The progress line has no line end, so other text is written only
 * after clearProgress, and drawProgress puts the line back while a title is set.
 */
#include "cli/terminal_observer.h"

#include "batch/progress_texts.h"
#include "engine/pipeline/tick_count.h"
#include "engine/visible_text.h"

#include <QTime>
#include <algorithm>
#include <atomic>

namespace {

constexpr const char* kRed = "\x1b[31m";
constexpr const char* kReset = "\x1b[0m";
// Back to the first column, then erase to the end of the line: a shorter progress line leaves no
// remains of a longer one.
constexpr const char* kClearLine = "\r\x1b[K";

// Numbers continue over every batch of the process, as in the progress window.
std::atomic<int> g_lineCounter{0};

// Ticks are milliseconds: a difference of 2500 gives 2.5 seconds.
float SecondsSince(uint32_t tick) {
    return static_cast<float>(TickCount() - tick) / 1000.0f;
}

// Percentage, speed and time left of one row of the progress window.
QString ProgressFigures(float percent, float secondsDone, float elapsed) {
    QString text = PercentText(percent);
    // In the first tenth of a second the percentage stands alone. At zero percent the speed is
    // shown without a time left, as there is no finished share to project from.
    if (elapsed > 0.1f) {
        text += u' ' + SpeedText(secondsDone, elapsed);
        if (percent > 0)
            text += QStringLiteral("  ETA ") + ClockText(TimeLeft(percent, elapsed));
    }
    return text;
}

} // namespace

TerminalObserver::TerminalObserver(Streams streams, bool quiet) : m_streams(streams), m_quiet(quiet) {}

// Held weakly, so the observer does not keep a batch alive; drawProgress shows nothing once it is
// gone.
void TerminalObserver::watch(std::weak_ptr<ConversionBatch> batch) {
    std::lock_guard lock(m_mutex);
    m_batch = std::move(batch);
}

void TerminalObserver::finishProgress() {
    std::lock_guard lock(m_mutex);
    clearProgress();
}

void TerminalObserver::printError(const QString& text) {
    std::lock_guard lock(m_mutex);
    clearProgress();
    writeError(VisibleText(text));
}

// Expects text already passed through VisibleText. The colour codes are added here, afterwards, or
// they would be made visible too.
void TerminalObserver::writeError(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    if (m_streams.colour)
        std::fprintf(m_streams.err, "%s%s%s\n", kRed, bytes.constData(), kReset);
    else
        std::fprintf(m_streams.err, "%s\n", bytes.constData());
    std::fflush(m_streams.err);
}

void TerminalObserver::postLog(const QString& line, LogSeverity severity) {
    std::lock_guard lock(m_mutex);
    printLine(line, severity);
}

void TerminalObserver::printLine(const QString& text, LogSeverity severity) {
    // Counted before the quiet check, so hidden lines use up numbers: after two hidden lines, a
    // first error is number 3.
    const int number = ++g_lineCounter;
    if (m_quiet && severity == LOG_INFO)
        return;
    const QString line = LogNumberText(number) + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                         u' ' + VisibleText(text);
    clearProgress();
    if (severity == LOG_INFO) {
        std::fprintf(m_streams.out, "%s\n", line.toLocal8Bit().constData());
        std::fflush(m_streams.out);
    } else {
        writeError(line);
    }
    drawProgress();
}

void TerminalObserver::ReportProgress(float filePercent, float batchPercent, bool) {
    std::lock_guard lock(m_mutex);
    m_filePercent = std::min(filePercent, 100.0f);
    m_batchPercent = std::min(batchPercent, 100.0f);
    drawProgress();
}

void TerminalObserver::setTitle(const QString& title) {
    std::lock_guard lock(m_mutex);
    m_title = title;
    // Only the file's figure starts again; the batch's runs on across files.
    m_filePercent = 0;
    drawProgress();
}

void TerminalObserver::postDone() {
    std::lock_guard lock(m_mutex);
    m_done = true;
    clearProgress();
    // Without a title drawProgress returns at once, so the printLine below cannot bring the
    // progress line back after the last message.
    m_title.clear();
    // A batch that went on after failures has ended on the list of them.
    const std::shared_ptr<ConversionBatch> batch = m_batch.lock();
    // A batch that no longer exists gets the finishing line as well.
    if (!batch || batch->failedTasks.load() == 0)
        printLine(FinishedText(), LOG_INFO);
}

// Unlike printLine, this gives the text no number or time, and quiet mode does not hide it.
void TerminalObserver::showErrorBox(const QString& text) {
    std::lock_guard lock(m_mutex);
    clearProgress();
    writeError(VisibleText(text));
    drawProgress();
}

bool TerminalObserver::done() const {
    std::lock_guard lock(m_mutex);
    return m_done;
}

void TerminalObserver::drawProgress() {
    if (!m_streams.progressLine || m_quiet || m_title.isEmpty())
        return;
    const std::shared_ptr<ConversionBatch> batch = m_batch.lock();
    if (!batch)
        return;
    const ConversionControl& control = *batch->control;
    const QString line = VisibleText(m_title) + QStringLiteral("   file ") +
                         ProgressFigures(m_filePercent, control.secondsDoneFile.load(),
                                         SecondsSince(batch->taskStartTick.load())) +
                         QStringLiteral("   batch ") +
                         ProgressFigures(m_batchPercent, control.secondsDoneTotal.load(),
                                         SecondsSince(batch->batchStartTick.load()));
    std::fprintf(m_streams.err, "%s%s", kClearLine, line.toLocal8Bit().constData());
    std::fflush(m_streams.err);
    m_progressShown = true;
}

void TerminalObserver::clearProgress() {
    // Keeps escape codes out of the error stream when no progress line was drawn, for example when
    // it goes to a file.
    if (!m_progressShown)
        return;
    std::fprintf(m_streams.err, "%s", kClearLine);
    std::fflush(m_streams.err);
    m_progressShown = false;
}
