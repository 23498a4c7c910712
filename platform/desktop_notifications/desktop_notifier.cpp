#include "platform/desktop_notifications/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
// The names the installation gives the desktop entry and the icon in the hicolor theme.
const QString DesktopEntry = QStringLiteral("sonavert");
const QString IconName = QStringLiteral("sonavert");

bool ServiceAvailable(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Some notification daemons are started by the bus on the first call, so a name nobody owns yet
    // still counts when the bus can activate it.
    return bus.interface()->isServiceRegistered(Service) ||
           bus.interface()->activatableServiceNames().value().contains(Service);
}

QString MarkupEscaped(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
}

bool DesktopNotifier::notify(const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!ServiceAvailable(bus))
        return false;
    // A service that reads markup in the body would take a file name's '<' or '&' for markup, and one
    // that does not would show escaped text literally, so the capabilities decide.
    QDBusPendingCall capabilities = bus.asyncCall(
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities")));
    auto* watcher = new QDBusPendingCallWatcher(capabilities, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body](QDBusPendingCallWatcher* finished) {
                QDBusPendingReply<QStringList> reply = *finished;
                finished->deleteLater();
                send(summary, body, reply.isValid() && reply.value().contains(QStringLiteral("body-markup")));
            });
    return true;
}

void DesktopNotifier::send(const QString& summary, const QString& body, bool serviceReadsMarkup) {
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Show")};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), DesktopEntry},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    message << QStringLiteral("Sonavert") << m_currentId << IconName << summary
            << (serviceReadsMarkup ? MarkupEscaped(body) : body) << actions << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        QDBusPendingReply<uint> reply = *finished;
        finished->deleteLater();
        if (reply.isValid())
            m_currentId = reply.value();
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey) {
    Q_UNUSED(actionKey)
    // The service tells every client about every notification's actions; only ours concern us.
    if (id != 0 && id == m_currentId)
        emit activated();
}

void DesktopNotifier::onNotificationClosed(uint id, uint reason) {
    Q_UNUSED(reason)
    if (id == m_currentId)
        m_currentId = 0;
}
