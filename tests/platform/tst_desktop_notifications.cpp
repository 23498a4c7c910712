// Desktop notifications: what reaches the notification service, which clicks come back as activation, and
// that nothing is sent without a service; and the texts that tell how a batch ended. ctest runs this on a
// private session bus (dbus-run-session), where a listener in this process, on a connection of its own so
// that every message really passes through the bus, stands in for the desktop's notification service.
#include "platform/desktop_notifications/batch_notification.h"
#include "platform/desktop_notifications/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Both sides use these names: the listener registers and signals under them, and deliverPending()
// calls through them. The interface name is repeated in the listener's Q_CLASSINFO; if the two
// differed, calls addressed to this interface would not find the listener's slots.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// One received Notify call. Notify() fills it by position, so the fields must keep the order of
// the slot's parameters; swapping two of the same type, such as summary and body, would still
// compile.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

} // namespace

// Records what arrives and answers with ids counted up from 1. Q_CLASSINFO gives the exported
// slots the interface name that callers address; without it Qt would derive one from the class
// name. Each test gets a new listener from init(), so calls, capabilities and ids start afresh.
class NotificationListener : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationListener(QDBusConnection connection) : m_connection(std::move(connection)) {}

    QList<NotifyCall> calls;
    // What GetCapabilities() answers. Markup is included unless a test replaces the list, as the
    // escaping test does before it builds its notifier.
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"),
                             QStringLiteral("body-markup")};

    // Builds the signal by hand, so a test is free to choose its name and arguments. The argument
    // types go onto the bus as they are, hence the unsigned ids in the callers. Sending does not
    // wait for delivery; deliverPending() does that.
    void sendSignal(const QString& name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(Path, Interface, name);
        signal.setArguments(arguments);
        m_connection.send(signal);
    }

public slots:
    // Qt derives the D-Bus signature from these parameters (susssasa{sv}i, returning u), so
    // changing a type or the order changes which calls reach the slot.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expireTimeout) {
        calls.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        // Incrementing first makes the first id 1 and keeps 0 free, which means "replaces nothing"
        // in the protocol and "failed" in notifyOnce(). A call that replaces a notification gets a
        // new id too.
        return ++m_lastId;
    }

    // Also serves deliverPending() as a harmless round trip, since it adds nothing to calls.
    QStringList GetCapabilities() { return capabilities; }

private:
    // A QDBusConnection is a handle, so this copy sends over the very connection that owns the
    // service name, and the signals come from the service as the notifier sees it.
    QDBusConnection m_connection;
    uint m_lastId = 0;
};

// Runs DesktopNotifier against the listener. The listener's connection lasts for the whole run,
// while init() and cleanup() register and remove a listener around each test function and data
// row. Both ends live in one thread with the bus between them, so nothing arrives unless the event
// loop runs: tests wait for an expected change, or call deliverPending() before they check that
// something did not happen.
class TestDesktopNotifications : public QObject {
    Q_OBJECT
private:
    // Names no usable connection yet; initTestCase() assigns the real one.
    QDBusConnection m_listenerConnection{QString()};
    NotificationListener* m_listener = nullptr;

    // Messages from one sender arrive in order, so once the listener has answered a call made on the
    // notifier's connection, whatever the listener sent before has been delivered there too.
    static bool deliverPending() {
        // The call must not block: the listener that answers it lives in this same thread and
        // needs the event loop, which the spy's wait keeps running.
        QDBusPendingCallWatcher answer(QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities"))));
        QSignalSpy finished(&answer, &QDBusPendingCallWatcher::finished);
        return finished.wait(30000) && !answer.isError();
    }

    // The id the service gave the notifier's first notification.
    static uint notifyOnce(DesktopNotifier& notifier) {
        // notify() can return before the service's answer is in, so the id is awaited through
        // currentId(). A refused notification and a timeout both give 0, which the listener never
        // hands out.
        if (!notifier.notify(QStringLiteral("Conversion finished"), QStringLiteral("1 file converted.")))
            return 0;
        return QTest::qWaitFor([&] { return notifier.currentId() != 0; }, 30000) ? notifier.currentId() : 0;
    }

private slots:
    // A missing bus is a failure, but a bus with other users only skips, and a skip here skips
    // every test in the class.
    void initTestCase() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QFAIL("No session bus. ctest runs this test on a private bus started by dbus-run-session "
                  "(Debian package dbus-daemon): install it and configure again.");
        // Never stand in for the notification service of a real desktop session.
        QStringList others = bus.interface()->registeredServiceNames().value().filter(
            QRegularExpression(QStringLiteral("^[^:]")));
        // The filter dropped the unique names, which start with a colon, such as ":1.5". Of the
        // well-known names left, the bus's own is expected; a single further one is enough to
        // skip.
        others.removeAll(QStringLiteral("org.freedesktop.DBus"));
        if (!others.isEmpty())
            QSKIP(qPrintable(QStringLiteral("The session bus serves other programs (%1); this test runs only "
                                            "on a private bus: run it through ctest, which starts one.")
                                 .arg(others.join(QStringLiteral(", ")))));
        // connectToBus() opens a second connection under its own name, whereas sessionBus() would
        // return the shared one that deliverPending() uses.
        m_listenerConnection =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
        QVERIFY(m_listenerConnection.isConnected());
    }

    void init() {
        // The object is registered before the service name, so whoever sees the name appear finds
        // an object behind it.
        m_listener = new NotificationListener(m_listenerConnection);
        QVERIFY(m_listenerConnection.registerObject(Path, m_listener, QDBusConnection::ExportAllSlots));
        QVERIFY(m_listenerConnection.registerService(Service));
    }

    void cleanup() {
        // Undoes init() in reverse: the name goes first, then the object, and the listener is
        // deleted only when no call can be routed to it. QtTest runs this after a failed test too.
        m_listenerConnection.unregisterService(Service);
        m_listenerConnection.unregisterObject(Path);
        delete m_listener;
        m_listener = nullptr;
    }

    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("listener")); }

    void notificationCarriesTheProgramAndReplacesItsPrevious() {
        DesktopNotifier notifier;
        QVERIFY(notifier.notify(QStringLiteral("Conversion finished"), QStringLiteral("3 files converted.")));
        QTRY_COMPARE_WITH_TIMEOUT(m_listener->calls.size(), 1, 30000);
        // A copy, because the second notification appends to calls, which may move the elements.
        const NotifyCall first = m_listener->calls.at(0);
        QCOMPARE(first.appName, QStringLiteral("Sonavert"));
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.appIcon, QStringLiteral("sonavert"));
        QCOMPARE(first.summary, QStringLiteral("Conversion finished"));
        QCOMPARE(first.body, QStringLiteral("3 files converted."));
        // Actions are a flat list of pairs, key before label: "default" is the key that comes back
        // in ActionInvoked, "Show" is the text.
        QCOMPARE(first.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Show")}));
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")), QVariant(QStringLiteral("sonavert")));
        // Normal urgency, which the notification protocol wants as a byte.
        const QVariant urgency = first.hints.value(QStringLiteral("urgency"));
        // The type is checked apart from the value, since QVariant converts on reading: an int 1
        // would also pass the next comparison but travel as the wrong D-Bus type.
        QCOMPARE(urgency.metaType(), QMetaType::fromType<uchar>());
        QCOMPARE(urgency.value<uchar>(), uchar(1));
        // -1 leaves the time on screen to the service, while 0 would ask for a notification that
        // does not expire.
        QCOMPARE(first.expireTimeout, -1);

        // The first id has to be in before the second notification goes out, because that one is
        // expected to send it as replacesId.
        QTRY_COMPARE_WITH_TIMEOUT(notifier.currentId(), 1u, 30000);
        QVERIFY(notifier.notify(QStringLiteral("Conversion cancelled"),
                                QStringLiteral("2 of 5 files converted.")));
        QTRY_COMPARE_WITH_TIMEOUT(m_listener->calls.size(), 2, 30000);
        QCOMPARE(m_listener->calls.at(1).replacesId, 1u);
        QCOMPARE(m_listener->calls.at(1).summary, QStringLiteral("Conversion cancelled"));
    }

    void bodyIsEscapedForAServiceThatReadsMarkup_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("delivered");
        const QStringList plain{QStringLiteral("actions"), QStringLiteral("body")};
        QTest::newRow("reads markup")
            << (plain + QStringList{QStringLiteral("body-markup")})
            << QStringLiteral("Could not convert Tom &amp; Jerry &lt;b&gt;live&lt;/b&gt;.flac.");
        QTest::newRow("plain text") << plain
                                    << QStringLiteral("Could not convert Tom & Jerry <b>live</b>.flac.");
    }

    void bodyIsEscapedForAServiceThatReadsMarkup() {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, delivered);
        // Set before the notifier exists, so the list holds at whatever moment the notifier asks
        // for it.
        m_listener->capabilities = capabilities;
        DesktopNotifier notifier;
        const QString summary = QStringLiteral("A <b> & c");
        QVERIFY(notifier.notify(summary, QStringLiteral("Could not convert Tom & Jerry <b>live</b>.flac.")));
        QTRY_COMPARE_WITH_TIMEOUT(m_listener->calls.size(), 1, 30000);
        QCOMPARE(m_listener->calls.at(0).body, delivered);
        // The summary is never read as markup.
        QCOMPARE(m_listener->calls.at(0).summary, summary);
    }

    void onlyAClickOnOurNotificationActivates_data() {
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("actionKey");
        QTest::addColumn<bool>("closedBefore");
        QTest::addColumn<bool>("serviceStartsLater");
        QTest::addColumn<int>("activations");
        QTest::newRow("ours, clicked") << true << QStringLiteral("default") << false << false << 1;
        // The notifier offers only "default", yet another key on its own notification counts as
        // activation as well.
        QTest::newRow("ours, another action") << true << QStringLiteral("other") << false << false << 1;
        QTest::newRow("someone else's") << false << QStringLiteral("default") << false << false << 0;
        QTest::newRow("ours, after it closed") << true << QStringLiteral("default") << true << false << 0;
        // Some notification daemons are started by the bus only when the first notification comes.
        QTest::newRow("ours, service started after the notifier")
            << true << QStringLiteral("default") << false << true << 1;
    }

    void onlyAClickOnOurNotificationActivates() {
        QFETCH(bool, ours);
        QFETCH(QString, actionKey);
        QFETCH(bool, closedBefore);
        QFETCH(bool, serviceStartsLater);
        QFETCH(int, activations);
        // Here the notifier is built while nobody owns the service name, so it must not settle for
        // what it found at its start.
        if (serviceStartsLater)
            m_listenerConnection.unregisterService(Service);
        DesktopNotifier notifier;
        if (serviceStartsLater)
            QVERIFY(m_listenerConnection.registerService(Service));
        QSignalSpy activated(&notifier, &DesktopNotifier::activated);
        const uint id = notifyOnce(notifier);
        QVERIFY(id != 0);
        if (closedBefore) {
            // Reason 2: dismissed by the user.
            m_listener->sendSignal(QStringLiteral("NotificationClosed"), {id, 2u});
        }
        // A fresh listener gives the notifier id 1, so the foreign signal carries 101, an id that
        // was not handed out. Adding to a uint keeps the argument unsigned.
        m_listener->sendSignal(QStringLiteral("ActionInvoked"), {ours ? id : id + 100, actionKey});
        // The rows that expect 0 depend on this: without it the count could be 0 merely because
        // the signal was still under way.
        QVERIFY(deliverPending());
        QCOMPARE(activated.size(), activations);
    }

    void nothingIsSentWithoutAService() {
        m_listenerConnection.unregisterService(Service);
        DesktopNotifier notifier;
        QVERIFY(!notifier.notify(QStringLiteral("Conversion finished"), QStringLiteral("1 file converted.")));
        // The name returns so that deliverPending() gets its answer, and so that a notification
        // sent late would be recorded; an empty list with nobody listening would prove nothing.
        QVERIFY(m_listenerConnection.registerService(Service));
        QVERIFY(deliverPending());
        QVERIFY(m_listener->calls.isEmpty());
        QCOMPARE(notifier.currentId(), 0u);
    }

    // The rows fix which outcome wins: a completed batch is "finished" even with failures, an
    // incomplete one is "failed" if a file is named, and otherwise "cancelled".
    void batchEndTexts_data() {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<int>("converted");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("failedFile");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::newRow("one converted")
            << true << 1 << 1 << QString() << 0 << QStringLiteral("Conversion finished")
            << QStringLiteral("1 file converted.");
        QTest::newRow("several converted")
            << true << 3 << 3 << QString() << 0 << QStringLiteral("Conversion finished")
            << QStringLiteral("3 files converted.");
        // Only the last part of the path appears, and without the counts. Its < and > stay as they
        // are, since escaping happens when the notification is sent.
        QTest::newRow("failed, name only")
            << false << 2 << 5 << QStringLiteral("/music/live & loud/track <1>.wav") << 0
            << QStringLiteral("Conversion failed") << QStringLiteral("Could not convert track <1>.wav.");
        QTest::newRow("cancelled") << false << 2 << 5 << QString() << 0
                                   << QStringLiteral("Conversion cancelled")
                                   << QStringLiteral("2 of 5 files converted.");
        // The noun follows the total and not the number converted: 0 of 1 gives "file", 2 of 5
        // gives "files".
        QTest::newRow("cancelled, one file")
            << false << 0 << 1 << QString() << 0 << QStringLiteral("Conversion cancelled")
            << QStringLiteral("0 of 1 file converted.");
        // A batch that went on after failures ran to its end.
        QTest::newRow("went on after failures")
            << true << 3 << 5 << QString() << 2 << QStringLiteral("Conversion finished")
            << QStringLiteral("3 of 5 files converted, 2 failed.");
    }

    void batchEndTexts() {
        QFETCH(bool, completed);
        QFETCH(int, converted);
        QFETCH(int, total);
        QFETCH(QString, failedFile);
        QFETCH(int, failures);
        const BatchNotification texts = DescribeBatchEnd(completed, converted, total, failedFile, failures);
        // QTEST compares with the column of that name in the current row, so summary and body need
        // no QFETCH.
        QTEST(texts.summary, "summary");
        QTEST(texts.body, "body");
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktop_notifications.moc"
