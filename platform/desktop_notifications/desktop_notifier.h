// DesktopNotifier: shows a notification through the desktop's notification service
// (org.freedesktop.Notifications on the session bus) and tells when the user clicks it. Each notification
// replaces this notifier's previous one, so the desktop keeps at most one of the program's. Without a
// session bus or a notification service nothing happens. Lives in the thread that creates it, normally
// the user-interface thread; one per program, kept for the program's life.
#pragma once

#include <QObject>
#include <QString>

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Summary and body are plain text. Returns at once: the service is asked asynchronously. Returns false,
    // sending nothing, when there is no session bus or no notification service on it.
    bool notify(const QString& summary, const QString& body);

    // The service's id of this notifier's notification while it is shown, 0 while none is known.
    uint currentId() const { return m_currentId; }

signals:
    // The user clicked this notifier's notification or one of its actions.
    void activated();

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void send(const QString& summary, const QString& body, bool serviceReadsMarkup);

    uint m_currentId = 0;
};
