// TaskLog: what one task of a batch that runs several tasks at once reports, held back until the
// tasks before it have been logged.
#pragma once

#include "engine/pipeline/conversion_observer.h"

#include <memory>
#include <mutex>
#include <vector>

// The observer of one task's stages (and of the job thread that drives it). Log lines are kept until
// the runner lets them pass, then passed on as they come; or thrown away, when the runner logs the
// task with a single line instead. The stages' progress reports are dropped: the runner reports for
// the oldest running task. Error boxes go through at once, since a stage waits for them. Written by
// the task's threads, released by the batch worker.
class TaskLog : public ConversionObserver {
public:
    explicit TaskLog(std::shared_ptr<ConversionObserver> target) : m_target(std::move(target)) {}

    void postLog(const QString& line, LogSeverity severity) override;
    void ReportProgress(float, float, bool) override {}
    void setTitle(const QString&) override {}
    void setSourceText(const QString&) override {}
    void setDestinationText(const QString&) override {}
    void postDone() override {}
    void showErrorBox(const QString& text) override { m_target->showErrorBox(text); }

    // Passes on what was held, in order, and every later line at once.
    void passThrough();
    // Drops what was held and every later line.
    void discard();

private:
    enum class Mode { Hold, Pass, Drop };

    const std::shared_ptr<ConversionObserver> m_target;
    std::mutex m_mutex; // also held while passing lines on, so they keep their order
    Mode m_mode = Mode::Hold;
    struct Line {
        QString text;
        LogSeverity severity;
    };
    std::vector<Line> m_held;
};
