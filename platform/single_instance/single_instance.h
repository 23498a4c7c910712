// SingleInstance: one running Sonavert per user. The first copy holds a lock file in the user's
// runtime folder and listens on a local socket beside it; a later copy hands its arguments to the
// first over that socket, which brings its window to the front, and ends.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The lock and the socket go into `folder` (default: the per-user runtime folder, which only its
    // user can enter, so no one else can take the name or talk to the socket).
    explicit SingleInstance(const QString& name = QStringLiteral("sonavert"), QString folder = {});
    ~SingleInstance() override;

    // True when this is the first copy: it holds the lock and listens from now on. False when another
    // copy runs: it has been handed `arguments` and asked to come to the front.
    bool claim(const QStringList& arguments = {});

    QString socketPath() const;

signals:
    // In the first copy, when a later one started.
    void activationRequested(const QStringList& arguments);

private:
    void readConnection();

    QString m_folder;
    QString m_name;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
