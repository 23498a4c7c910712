/*
 * Decides by a lock file which copy is the first, and passes a later copy's arguments to it over a
 * local socket. claim() either takes the lock and starts listening, or connects to the holder and
 * sends one message from encodeMessage(). In the first copy the event loop drives the rest:
 * readConnection() accepts each sender, readMessage() gathers the bytes, and DecodePaths() checks
 * them before activationRequested() goes out. The socket path is touched as a server only while
 * the lock is held.
 */
#include "platform/single_instance/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>
#include <optional>

namespace {
// Runs in the constructor's initializer list, because the lock's file name is built from the
// finished folder. The result can still be empty, which claim() reports as Unavailable.
QString FolderOrRuntime(QString folder) {
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder;
}

constexpr qsizetype kLengthBytes = 4;

// The paths of a whole message's body; nothing when the body is not zero-terminated UTF-8 paths.
std::optional<QStringList> DecodePaths(const QByteArray& body) {
    QStringList paths;
    if (body.isEmpty())
        return paths;
    if (!body.endsWith('\0'))
        return std::nullopt;
    // The last zero byte is cut off first, or split() would yield an empty part at the end and the
    // whole message would be refused: "/a\0/b\0" becomes "/a\0/b" and gives two paths.
    for (const QByteArray& part : body.chopped(1).split('\0')) {
        // Stateless makes a UTF-8 sequence cut short at the end of a part count as an error,
        // instead of waiting for more bytes.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = utf8.decode(part);
        if (utf8.hasError() || path.isEmpty())
            return std::nullopt;
        paths.append(path);
    }
    return paths;
}
} // namespace

SingleInstance::SingleInstance(const QString& name, QString folder)
    : m_folder(FolderOrRuntime(std::move(folder))), m_name(name),
      m_lock(m_folder + QLatin1Char('/') + name + QStringLiteral(".lock")) {
    // Only a lock whose process has ended is taken over; a live copy keeps it however long it runs.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const {
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".socket");
}

QByteArray SingleInstance::encodeMessage(const QStringList& arguments) {
    QByteArray body;
    for (const QString& argument : arguments)
        body += argument.toUtf8() + '\0';
    // For "/a" and "/b" the body is 6 bytes, so the message is 00 00 00 06 and then the body, 10
    // bytes in all.
    QByteArray message(kLengthBytes, '\0');
    qToBigEndian(quint32(body.size()), message.data());
    return message + body;
}

SingleInstance::Claim SingleInstance::claim(const QStringList& arguments) {
    if (m_folder.isEmpty()) {
        m_unavailableReason = QStringLiteral("there is no runtime folder of this user");
        return Claim::Unavailable;
    }
    QDir().mkpath(m_folder);
    if (m_lock.tryLock(0)) {
        // The lock is ours, so a socket left by a copy that crashed can go.
        QLocalServer::removeServer(socketPath());
        m_server = std::make_unique<QLocalServer>();
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::readConnection);
        m_server->listen(socketPath());
        return Claim::First;
    }
    // LockFailedError means that another process holds the lock; other errors say nothing about a
    // running copy, so no hand-over is tried.
    if (m_lock.error() != QLockFile::LockFailedError) {
        m_unavailableReason = QStringLiteral("cannot create the lock file %1").arg(m_lock.fileName());
        return Claim::Unavailable;
    }
    const QByteArray message = encodeMessage(arguments);
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // The size is tested first, since the receiver drops a body above the same cap. Both waits
    // block the calling thread, for up to two seconds each, and need no event loop.
    if (message.size() - kLengthBytes <= kMostMessageBytes && socket.waitForConnected(2000)) {
        socket.write(message);
        if (socket.waitForBytesWritten(2000)) {
            socket.disconnectFromServer();
            return Claim::HandedOver;
        }
    }
    m_unavailableReason = QStringLiteral("the copy that holds %1 does not answer").arg(m_lock.fileName());
    return Claim::Unavailable;
}

void SingleInstance::readConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that stalls is let go, so it cannot hold a connection open for ever.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
        idle->start(m_idleLimit);
        // Each arrival restarts the timer, so the limit is on silence and not on the whole
        // transfer. The timer is a child of the socket and goes with it.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
            idle->start(m_idleLimit);
            readMessage(socket);
        });
    }
}

// Runs once per arrival. Unfinished bytes are kept in a property of the socket itself, so senders
// connected at the same time do not mix.
void SingleInstance::readMessage(QLocalSocket* socket) {
    // The message may come in pieces; it is kept until it is whole, and never beyond its cap.
    QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    if (received.size() < kLengthBytes) {
        socket->setProperty("received", received);
        return;
    }
    const qsizetype length = qFromBigEndian<quint32>(received.constData());
    // A connection carries exactly one message. With a length of 6, 9 bytes wait for more, 10 are
    // whole and 11 end the connection.
    if (length > kMostMessageBytes || received.size() > kLengthBytes + length) {
        socket->abort();
        return;
    }
    if (received.size() < kLengthBytes + length) {
        socket->setProperty("received", received);
        return;
    }
    socket->setProperty("received", QByteArray());
    const std::optional<QStringList> paths = DecodePaths(received.mid(kLengthBytes));
    socket->disconnectFromServer();
    // A malformed body is dropped without a signal, but an empty one emits an empty list, so a
    // later copy started without arguments still activates the first.
    if (paths)
        emit activationRequested(*paths);
}
