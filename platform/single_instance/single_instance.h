// SingleInstance: one running Sonavert per user. The first copy holds a lock file in the user's
// runtime folder and listens on a local socket beside it; a later copy hands its arguments to the
// first over that socket, which brings its window to the front, and ends.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,      // this copy holds the lock and listens from now on
        HandedOver, // another copy runs and answered: it has the arguments and comes to the front
        Unavailable // no lock could be taken for another reason: run without the hand-over
    };

    // The most a hand-over message may hold; far more than any list of files a desktop passes.
    static constexpr qsizetype kMostMessageBytes = 1024 * 1024;

    // The lock and the socket go into `folder` (default: the per-user runtime folder, which only its
    // user can enter, so no one else can take the name or talk to the socket).
    explicit SingleInstance(const QString& name = QStringLiteral("sonavert"), QString folder = {});
    ~SingleInstance() override;

    // Only a lock held by a live copy that answers on its socket means "another copy": every other
    // failure (no runtime folder, a lock file that cannot be created, a holder that does not answer)
    // is Unavailable, with the reason in unavailableReason(), and the program runs on its own.
    Claim claim(const QStringList& arguments = {});
    QString unavailableReason() const { return m_unavailableReason; }

    QString socketPath() const;
    // A connection that sends nothing for this long is dropped.
    void setIdleLimit(std::chrono::milliseconds limit) { m_idleLimit = limit; }

    // The hand-over message: a 32-bit big-endian length, then the paths in UTF-8, each ended by a zero
    // byte, so any byte a file name may hold, line breaks included, stays within its path.
    static QByteArray encodeMessage(const QStringList& arguments);

signals:
    // In the first copy, when a later one started.
    void activationRequested(const QStringList& arguments);

private:
    void readConnection();
    void readMessage(QLocalSocket* socket);

    QString m_folder;
    QString m_name;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    QString m_unavailableReason;
    std::chrono::milliseconds m_idleLimit{5000};
};
