// ConversionObserver: what the batch runner and the pipeline stages tell the progress window.
#pragma once

#include <QString>

enum LogSeverity : int { LOG_INFO = 0, LOG_ERROR = 2 };

// Implemented by the progress window and by headless receivers (tests, the command line).
// Called from the batch worker and the stage threads; an implementation hands the data to its own
// thread. Nothing here may block except the final progress report of a task.
class ConversionObserver {
public:
    virtual ~ConversionObserver() = default;

    virtual void postLog(const QString& line, LogSeverity severity) = 0;
    // final = false: posted, never waits; final = true: returns once the receiver has handled it.
    virtual void ReportProgress(float filePercent, float batchPercent, bool final) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setSourceText(const QString& path) = 0;
    virtual void setDestinationText(const QString& path) = 0;
    // The batch completed: every task ran and `running` stayed 1.
    virtual void postDone() = 0;
    // A modal error box that a stage must show (the GUI shows it on its own thread and returns when the
    // user closed it); headless receivers record or print the text and return at once.
    virtual void showErrorBox(const QString& text) = 0;
};
