/*
 * Turns state, value and attention changes into property maps that send() broadcasts as D-Bus
 * signals, with the remembered state deciding whether setValue() may send.
 */
#include "platform/launcher_progress/launcher_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>

LauncherProgress::LauncherProgress(QString desktopEntry)
    : m_appUri(QStringLiteral("application://") + std::move(desktopEntry)) {}

void LauncherProgress::setState(State state) {
    m_state = state;
    // A state change also clears urgent. Normal carries no progress of its own, so the number
    // comes with the next setValue().
    QVariantMap properties{{QStringLiteral("progress-visible"), state != State::None},
                           {QStringLiteral("urgent"), false}};
    if (state == State::Indeterminate)
        properties.insert(QStringLiteral("progress"), 0.0);
    send(properties);
}

void LauncherProgress::setUrgent(bool urgent) {
    send({{QStringLiteral("urgent"), urgent}});
}

void LauncherProgress::setValue(double fraction) {
    // A value arriving after the state has left Normal is dropped; sending it would set
    // progress-visible again and bring the bar back.
    if (m_state != State::Normal)
        return;
    send({{QStringLiteral("progress-visible"), true},
          {QStringLiteral("progress"), qBound(0.0, fraction, 1.0)}});
}

void LauncherProgress::send(const QVariantMap& properties) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/brisklyn/sonavert"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    signal << m_appUri << properties;
    bus.send(signal);
}
