// WindowObserver: the engine's reports posted to the progress window as events on the window's thread.
#pragma once

#include "engine/pipeline/conversion_observer.h"

#include <mutex>

class QEvent;
class QObject;

// Shared by the window and by every thread of its batch, each of which may outlive the window: a stage
// that was abandoned still holds it. The window detaches it before it goes; from then on every report
// is dropped, and a thread waiting for a report the window never handled is released.
class WindowObserver : public ConversionObserver {
public:
    explicit WindowObserver(QObject* receiver) : m_receiver(receiver) {}

    // Called on the receiver's thread before the receiver is destroyed.
    void detach();

    void postLog(const QString& line, LogSeverity severity) override;
    // The final report of a task waits until the window has shown it (or has gone).
    void ReportProgress(float filePercent, float batchPercent, bool final) override;
    void setTitle(const QString& title) override;
    void setSourceText(const QString& path) override;
    void setDestinationText(const QString& path) override;
    void postDone() override;
    // Waits until the user has closed the box (or the window has gone).
    void showErrorBox(const QString& text) override;

private:
    // Takes the event; false (and the event deleted) once detached. Posting under the lock keeps the
    // receiver alive between the check and the post.
    bool post(QEvent* event);

    // A report from the receiver's own thread is never waited for: nothing would deliver it meanwhile.
    bool onReceiverThread();

    std::mutex m_mutex;
    QObject* m_receiver; // guarded by m_mutex; null once detached
};
