// One copy per user: the first claim holds the lock and listens; a later one hands over its arguments
// and gives way; a lock left by a copy that ended is taken over.
#include "platform/single_instance/single_instance.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondCopyHandsOverItsArgumentsAndGivesWay() {
        QTemporaryDir folder;
        SingleInstance first(QStringLiteral("sonavert"), folder.path());
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        SingleInstance second(QStringLiteral("sonavert"), folder.path());
        QVERIFY(!second.claim({QStringLiteral("/music/a.mp3"), QStringLiteral("/music/b c.ogg")}));
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.takeFirst().at(0).toStringList(),
                 (QStringList{QStringLiteral("/music/a.mp3"), QStringLiteral("/music/b c.ogg")}));

        SingleInstance third(QStringLiteral("sonavert"), folder.path());
        QVERIFY(!third.claim());
        QVERIFY(activated.wait(2000));
        QVERIFY(activated.takeFirst().at(0).toStringList().isEmpty());
        // Only its user may talk to the first copy.
        QCOMPARE(QFileInfo(first.socketPath()).permissions() & (QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void lockOfACopyThatEndedIsTakenOver() {
        QTemporaryDir folder;
        {
            QFile stale(folder.filePath(QStringLiteral("sonavert.lock")));
            QVERIFY(stale.open(QIODevice::WriteOnly));
            // A process that does not exist, on this machine.
            stale.write("999999999\nsonavert\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }
        SingleInstance copy(QStringLiteral("sonavert"), folder.path());
        QVERIFY(copy.claim());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
