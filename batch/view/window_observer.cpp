/*
 * Turns reports into heap events queued to the window through post(), which shares a mutex with
 * detach(). A call that must block puts an EventReceipt in its event and waits on it; the event's
 * destructor releases it, so handling, removing or refusing the event wakes the waiter.
 */
#include "batch/view/window_observer.h"

#include "batch/view/conversion_events.h"

#include <QCoreApplication>
#include <QThread>
#include <utility>

void EventReceipt::release() {
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_released.notify_all();
}

void EventReceipt::wait() {
    std::unique_lock lock(m_mutex);
    // The flag stays set, so a release that comes before the wait is not lost.
    m_released.wait(lock, [this] { return m_done; });
}

ReceiptEvent::~ReceiptEvent() {
    if (m_receipt)
        m_receipt->release();
}

void WindowObserver::detach() {
    QObject* receiver = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the removal below, so no later post can queue an event that would leave
        // its thread waiting.
        receiver = std::exchange(m_receiver, nullptr);
    }
    if (!receiver)
        return;
    // Events still queued will never be handled: deleting them releases the threads that wait for them.
    for (QEvent::Type type : {WM_CONV_PROGRESS, WM_CONV_LOG, WM_CONV_DONE, ConvTextEvent, ConvErrorBoxEvent})
        QCoreApplication::removePostedEvents(receiver, type);
}

bool WindowObserver::post(QEvent* event) {
    std::lock_guard lock(m_mutex);
    if (!m_receiver) {
        delete event;
        return false;
    }
    QCoreApplication::postEvent(m_receiver, event);
    return true;
}

bool WindowObserver::onReceiverThread() {
    std::lock_guard lock(m_mutex);
    // Also false once detached; the callers then try to post with a receipt, post() refuses, and
    // they return without waiting.
    return m_receiver && m_receiver->thread() == QThread::currentThread();
}

void WindowObserver::postLog(const QString& line, LogSeverity severity) {
    post(new LogEvent(line, severity));
}

void WindowObserver::ReportProgress(float filePercent, float batchPercent, bool final) {
    if (!final || onReceiverThread()) {
        post(new ProgressEvent(filePercent, batchPercent, nullptr));
        return;
    }
    auto receipt = std::make_shared<EventReceipt>();
    // The local pointer keeps the receipt alive after the event that shares it is deleted.
    if (post(new ProgressEvent(filePercent, batchPercent, receipt)))
        receipt->wait();
}

void WindowObserver::setTitle(const QString& title) {
    post(new TextEvent(TextEvent::Title, title));
}

void WindowObserver::setSourceText(const QString& path) {
    post(new TextEvent(TextEvent::Source, path));
}

void WindowObserver::setDestinationText(const QString& path) {
    post(new TextEvent(TextEvent::Destination, path));
}

void WindowObserver::postDone() {
    post(new QEvent(WM_CONV_DONE));
}

void WindowObserver::showErrorBox(const QString& text) {
    // On the window's own thread the box is only queued, so this returns before it is shown.
    if (onReceiverThread()) {
        post(new ErrorBoxEvent(text, nullptr));
        return;
    }
    auto receipt = std::make_shared<EventReceipt>();
    if (post(new ErrorBoxEvent(text, receipt)))
        receipt->wait();
}
