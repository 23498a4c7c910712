// The events that carry the engine's reports to the progress window. Each report crosses threads inside
// its event; Qt deletes the event after delivery, and also when the receiver goes before it is delivered.
#pragma once

#include "engine/pipeline/conversion_observer.h"

#include <QEvent>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>

// The engine's messages keep their numbers; the text and error-box events are ours.
inline constexpr QEvent::Type WM_CONV_PROGRESS = QEvent::Type(1124);
inline constexpr QEvent::Type WM_CONV_LOG = QEvent::Type(1125);
inline constexpr QEvent::Type WM_CONV_DONE = QEvent::Type(1129);
inline constexpr QEvent::Type ConvTextEvent = QEvent::Type(1130);
inline constexpr QEvent::Type ConvErrorBoxEvent = QEvent::Type(1131);

// What a reporting thread waits for when its report must have been handled before it goes on. Released
// when the event that carries it is destroyed: after delivery, or unhandled when the receiver went first,
// so a waiting thread never outlives the receiver's queue.
class EventReceipt {
public:
    void release();
    void wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_done = false;
};

// An event that releases its receipt, if it has one, when it is destroyed.
class ReceiptEvent : public QEvent {
public:
    ReceiptEvent(Type type, std::shared_ptr<EventReceipt> receipt)
        : QEvent(type), m_receipt(std::move(receipt)) {}
    ~ReceiptEvent() override;

private:
    std::shared_ptr<EventReceipt> m_receipt;
};

struct ProgressEvent : ReceiptEvent {
    ProgressEvent(float file, float batch, std::shared_ptr<EventReceipt> receipt)
        : ReceiptEvent(WM_CONV_PROGRESS, std::move(receipt)), filePercent(file), batchPercent(batch) {}
    const float filePercent;
    const float batchPercent;
};

struct LogEvent : QEvent {
    LogEvent(QString text, LogSeverity level) : QEvent(WM_CONV_LOG), line(std::move(text)), severity(level) {}
    const QString line;
    const LogSeverity severity;
};

struct TextEvent : QEvent {
    enum Target { Title, Source, Destination };
    TextEvent(Target which, QString value) : QEvent(ConvTextEvent), target(which), text(std::move(value)) {}
    const Target target;
    const QString text;
};

struct ErrorBoxEvent : ReceiptEvent {
    ErrorBoxEvent(QString value, std::shared_ptr<EventReceipt> receipt)
        : ReceiptEvent(ConvErrorBoxEvent, std::move(receipt)), text(std::move(value)) {}
    const QString text;
};
