#include "platform/single_instance/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
QString FolderOrRuntime(QString folder) {
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder;
}
} // namespace

SingleInstance::SingleInstance(const QString& name, QString folder)
    : m_folder(FolderOrRuntime(std::move(folder))), m_name(name),
      m_lock(FolderOrRuntime(m_folder) + QLatin1Char('/') + name + QStringLiteral(".lock")) {
    // Only a lock whose process has ended is taken over; a live copy keeps it however long it runs.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const {
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".socket");
}

bool SingleInstance::claim(const QStringList& arguments) {
    QDir().mkpath(m_folder);
    if (m_lock.tryLock(0)) {
        // The lock is ours, so a socket left by a copy that crashed can go.
        QLocalServer::removeServer(socketPath());
        m_server = std::make_unique<QLocalServer>();
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::readConnection);
        m_server->listen(socketPath());
        return true;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(2000)) {
        socket.write(arguments.join(QLatin1Char('\n')).toUtf8() + '\0');
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    }
    return false;
}

void SingleInstance::readConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The message ends with a zero byte; it may come in pieces.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray received = socket->property("received").toByteArray() + socket->readAll();
            socket->setProperty("received", received);
            const qsizetype end = received.indexOf('\0');
            if (end < 0)
                return;
            const QString text = QString::fromUtf8(received.left(end));
            emit activationRequested(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
            socket->disconnectFromServer();
        });
    }
}
