// Saving and restoring a window's placement: the stored bytes, what counts as no placement, the show-mode
// override, windows saved on a screen that is gone, and the warning when the save fails.
#include "controls/window_layout/window_placement.h"
#include "platform/window_state/window_state_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

namespace {

// The section is shared by the placement bytes and, under the store's default entry, the show
// mode, so the tests can change one without touching the other.
const QString kSection = QStringLiteral("Position");
const QString kKey = MainWindowPlacementKey;
// Masks windowState() before a comparison, so that bits such as Qt::WindowActive, which depend on
// focus, cannot decide a result.
constexpr Qt::WindowStates kShowStates = Qt::WindowMinimized | Qt::WindowMaximized;

// Answers every message box shown while it lives, recording its icon and text.
class BoxCloser : public QObject {
public:
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    // A modal box blocks the code that shows it but still runs an event loop, so a timer is what
    // can reach the box from the same thread. The closer must therefore exist before the call that
    // may show one. Polling every 20 ms finds the box soon after it opens.
    BoxCloser() {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Text and icon are copied before accept(), because closing the box lets its owner
                // go on and destroy it.
                texts.append(box->text());
                icons.append(box->icon());
                box->accept();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The minimized and maximized positions keep the defaults of WindowPlacement; the tests that use
// this helper vary only the geometry, the command and the flags.
WindowPlacement placementOf(const QRect& geometry, quint32 command = WindowPlacement::ShowNormal,
                            quint32 flags = 0) {
    WindowPlacement placement;
    placement.normalGeometry = geometry;
    placement.showCommand = command;
    placement.flags = flags;
    return placement;
}

QRect centredOnScreen(const QSize& size) {
    // The available area leaves out task bars and docks and need not start at 0,0, hence the added
    // origin. With an area of 1920 x 1040 at 0,0, a 400 x 300 window lands at (760, 370).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    return QRect(screen.x() + (screen.width() - size.width()) / 2,
                 screen.y() + (screen.height() - size.height()) / 2, size.width(), size.height());
}

// Reads through a store of its own, so the answer comes from what was stored and not from the
// store object a test wrote with. The result is empty both when the entry is missing and when
// fromBytes() refuses its bytes.
std::optional<WindowPlacement> storedPlacement() {
    const std::optional<QByteArray> bytes = WindowStateStore().readBinary(kSection, kKey);
    return bytes ? WindowPlacement::fromBytes(*bytes) : std::nullopt;
}

// Overwrites four bytes at the offset and leaves the caller's array as it was, because the array
// is taken by value. The offset must leave room for four bytes. Those used here are 0 for the
// length, 28 for left, 36 for right and 40 for bottom.
QByteArray withI32(QByteArray bytes, int offset, qint32 value) {
    qToLittleEndian(value, bytes.data() + offset);
    return bytes;
}

} // namespace

// The tests put bytes or a show mode into the store, restore a fresh window from it and compare
// its geometry and state, or go the other way and inspect what a save stored. Qt Test runs init()
// and cleanup() around each data row, so rows share neither stored values nor the remembered show
// mode.
class TestWindowPlacement : public QObject {
    Q_OBJECT

    QTemporaryDir m_profile;

    void useSettingsFolder(const QString& path) {
        // The path applies to QSettings objects created afterwards; existing ones keep the
        // location they were opened with.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    }

private slots:
    void initTestCase() {
        // The default QSettings constructor builds its location from these two names, so they are
        // set before init() first uses it.
        QCoreApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QCoreApplication::setApplicationName(QStringLiteral("Sonavert"));
        QVERIFY(m_profile.isValid());
    }

    void init() {
        // The order matters: the path is set first, so that clear() empties the temporary profile
        // and not whatever location was set before. The show mode is held outside the settings and
        // would outlive the clearing, so it is dropped separately.
        useSettingsFolder(m_profile.path());
        QSettings().clear();
        ForgetPlacementShowMode();
    }

    // failedSaveWarnsOnce() leaves the path on a folder that is deleted when it returns. Resetting
    // it here also covers the last row, which no further init() follows.
    void cleanup() { useSettingsFolder(m_profile.path()); }

    void byteLayout() {
        // Negative coordinates and differing x and y values make a wrong sign, byte order or field
        // order show up in the bytes.
        WindowPlacement placement;
        placement.flags = WindowPlacement::RestoreToMaximized;
        placement.showCommand = WindowPlacement::ShowMinimized;
        placement.minimizedPosition = QPoint(-32000, -32000);
        placement.maximizedPosition = QPoint(-8, -8);
        placement.normalGeometry = QRect(QPoint(100, -50), QSize(800, 700));

        // Eleven little-endian 32-bit fields make 44 bytes, 0x2c. For example, -32000 is
        // 0xffff8300 and is stored as 00 83 ff ff. Right and bottom are one past the rectangle:
        // 100 + 800 = 900 and -50 + 700 = 650, whereas QRect::right() would give 899.
        const QByteArray expected = QByteArray::fromHex("2c000000"   // length
                                                        "02000000"   // flags
                                                        "02000000"   // show command
                                                        "0083ffff"   // minimized x: -32000
                                                        "0083ffff"   // minimized y
                                                        "f8ffffff"   // maximized x: -8
                                                        "f8ffffff"   // maximized y
                                                        "64000000"   // left: 100
                                                        "ceffffff"   // top: -50
                                                        "84030000"   // right, exclusive: 900
                                                        "8a020000"); // bottom, exclusive: 650
        QCOMPARE(expected.size(), 44);
        QCOMPARE(placement.toBytes(), expected);
        // Checks the reading side against the same literal bytes, so a mistake made alike in
        // writing and reading cannot cancel itself out.
        QCOMPARE(WindowPlacement::fromBytes(expected), std::optional<WindowPlacement>(placement));
    }

    void unusableValuesAreNoPlacement_data() {
        QTest::addColumn<QVariant>("value");
        // The rectangle is stored as left 100, top 80, right 500 and bottom 380. Proving it valid
        // first means that a later refusal comes from the change a row makes.
        const QByteArray good = placementOf(QRect(100, 80, 400, 300)).toBytes();
        QVERIFY(WindowPlacement::fromBytes(good));

        QTest::newRow("empty") << QVariant(QByteArray());
        QTest::newRow("truncated") << QVariant(good.left(43));
        // Surplus bytes are refused even when the first 44 form a valid placement, so the size has
        // to match exactly; the doubled array of 88 bytes tests the same rule.
        QTest::newRow("one byte too many") << QVariant(good + '\0');
        QTest::newRow("twice the size") << QVariant(good + good);
        // The array still has 44 bytes here, so the refusal must come from the length field, which
        // has to agree with the real size.
        QTest::newRow("wrong length field") << QVariant(withI32(good, 0, 40));
        QTest::newRow("zero length field") << QVariant(withI32(good, 0, 0));
        // Right equals left, 100, which gives a width of 0. The next row puts bottom at 0, above
        // the top at 80, for a height of -80.
        QTest::newRow("no width") << QVariant(withI32(good, 36, 100));
        QTest::newRow("upside down") << QVariant(withI32(good, 40, 0));
        // Each edge fits into 32 bits, but the width of 4000000000 does not: a signed int ends at
        // 2147483647. The range has to be checked before a width is computed in int.
        QTest::newRow("beyond any desktop")
            << QVariant(withI32(withI32(good, 28, -2000000000), 36, 2000000000));
        // Stores an integer where bytes are expected; the value equals the valid length, which
        // must not make it pass.
        QTest::newRow("a number") << QVariant(44);
    }

    void unusableValuesAreNoPlacement() {
        QFETCH(QVariant, value);
        WindowStateStore store;
        // Byte rows also go straight to fromBytes(), which shows that the parser itself refuses
        // them. The number has no bytes to parse and is tested through the store alone.
        if (value.typeId() == QMetaType::QByteArray) {
            QVERIFY(store.writeBinary(kSection, kKey, value.toByteArray()));
            QVERIFY(!WindowPlacement::fromBytes(value.toByteArray()));
        } else {
            QVERIFY(store.writeInt(kSection, kKey, value.toInt()));
        }

        QWidget window;
        window.resize(400, 300);
        // False means that no placement was used, yet the window is still positioned: it keeps the
        // size it had and is centred on the primary screen.
        QVERIFY(!RestorePlacement(&window, kKey, store));
        QCOMPARE(window.geometry(), centredOnScreen(QSize(400, 300)));
        QCOMPARE(window.windowState() & kShowStates, Qt::WindowNoState);
    }

    void showModeOverride_data() {
        QTest::addColumn<int>("mode"); // -1: none stored
        QTest::addColumn<quint32>("command");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<Qt::WindowStates>("shown");

        // Qt Test compares the type of each streamed value with that of its column, so the
        // constants are first given the exact types quint32 and Qt::WindowStates; a bare
        // Qt::WindowMaximized would be an enum value and not the flags type.
        const quint32 normal = WindowPlacement::ShowNormal;
        const quint32 minimized = WindowPlacement::ShowMinimized;
        const quint32 maximized = WindowPlacement::ShowMaximized;
        const quint32 toMax = WindowPlacement::RestoreToMaximized;
        const Qt::WindowStates none = Qt::WindowNoState;
        const Qt::WindowStates min = Qt::WindowMinimized;
        const Qt::WindowStates max = Qt::WindowMaximized;

        QTest::newRow("no mode, normal") << -1 << normal << 0u << none;
        QTest::newRow("no mode, maximized") << -1 << maximized << 0u << max;
        // Without an override a minimized window does not come back minimized: RestoreToMaximized
        // decides between maximized and normal. Mode 0 gives the same results.
        QTest::newRow("no mode, minimized comes back normal") << -1 << minimized << 0u << none;
        QTest::newRow("no mode, minimized from maximized") << -1 << minimized << toMax << max;
        QTest::newRow("0, minimized comes back normal") << 0 << minimized << 0u << none;
        QTest::newRow("0, minimized from maximized") << 0 << minimized << toMax << max;
        QTest::newRow("1 keeps minimized") << 1 << minimized << 0u << min;
        // Both bits are expected together: the window stays minimized and still remembers that it
        // goes back to maximized.
        QTest::newRow("1 keeps minimized from maximized") << 1 << minimized << toMax << (min | max);
        QTest::newRow("1 keeps maximized") << 1 << maximized << 0u << max;
        QTest::newRow("2 shows maximized normally") << 2 << maximized << 0u << none;
        // Mode 2 wins over the flag as well as the command, so RestoreToMaximized is ignored here.
        QTest::newRow("2 shows minimized normally") << 2 << minimized << toMax << none;
        QTest::newRow("3 maximizes") << 3 << normal << 0u << max;
        QTest::newRow("4 minimizes") << 4 << normal << 0u << min;
        // A minimized placement tells the cases apart: had 9 been treated like 1, the window would
        // stay minimized.
        QTest::newRow("unknown mode acts as none") << 9 << minimized << 0u << none;
    }

    void showModeOverride() {
        QFETCH(int, mode);
        QFETCH(quint32, command);
        QFETCH(quint32, flags);
        QFETCH(Qt::WindowStates, shown);
        // Lies within the 800 x 600 area the screen tests require, so restoring has no reason to
        // move it and the geometry can be compared exactly.
        const QRect geometry(120, 90, 500, 350);
        WindowStateStore store;
        QVERIFY(store.writeBinary(kSection, kKey, placementOf(geometry, command, flags).toBytes()));
        // For -1 the entry stays absent, which is a different case from a stored 0 even though
        // both lead to the same states.
        if (mode >= 0)
            QVERIFY(store.writeInt(kSection, WindowStateStore::DefaultEntry, mode));

        QWidget window;
        QVERIFY(RestorePlacement(&window, kKey, store));
        QCOMPARE(window.windowState() & kShowStates, shown);
        // The normal geometry has to be set even when the window comes back maximized or
        // minimized, or leaving that state would give it a wrong size.
        QCOMPARE(window.normalGeometry(), geometry);
        // The state set before the window is shown must survive showing it.
        window.show();
        QCOMPARE(window.windowState() & kShowStates, shown);
    }

    void showModeWrittenBackAsFirstRead_data() {
        QTest::addColumn<int>("storedAtStart"); // -1: none
        QTest::addColumn<bool>("restoredFirst");
        QTest::addColumn<int>("written");

        // An absent mode is remembered as 0, so the save replaces the 7 written in between with 0.
        QTest::newRow("none stored") << -1 << true << 0;
        QTest::newRow("kept from the first restore") << 3 << true << 3;
        // An unknown mode has no effect on showing but is written back unchanged and not reduced
        // to 0.
        QTest::newRow("unknown value kept") << 9 << true << 9;
        // Nothing has read the 2 by the time 7 replaces it, so the save itself does the first read
        // and finds 7.
        QTest::newRow("saved before any restore") << 2 << false << 7;
    }

    void showModeWrittenBackAsFirstRead() {
        QFETCH(int, storedAtStart);
        QFETCH(bool, restoredFirst);
        QFETCH(int, written);
        WindowStateStore store;
        if (storedAtStart >= 0)
            QVERIFY(store.writeInt(kSection, WindowStateStore::DefaultEntry, storedAtStart));
        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        // No placement is stored in this test, so the result is ignored; what counts is that the
        // call reads and remembers the show mode even then.
        if (restoredFirst)
            RestorePlacement(&window, kKey, store);
        // Changed behind the session's back: a session keeps what it read, and one that read nothing yet
        // takes what is there now.
        QVERIFY(store.writeInt(kSection, WindowStateStore::DefaultEntry, 7));

        QVERIFY(SavePlacement(&window, kKey, store));
        QCOMPARE(store.readInt(kSection, WindowStateStore::DefaultEntry), std::optional<int>(written));
    }

    void saveAndRestore_data() {
        QTest::addColumn<QString>("shownAs");
        QTest::addColumn<quint32>("command");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<Qt::WindowStates>("restoredAs");

        QTest::newRow("normal") << QStringLiteral("normal") << WindowPlacement::ShowNormal << 0u
                                << Qt::WindowStates(Qt::WindowNoState);
        QTest::newRow("maximized") << QStringLiteral("maximized") << WindowPlacement::ShowMaximized << 0u
                                   << Qt::WindowStates(Qt::WindowMaximized);
        // The minimized command is saved as it is, but restoring brings the window back normal,
        // because no show mode is stored to keep it minimized.
        QTest::newRow("minimized") << QStringLiteral("minimized") << WindowPlacement::ShowMinimized << 0u
                                   << Qt::WindowStates(Qt::WindowNoState);
        QTest::newRow("minimized from maximized")
            << QStringLiteral("maximized minimized") << WindowPlacement::ShowMinimized
            << WindowPlacement::RestoreToMaximized << Qt::WindowStates(Qt::WindowMaximized);
    }

    void saveAndRestore() {
        QFETCH(QString, shownAs);
        QFETCH(quint32, command);
        QFETCH(quint32, flags);
        QFETCH(Qt::WindowStates, restoredAs);
        const QRect geometry(150, 100, 420, 310);
        WindowStateStore store;
        {
            QWidget window;
            window.setGeometry(geometry);
            window.show();
            // The window has to be on the screen before its state changes, so that the window
            // system has taken up the normal geometry first.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The words of shownAs are tested in a fixed order, so "maximized minimized" runs both
            // calls and ends minimized from maximized, the case that sets RestoreToMaximized.
            if (shownAs.contains(QLatin1String("maximized")))
                window.showMaximized();
            if (shownAs.contains(QLatin1String("minimized")))
                window.showMinimized();
            QVERIFY(SavePlacement(&window, kKey, store));
        }
        const std::optional<WindowPlacement> saved = storedPlacement();
        QVERIFY(saved);
        QCOMPARE(saved->showCommand, command);
        QCOMPARE(saved->flags, flags);
        // The rectangle saved is the normal one even when the window was maximized or minimized at
        // the time of saving.
        QCOMPARE(saved->normalGeometry, geometry);
        // A save stores (-1, -1) for both positions whatever the state of the window.
        QCOMPARE(saved->minimizedPosition, QPoint(-1, -1));
        QCOMPARE(saved->maximizedPosition, QPoint(-1, -1));

        QWidget window;
        QVERIFY(RestorePlacement(&window, kKey, store));
        QCOMPARE(window.windowState() & kShowStates, restoredAs);
        QCOMPARE(window.normalGeometry(), geometry);
    }

    void placementKeptOnAScreen_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("restored");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The fixed rectangles need this much room; on a smaller screen their expected results
        // would no longer hold.
        QVERIFY(screen.width() >= 800 && screen.height() >= 600);
        const QRect centred = centredOnScreen(QSize(400, 300));
        const QPoint farAway = screen.bottomRight() + QPoint(5000, 5000);

        QTest::newRow("on the screen") << QRect(100, 80, 400, 300) << QRect(100, 80, 400, 300);
        // QRect::right() is the last column inside, so starting at right - 199 leaves 200 columns
        // visible, and 200 rows likewise. That includes part of the top edge, and the window stays
        // where it was.
        QTest::newRow("partly off, top reachable")
            << QRect(screen.right() - 199, screen.bottom() - 199, 400, 300)
            << QRect(screen.right() - 199, screen.bottom() - 199, 400, 300);
        QTest::newRow("far right and down") << QRect(farAway, QSize(400, 300)) << centred;
        QTest::newRow("far left and up") << QRect(-3000, -2000, 400, 300) << centred;
        // The lower 100 rows are visible, but the top edge, by which a window is dragged, is not,
        // so the window is centred.
        QTest::newRow("top above the screen") << QRect(100, screen.top() - 200, 400, 300) << centred;
        // Starting at right - 19 leaves 20 columns of the top edge, too few to count as reachable.
        QTest::newRow("only a sliver of the top") << QRect(screen.right() - 19, 100, 400, 300) << centred;
        // The size is cut down to the available area as well, since centring a window of twice
        // that size would leave its edges outside.
        QTest::newRow("larger than the screen") << QRect(farAway, screen.size() * 2) << screen;
    }

    void placementKeptOnAScreen() {
        QFETCH(QRect, saved);
        QFETCH(QRect, restored);
        WindowStateStore store;
        // The placement is stored as maximized to show that correcting the normal geometry does
        // not cost the window its state.
        QVERIFY(
            store.writeBinary(kSection, kKey, placementOf(saved, WindowPlacement::ShowMaximized).toBytes()));

        QWidget window;
        QVERIFY(RestorePlacement(&window, kKey, store));
        QCOMPARE(window.normalGeometry(), restored);
        QCOMPARE(window.windowState() & kShowStates, Qt::WindowMaximized);
    }

    void failedSaveWarnsOnce_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("boxes");

        QTest::newRow("writable") << QString() << QStringList();
        QTest::newRow("folder cannot be made")
            << QStringLiteral("file/profile") << QStringList{QStringLiteral("Fail to Save!")};
        QTest::newRow("read-only folder")
            << QStringLiteral("read-only") << QStringList{QStringLiteral("Fail to Save!")};
    }

    void failedSaveWarnsOnce() {
        QFETCH(QString, folder);
        QFETCH(QStringList, boxes);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Writable again however the row ends, so that the folder can be removed.
        const auto makeWritable = qScopeGuard([&] {
            QFile::setPermissions(root.filePath(folder),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (folder == QLatin1String("file/profile")) {
            // The profile folder would have to be made inside a plain file.
            QFile file(root.filePath(QStringLiteral("file")));
            // Opening for writing creates the file, and with a plain file in that place no folder
            // can be made below it.
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (folder == QLatin1String("read-only")) {
            QVERIFY(QDir(root.path()).mkdir(folder));
            // Read and execute rights allow listing and entering the folder, but without the write
            // right no file can be created in it.
            QFile::setPermissions(root.filePath(folder), QFile::ReadOwner | QFile::ExeOwner);
            // Permission bits do not bind root, so a real attempt to create a file decides whether
            // the row can show a failure at all.
            QFile probe(root.filePath(folder + QStringLiteral("/probe")));
            if (probe.open(QIODevice::WriteOnly))
                QSKIP("This user writes into read-only folders (root)");
        }
        // Comes after the folder is prepared and before the store is created, because a new path
        // does not reach settings that are already open.
        useSettingsFolder(folder.isEmpty() ? root.path() : root.filePath(folder));

        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        WindowStateStore store;
        // The plain save reports a failure through its result. The closer does not exist yet, so a
        // modal box opened here would wait unanswered.
        QCOMPARE(SavePlacement(&window, kKey, store), boxes.isEmpty());

        BoxCloser closer;
        SavePlacementOrWarn(&window, kKey, store);
        // Comparing the whole list checks the number of boxes as well as the text: a second
        // warning would add an entry.
        QCOMPARE(closer.texts, boxes);
        for (QMessageBox::Icon icon : std::as_const(closer.icons))
            QCOMPARE(icon, QMessageBox::Warning);
    }
};

// Creates a QApplication, which the windows and message boxes need before they can be constructed.
QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
