#include "platform/shell/desktop_shell.h"

#include "platform/shell/properties_dialog.h"
#include "platform/trash/trash.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QUrl>

namespace {

// A file manager that is not running yet is started by the bus; give it time to come up.
constexpr int kFileManagerTimeoutMs = 10000;

void showOwnDialog(const QString& path, QWidget* parent) {
    auto* dialog = new FolderPropertiesDialog(path, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace

bool DesktopShell::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

void DesktopShell::showProperties(const QString& path, QWidget* parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        showOwnDialog(path, parent);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous, so that a slow or absent file manager never holds up the window. The watcher dies
    // with the parent, so the answer never reaches a window that is gone.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs), parent);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path, parent] {
        watcher->deleteLater();
        if (watcher->isError())
            showOwnDialog(path, parent);
    });
}

bool DesktopShell::moveToTrash(const QString& path, QString& error) {
    return MoveToTrash(path, error,
                       QStringLiteral(" Hold Shift while you press Delete to delete permanently."));
}
