// The splitter between the folder tree and the file list: its stored position, dragging the bar within
// the minimums, cancelling a drag, hiding the left pane, and what is stored when the window closes.
#include "controls/window_layout/splitter.h"
#include "platform/window_state/window_state_store.h"

#include <QApplication>
#include <QListWidget>
#include <QRubberBand>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// This section and the entry below must match the ones the splitter itself uses, because the tests
// write the position before a window is created and read it back after one has saved it.
const QString kSection = QStringLiteral("splt\\init_v103");
const QString kEntry = QStringLiteral("VertSplitPos");
constexpr int kHeight = 400;
// With nothing stored the left pane is twice its minimum of 100 wide, and the centre of the bar is
// one pixel further: 2 * 100 + 1.
constexpr int kDefaultBar = 201;
// Marks a case in which nothing is written to the store. It is not itself written as a position.
constexpr int kNone = -1;

// The main window's splitter, as a window of its own, over two real lists.
struct SplitterWindow {
    CSSplitter splitter;
    QListWidget* left = new QListWidget;
    QListWidget* right = new QListWidget;

    // The 100 and 150 are the left and right minimums, measured to the centre of the bar. At a
    // width of 800 the bar can therefore move from 100 to 650. The position is read in
    // CreateSplitter, before the window gets its size.
    explicit SplitterWindow(WindowStateStore* store, int width = 800) {
        splitter.CreateSplitter(left, right, 103, 100, 150, store);
        splitter.resize(width, kHeight);
    }
    bool show() {
        splitter.show();
        return QTest::qWaitForWindowExposed(&splitter);
    }
    // The tests also ask for its visibility when no drag has begun, so the tracker has to exist
    // from creation on and be hidden between drags.
    QRubberBand* tracker() const { return splitter.findChild<QRubberBand*>(); }
    QList<QRect> panes() const { return {left->geometry(), right->geometry()}; }
    // The panes with the bar centred at x: the left pane ends a pixel before it, the right one starts
    // two after it.
    QList<QRect> panesAt(int x) const {
        // For x = 201 at a width of 800 the left pane covers 0 to 199 and the right one starts at
        // 203 and is 597 wide, which leaves a gap of three pixels for the bar.
        return {QRect(0, 0, x - 1, kHeight), QRect(x + 2, 0, splitter.width() - x - 2, kHeight)};
    }
};

QPoint at(int x) {
    return QPoint(x, kHeight / 2);
}

// Qt gives a null pointer when no override cursor is set. That is reported as the plain arrow, so
// callers can compare shapes directly.
Qt::CursorShape overrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

} // namespace

class TestSplitter : public QObject {
    Q_OBJECT

    QTemporaryDir m_profile;
    // Shared by all the tests, so a position saved by one would reach the next if init() did not
    // clear the settings in between.
    WindowStateStore m_store;

private slots:
    // The names select the file a default QSettings opens, and setPath affects only objects
    // created after it. Both must be done before init() opens the settings for the first time.
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QCoreApplication::setApplicationName(QStringLiteral("Sonavert"));
        QVERIFY(m_profile.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_profile.path());
    }

    // Qt Test calls this before each data row as well as each test, so every case starts with no
    // stored position.
    void init() { QSettings().clear(); }

    // The store holds the width of the left pane and the bar is one pixel further, so 300 gives
    // 301. The limits apply to the bar: 40 is raised to 100, and 700 would give 701 but stops at
    // 650.
    void positionReadAtCreation_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("bar");

        QTest::newRow("none stored: twice the left minimum") << kNone << kDefaultBar;
        QTest::newRow("stored") << 300 << 301;
        QTest::newRow("near the left minimum") << 120 << 121;
        QTest::newRow("below the left minimum") << 40 << 100;
        QTest::newRow("beyond the right minimum") << 700 << 650;
    }

    void positionReadAtCreation() {
        QFETCH(int, stored);
        QFETCH(int, bar);
        if (stored != kNone)
            QVERIFY(m_store.writeInt(kSection, kEntry, stored));

        SplitterWindow window(&m_store);
        QVERIFY(window.show());
        QCOMPARE(window.splitter.barPosition(), bar);
        QCOMPARE(window.panes(), window.panesAt(bar));
    }

    void dragStopsAtTheMinimums_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("bar");

        QTest::newRow("between the minimums") << 400 << 400;
        QTest::newRow("at the left minimum") << 100 << 100;
        QTest::newRow("past the left minimum") << 30 << 100;
        QTest::newRow("out of the window on the left") << -300 << 100;
        QTest::newRow("at the right minimum") << 650 << 650;
        QTest::newRow("past the right minimum") << 700 << 650;
        QTest::newRow("out of the window on the right") << 5000 << 650;
    }

    // Follows one drag through press, move and release. The press is at the exact centre of the
    // bar, so the bar should end at the target itself, held between 100 and 650.
    void dragStopsAtTheMinimums() {
        QFETCH(int, target);
        QFETCH(int, bar);
        SplitterWindow window(&m_store);
        QVERIFY(window.show());
        const QList<QRect> before = window.panes();

        QTest::mousePress(&window.splitter, Qt::LeftButton, {}, at(kDefaultBar));
        QCOMPARE(QWidget::mouseGrabber(), &window.splitter);
        QCOMPARE(overrideShape(), Qt::SplitHCursor);
        QTest::mouseMove(&window.splitter, at(target));
        // Only the tracker follows the mouse.
        QVERIFY(window.tracker()->isVisible());
        // The tracker covers six pixels, from three before the centre to two after it: 397 to 402
        // for a bar at 400. It is held to the minimums too, so a target of 30 shows it at 97.
        QCOMPARE(window.tracker()->geometry(), QRect(bar - 3, 0, 6, kHeight));
        QCOMPARE(window.panes(), before);

        QTest::mouseRelease(&window.splitter, Qt::LeftButton, {}, at(target));
        QCOMPARE(window.splitter.barPosition(), bar);
        QCOMPARE(window.panes(), window.panesAt(bar));
        QCOMPARE(window.splitter.leftWidth(), bar - 1);
        QVERIFY(!window.tracker()->isVisible());
        // Mouse grab and override cursor affect the whole application, so the splitter has to give
        // up both when the drag ends.
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void escapeCancelsTheDrag() {
        SplitterWindow window(&m_store);
        QVERIFY(window.show());
        window.splitter.activateWindow();
        // The other tests manage with an exposed window. This one follows the keyboard focus,
        // which needs an active one.
        QVERIFY(QTest::qWaitForWindowActive(&window.splitter));
        window.right->setFocus();
        QCOMPARE(QApplication::focusWidget(), window.right);
        const QList<QRect> before = window.panes();

        QTest::mousePress(&window.splitter, Qt::LeftButton, {}, at(kDefaultBar));
        // The splitter takes the focus during a drag so that Escape reaches it. It has to remember
        // the earlier focus widget, which gets the focus back after the cancel.
        QCOMPARE(QApplication::focusWidget(), &window.splitter);
        QTest::mouseMove(&window.splitter, at(400));
        QTest::keyClick(&window.splitter, Qt::Key_Escape);
        QVERIFY(!window.tracker()->isVisible());
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(QApplication::focusWidget(), window.right);

        // The button comes up after Escape: the drag is over and must not lay the panes out.
        QTest::mouseRelease(&window.splitter, Qt::LeftButton, {}, at(400));
        QCOMPARE(window.panes(), before);
        QCOMPARE(window.splitter.leftWidth(), kDefaultBar - 1);

        // And the next drag works.
        QTest::mousePress(&window.splitter, Qt::LeftButton, {}, at(kDefaultBar));
        // Released at 300 without a move in between, so the final position has to come from the
        // release itself and not from the last move.
        QTest::mouseRelease(&window.splitter, Qt::LeftButton, {}, at(300));
        QCOMPARE(window.panes(), window.panesAt(300));
    }

    // With the bar at 201, a press from 198 to 203 starts a drag. That is wider than the gap
    // between the panes: 198 and 199 lie over the left pane and 203 over the right one.
    void onlyTheBarStartsADrag_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("leftHidden");
        QTest::addColumn<bool>("underMouse");
        QTest::addColumn<bool>("drags");

        QTest::newRow("centre") << 0 << false << false << true;
        QTest::newRow("left edge") << -3 << false << false << true;
        QTest::newRow("right edge") << 2 << false << false << true;
        QTest::newRow("left of the bar") << -4 << false << false << false;
        QTest::newRow("right of the bar") << 3 << false << false << false;
        QTest::newRow("left pane hidden") << 0 << true << false << false;
        // As a user does it: through whatever widget is under the mouse.
        QTest::newRow("centre, under the mouse") << 0 << false << true << true;
        QTest::newRow("left edge, under the mouse") << -3 << false << true << true;
        QTest::newRow("right edge, under the mouse") << 2 << false << true << true;
        QTest::newRow("left pane hidden, under the mouse") << 0 << true << true << false;
    }

    void onlyTheBarStartsADrag() {
        QFETCH(int, offset);
        QFETCH(bool, leftHidden);
        QFETCH(bool, underMouse);
        QFETCH(bool, drags);
        SplitterWindow window(&m_store);
        QVERIFY(window.show());
        if (leftHidden)
            window.splitter.HideLeftPane();
        const QList<QRect> before = window.panes();

        const QPoint pressed = at(kDefaultBar + offset);
        QWidget* target = underMouse ? window.splitter.childAt(pressed) : &window.splitter;
        // At the centre there is no pane, so a child must cover the bar for this to hold. With the
        // left pane hidden, the right one lies there instead.
        QVERIFY(target);
        // The point is converted to the child's own coordinates. The press must still end with the
        // splitter as mouse grabber, so the moves that follow are sent to the splitter directly.
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(&window.splitter, pressed));
        QCOMPARE(QWidget::mouseGrabber(), drags ? &window.splitter : nullptr);
        QTest::mouseMove(&window.splitter, at(400));
        QCOMPARE(window.tracker()->isVisible(), drags);
        QTest::mouseRelease(&window.splitter, Qt::LeftButton, {}, at(400));
        QCOMPARE(window.panes(), drags ? window.panesAt(400) : before);
    }

    void splitCursorOverTheBarOnly_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("leftHidden");
        QTest::addColumn<Qt::CursorShape>("shape");

        QTest::newRow("centre") << 0 << false << Qt::SplitHCursor;
        QTest::newRow("left edge") << -3 << false << Qt::SplitHCursor;
        QTest::newRow("right edge") << 2 << false << Qt::SplitHCursor;
        QTest::newRow("left pane") << -4 << false << Qt::ArrowCursor;
        QTest::newRow("right pane") << 3 << false << Qt::ArrowCursor;
        QTest::newRow("left pane hidden") << 0 << true << Qt::ArrowCursor;
    }

    void splitCursorOverTheBarOnly() {
        QFETCH(int, offset);
        QFETCH(bool, leftHidden);
        QFETCH(Qt::CursorShape, shape);
        SplitterWindow window(&m_store);
        QVERIFY(window.show());
        if (leftHidden)
            window.splitter.HideLeftPane();

        // Looks up the widget that would be under the mouse. A widget without a cursor of its own
        // reports its parent's, so a split cursor set on the whole splitter would show in the two
        // pane cases and fail them.
        const QWidget* underMouse = window.splitter.childAt(at(kDefaultBar + offset));
        QVERIFY(underMouse);
        QCOMPARE(underMouse->cursor().shape(), shape);
    }

    void hidingKeepsTheWidth() {
        SplitterWindow window(&m_store);
        QVERIFY(window.show());
        QTest::mousePress(&window.splitter, Qt::LeftButton, {}, at(kDefaultBar));
        QTest::mouseRelease(&window.splitter, Qt::LeftButton, {}, at(300));

        window.splitter.HideLeftPane();
        QVERIFY(!window.splitter.IsLeftPaneVisible());
        QVERIFY(!window.left->isVisible());
        // With the left pane hidden the right one takes the whole area, including the space of the
        // bar, and it has to keep filling it when the window is resized.
        QCOMPARE(window.right->geometry(), window.splitter.rect());
        window.splitter.resize(700, kHeight);
        QCOMPARE(window.right->geometry(), QRect(0, 0, 700, kHeight));

        window.splitter.ShowLeftPane();
        QVERIFY(window.splitter.IsLeftPaneVisible());
        QVERIFY(window.left->isVisible());
        // The width is now 700, so the left pane is 299 wide again and the right one gets 398.
        // Neither hiding nor resizing while hidden may change the remembered width.
        QCOMPARE(window.panes(), window.panesAt(300));
    }

    void positionSavedOnClose_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("saved");

        QTest::newRow("as created") << QString() << 200;
        QTest::newRow("dragged") << QStringLiteral("drag") << 299;
        // At a width of 400 the right minimum stops the bar at 400 - 150 = 250, and the pane width
        // saved is the one on show, 249. In the next case the pane is hidden, so narrowing leaves
        // its 299 alone.
        QTest::newRow("narrowed until the bar stops") << QStringLiteral("drag narrow") << 249;
        QTest::newRow("hidden, then narrowed") << QStringLiteral("drag hide narrow") << 299;
    }

    // The steps run in a fixed order: drag, hide, narrow. The first window is gone before the
    // second is created, so the store is the only link between them.
    void positionSavedOnClose() {
        QFETCH(QString, before);
        QFETCH(int, saved);
        {
            SplitterWindow window(&m_store);
            QVERIFY(window.show());
            if (before.contains(QLatin1String("drag"))) {
                QTest::mousePress(&window.splitter, Qt::LeftButton, {}, at(kDefaultBar));
                QTest::mouseRelease(&window.splitter, Qt::LeftButton, {}, at(300));
            }
            if (before.contains(QLatin1String("hide")))
                window.splitter.HideLeftPane();
            if (before.contains(QLatin1String("narrow")))
                window.splitter.resize(400, kHeight);
            QVERIFY(window.splitter.savePosition());
        }
        // The value comes back as an optional, so a missing entry fails the comparison and is not
        // mistaken for a number.
        QCOMPARE(m_store.readInt(kSection, kEntry), std::optional<int>(saved));

        SplitterWindow next(&m_store);
        QVERIFY(next.show());
        QCOMPARE(next.left->width(), saved);
    }

    // The bar starts at 401. A width of 551 leaves exactly 551 - 150 = 401, while 500 pushes it to
    // 350. At 200 the right minimum would ask for 50, but the left minimum wins and the bar stays
    // at 100.
    void resizingKeepsTheMinimums_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("bar");

        QTest::newRow("wider") << 900 << 401;
        QTest::newRow("just room for the right minimum") << 551 << 401;
        QTest::newRow("bar pushed left") << 500 << 350;
        QTest::newRow("too narrow for both minimums") << 200 << 100;
    }

    void resizingKeepsTheMinimums() {
        QFETCH(int, width);
        QFETCH(int, bar);
        // Written before the window is created, since the splitter reads the position at that
        // moment.
        QVERIFY(m_store.writeInt(kSection, kEntry, 400));
        SplitterWindow window(&m_store);
        QVERIFY(window.show());

        window.splitter.resize(width, kHeight);
        QCOMPARE(window.splitter.barPosition(), bar);
        QCOMPARE(window.panes(), window.panesAt(bar));

        // Widening again gives the left pane back the width it was given.
        window.splitter.resize(800, kHeight);
        // The bar returns to 401 even after it was pushed to 350 or 100, so the splitter must keep
        // the width it was given apart from the one the window currently allows.
        QCOMPARE(window.panes(), window.panesAt(401));
    }
};

QTEST_MAIN(TestSplitter)
#include "tst_splitter.moc"
