// One copy per user: the first claim holds the lock and listens; a later one hands over its arguments
// and gives way; a lock left by a copy that ended is taken over; a lock that cannot be had for any
// other reason lets the copy run on its own; the first copy takes only whole, bounded messages.
#include "platform/single_instance/single_instance.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondCopyHandsOverItsArgumentsAndGivesWay() {
        QTemporaryDir folder;
        SingleInstance first(QStringLiteral("sonavert"), folder.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        SingleInstance second(QStringLiteral("sonavert"), folder.path());
        QCOMPARE(second.claim({QStringLiteral("/music/a.mp3"), QStringLiteral("/music/b c.ogg")}),
                 SingleInstance::Claim::HandedOver);
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.takeFirst().at(0).toStringList(),
                 (QStringList{QStringLiteral("/music/a.mp3"), QStringLiteral("/music/b c.ogg")}));

        SingleInstance third(QStringLiteral("sonavert"), folder.path());
        QCOMPARE(third.claim(), SingleInstance::Claim::HandedOver);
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
        QCOMPARE(copy.claim(), SingleInstance::Claim::First);
    }

    // A lock file that cannot be created (here under a file, which fails for root too) or a runtime
    // folder that does not exist is not "another copy": the program starts on its own.
    void lockThatCannotBeCreatedStartsAlone() {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        SingleInstance underFile(QStringLiteral("sonavert"), file.fileName() + QStringLiteral("/run"));
        QCOMPARE(underFile.claim(), SingleInstance::Claim::Unavailable);
        QVERIFY(!underFile.unavailableReason().isEmpty());
    }

    // A held lock whose socket does not answer is not "another copy" either.
    void silentHolderStartsAlone() {
        QTemporaryDir folder;
        QLockFile held(folder.filePath(QStringLiteral("sonavert.lock")));
        QVERIFY(held.tryLock(0));
        SingleInstance copy(QStringLiteral("sonavert"), folder.path());
        QCOMPARE(copy.claim(), SingleInstance::Claim::Unavailable);
    }

    // A path may hold a line break; it arrives as one path, never as two.
    void pathWithLineBreakArrivesWhole() {
        QTemporaryDir folder;
        SingleInstance first(QStringLiteral("sonavert"), folder.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        const QStringList paths{QStringLiteral("/music/x\n/home/user"), QStringLiteral("/music/y.mp3")};
        SingleInstance second(QStringLiteral("sonavert"), folder.path());
        QCOMPARE(second.claim(paths), SingleInstance::Claim::HandedOver);
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.takeFirst().at(0).toStringList(), paths);
    }

    // Messages that are too long, malformed or never finished are dropped without an activation.
    void badMessagesAreDropped_data() {
        QTest::addColumn<QByteArray>("bytes");
        const auto framed = [](quint32 length, const QByteArray& body) {
            QByteArray message(4, '\0');
            qToBigEndian(length, message.data());
            return message + body;
        };
        QTest::newRow("length over the cap")
            << framed(quint32(SingleInstance::kMostMessageBytes + 1), QByteArray(64 * 1024, 'a'));
        QTest::newRow("path without its end byte") << framed(2, "ab");
        QTest::newRow("not UTF-8") << framed(3, QByteArray("\xff\xfe\0", 3));
        QTest::newRow("more than its length") << framed(2, QByteArray("a\0b\0", 4));
        QTest::newRow("stalls halfway")
            << SingleInstance::encodeMessage({QStringLiteral("/music/a.mp3")}).left(8);
    }
    void badMessagesAreDropped() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        SingleInstance first(QStringLiteral("sonavert"), folder.path());
        first.setIdleLimit(std::chrono::milliseconds(200));
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        QLocalSocket peer;
        peer.connectToServer(first.socketPath());
        QVERIFY(peer.waitForConnected(2000));
        peer.write(bytes);
        QVERIFY(peer.waitForBytesWritten(2000));
        // The first copy closes the connection: at once for a bad message, after the idle limit else.
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 3000);
        QCOMPARE(activated.size(), 0);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
