// The hyperlink: what it shows, its colours before and after opening, which addresses it refuses, the
// warning when opening fails, the tooltip, and the underline while the pointer is over it.
#include "controls/hyperlink/hyperlink.h"
#include "tests/support/recording_shell.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>

namespace {

// The warning is compared as a whole, kWarningHead followed by one of the two reasons, so the line
// breaks inside these strings count as much as the words.
const QString kNoProgram =
    QStringLiteral("There is no application associated\nwith the given filename extension.");
const QString kRefused = QStringLiteral("The operating system denied\naccess to the specified file.");
const QString kWarningHead = QStringLiteral("Unable to open hyperlink:\n\n");

// Records what the link asks the desktop to open and answers with the next of the given results (the
// last one repeats).
struct RecordingOpener {
    // Must hold at least one entry: last() is evaluated on every open, even when the index is in
    // range, and a list without entries has no last one.
    QList<bool> results{true};
    RecordingShell shell;

    RecordingOpener() {
        // The index is the number of recorded addresses less one, so this relies on the shell
        // recording an address before it calls opens. With {true, false} the first open reads
        // index 0, the second index 1, and a third finds index 2 out of range and gets last(),
        // false. The lambda captures this, so the object has to stay where it was built.
        shell.opens = [this](const QUrl&) { return results.value(shell.opened.size() - 1, results.last()); };
    }
};

// A link with a big text of many vertical strokes, so that its colour is drawn as whole pixels.
struct TestLink {
    // Parent and owner of the link. Members are destroyed in reverse order, so the opener goes
    // first and the link goes last, together with the window.
    QWidget window;
    CHyperLink* link = new CHyperLink(QStringLiteral("IIIIIIII"), &window);
    RecordingOpener opener;

    TestLink() {
        QFont big = link->font();
        big.setPixelSize(40);
        link->setFont(big);
        link->move(10, 10);
        // Comes after setFont because the size has to fit the 40-pixel text; the clicks and the
        // grabbed image both rely on the link's rectangle.
        link->adjustSize();
        // Leaves free space beside the link, which hoverUnderline needs for a point where the
        // pointer is off it.
        window.resize(400, 200);
    }
    // Gives false when the window does not get exposed in time. Callers wrap it in QVERIFY, which
    // ends the test there instead of examining a link that never came up.
    bool show() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // Goes to the link widget itself, in its own coordinates, so the link's place in the window
    // does not matter.
    void click() { QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center()); }
    QSet<QRgb> drawnColours() const {
        // In Format_RGB32 each pixel reads back as an opaque value, alpha 0xff, whatever format
        // the grab had, so the set can be compared with the colour constants.
        const QImage image = link->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        return colours;
    }
    // The one colour of the three that is drawn, or 0 when none or several are.
    QRgb stateColour() const {
        // The set also holds the background and the blended shades at the edges of the strokes, so
        // the three constants are looked up in it instead of expecting one text colour.
        const QSet<QRgb> colours = drawnColours();
        QRgb found = 0;
        for (QRgb colour : {CHyperLink::LinkColour, CHyperLink::VisitedColour, CHyperLink::HoverColour}) {
            if (colours.contains(colour)) {
                // A colour found in the image has alpha 0xff and so is not 0, which lets found
                // serve as its own flag. A second match gives 0, which equals no opaque colour,
                // and the caller's comparison fails.
                if (found)
                    return 0;
                found = colour;
            }
        }
        return found;
    }
    // The text of the warning that is open, which is then closed; empty when none is open.
    QString takeWarning() {
        // Searches all descendants, so a box whose parent is the link is found as well as one
        // whose parent is the window.
        QMessageBox* box = window.findChild<QMessageBox*>();
        if (!box)
            return {};
        const QString text = box->text();
        // Deleting takes the box out of the window's children at once. If it were only closed, the
        // next call could find it again and report an old warning.
        delete box;
        return text;
    }
};

// Keeps leave events from the link, as when the pointer jumps into a window that opens over it.
class LeaveSwallower : public QObject {
public:
    // True ends the delivery before the link's own handler runs; other event types give false and
    // go on as usual.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Leave; }
};

// The tooltip's text as the user reads it.
QString ShownTooltip() {
    const QString text = QToolTip::text();
    // QToolTip::text() gives the string as it was set, so escaped text would still contain its
    // entities. A tooltip with escaped angle brackets counts as rich text here, is rendered by the
    // document and reads back with the brackets themselves.
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

} // namespace

// Each slot builds its own link and opener, so no visited state or recorded address passes from
// one row to the next. A slot ending in _data fills the table for the slot of the same name, which
// runs once per row. The leave filter is shared and holds no state; as a member it outlives the
// links it is installed on.
class TestHyperLink : public QObject {
    Q_OBJECT

    LeaveSwallower m_leaveSwallower;

private slots:
    // An empty target means that SetLinkURL is not called, so that row examines a link built from
    // its text alone.
    void shownText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("opens");

        const QString web = QStringLiteral("https://sonavert.brisklyn.com");
        QTest::newRow("text and target") << QStringLiteral("Home") << web << QStringLiteral("Home") << web;
        QTest::newRow("no text: shows its target") << QString() << web << web << web;
        QTest::newRow("no target: opens its text") << web << QString() << web << web;
        QTest::newRow("markup is shown as text")
            << QStringLiteral("<b>Home</b>") << web << QStringLiteral("<b>Home</b>") << web;
    }
    void shownText() {
        QFETCH(QString, text);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        QFETCH(QString, opens);

        CHyperLink link(text);
        RecordingOpener opener;
        if (!target.isEmpty())
            link.SetLinkURL(target);

        QCOMPARE(link.text(), shown);
        // As rich text the tags would vanish and the link would be narrower than the literal text.
        QVERIFY(link.sizeHint().width() >= link.fontMetrics().horizontalAdvance(shown));
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);

        link.OpenLink();
        // Comparing the lists checks the number of opens too: one call of OpenLink may ask the
        // shell only once.
        QCOMPARE(opener.shell.opened, QList<QUrl>{QUrl(opens)});
    }

    // The results column has one answer per click, opens counts the addresses that reach the
    // shell, and reason is the end of the last warning. The refused rows carry the answer true but
    // expect 0 opens, so a link that asked the shell anyway would show in the count.
    void opening_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<bool>>("results");
        QTest::addColumn<int>("opens");
        QTest::addColumn<bool>("visited");
        QTest::addColumn<QString>("reason");

        const QString web = QStringLiteral("https://sonavert.brisklyn.com");
        QTest::newRow("web page opened") << web << QList<bool>{true} << 1 << true << QString();
        QTest::newRow("plain http opened") << QStringLiteral("http://sonavert.brisklyn.com/a?b=1&c=2")
                                           << QList<bool>{true} << 1 << true << QString();
        QTest::newRow("mail opened") << QStringLiteral("mailto:support@sonavert.brisklyn.com")
                                     << QList<bool>{true} << 1 << true << QString();
        QTest::newRow("nothing opens it") << web << QList<bool>{false} << 1 << false << kNoProgram;
        // The first click succeeds and marks the link visited; the second fails and warns, yet the
        // visited colour stays.
        QTest::newRow("a later failure keeps it visited")
            << web << QList<bool>{true, false} << 2 << true << kNoProgram;
        // The warning of the first click is taken away in the loop, so the last click leaves none
        // and the link ends up visited.
        QTest::newRow("a second open after a failure")
            << web << QList<bool>{false, true} << 2 << true << QString();
        QTest::newRow("file refused")
            << QStringLiteral("file:///etc/passwd") << QList<bool>{true} << 0 << false << kRefused;
        QTest::newRow("script refused")
            << QStringLiteral("javascript:alert(1)") << QList<bool>{true} << 0 << false << kRefused;
        QTest::newRow("ftp refused") << QStringLiteral("ftp://sonavert.brisklyn.com/") << QList<bool>{true}
                                     << 0 << false << kRefused;
        QTest::newRow("program path refused")
            << QStringLiteral("/usr/bin/xterm") << QList<bool>{true} << 0 << false << kRefused;
        QTest::newRow("web address without a host refused")
            << QStringLiteral("https://") << QList<bool>{true} << 0 << false << kRefused;
    }
    // Each result is one click; the warning of the last click is the one examined.
    void opening() {
        QFETCH(QString, target);
        QFETCH(QList<bool>, results);
        QFETCH(int, opens);
        QFETCH(bool, visited);
        QFETCH(QString, reason);

        TestLink test;
        test.link->SetLinkURL(target);
        test.opener.results = results;
        QVERIFY(test.show());
        // Fixes the starting state, so that the visited colour further down stands for a change
        // made by the clicks.
        QCOMPARE(test.stateColour(), CHyperLink::LinkColour);

        QString warning;
        for (qsizetype i = 0; i < results.size(); ++i) {
            test.click();
            // Runs after every click, also when the text is overwritten by the next round, because
            // it removes the box as well.
            warning = test.takeWarning();
        }

        QCOMPARE(test.opener.shell.opened.size(), opens);
        for (const QUrl& url : std::as_const(test.opener.shell.opened))
            QCOMPARE(url, QUrl(target));
        QCOMPARE(test.link->isVisited(), visited);
        QCOMPARE(test.stateColour(), visited ? CHyperLink::VisitedColour : CHyperLink::LinkColour);
        // An empty reason stands for no box at all and not for the bare heading, since takeWarning
        // returns an empty text when it finds none.
        QCOMPARE(warning, reason.isEmpty() ? QString() : kWarningHead + reason);
    }

    // Clicks go through the window here, as the user's do, so that a modal box can hold them back.
    void warningHoldsBackFurtherClicks() {
        TestLink test;
        test.link->SetLinkURL(QStringLiteral("https://sonavert.brisklyn.com"));
        // The last result repeats, so this one entry makes every click in this test fail.
        test.opener.results = {false};
        QVERIFY(test.show());
        // The window handle expects window coordinates, which geometry() gives. The centre of
        // rect() would be 10 pixels off in both directions, because the link was moved to (10,
        // 10).
        const QPoint onLink = test.link->geometry().center();

        QTest::mouseClick(test.window.windowHandle(), Qt::LeftButton, {}, onLink);
        QCOMPARE(test.opener.shell.opened.size(), 1);
        auto* box = test.window.findChild<QMessageBox*>();
        QVERIFY(box);
        // The second click proves something only once the box is up and modal, so the test waits
        // for it here.
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->icon(), QMessageBox::Warning);

        QTest::mouseClick(test.window.windowHandle(), Qt::LeftButton, {}, onLink);
        // Had the click reached the link, the shell would now hold two addresses.
        QCOMPARE(test.opener.shell.opened.size(), 1);
        QCOMPARE(test.window.findChildren<QMessageBox*>().size(), 1);

        // Ends the modal state, so the same click gets through again and the count rises to 2.
        delete box;
        QTest::mouseClick(test.window.windowHandle(), Qt::LeftButton, {}, onLink);
        QCOMPARE(test.opener.shell.opened.size(), 2);
        delete test.window.findChild<QMessageBox*>();
    }

    void tooltipShowsTarget_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("tooltip");

        const QString web = QStringLiteral("https://sonavert.brisklyn.com");
        const QString mail = QStringLiteral("mailto:support@sonavert.brisklyn.com");
        QTest::newRow("web page") << QStringLiteral("Home") << web << web;
        QTest::newRow("mail shown as its address")
            << QStringLiteral("support@sonavert.brisklyn.com") << mail << mail;
        QTest::newRow("no target: its text") << web << QString() << web;
        // Read as rich text, the tags of this target would vanish and its entity would shrink to a
        // bare ampersand, so the comparison holds only if the tooltip shows the characters
        // literally.
        QTest::newRow("target that looks like markup")
            << QStringLiteral("Home") << QStringLiteral("https://x.org/<b>a</b>&amp;")
            << QStringLiteral("https://x.org/<b>a</b>&amp;");
    }
    void tooltipShowsTarget() {
        QFETCH(QString, text);
        QFETCH(QString, target);
        QFETCH(QString, tooltip);

        CHyperLink link(text);
        if (!target.isEmpty())
            link.SetLinkURL(target);
        link.show();
        QVERIFY(QTest::qWaitForWindowExposed(&link));

        const QPoint centre = link.rect().center();
        // Sent by hand, so the test need not rest the pointer on the link and wait for the tooltip
        // delay.
        QHelpEvent request(QEvent::ToolTip, centre, link.mapToGlobal(centre));
        QApplication::sendEvent(&link, &request);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(ShownTooltip(), tooltip);
        // The tooltip is shared by the whole application. It has to be gone before the next row,
        // or the visibility check there could pass on this one.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The mode is an int so that a row can also pass 7, which is none of the named modes.
    void hoverUnderline_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("byLeaveEvent");
        QTest::addColumn<bool>("underlinedOver");
        QTest::addColumn<bool>("underlinedAfter");

        QTest::newRow("hover, left with a leave event")
            << CHyperLink::UnderlineHover << true << true << false;
        // No leave event reaches the link: the hover timer notices that the pointer has gone.
        QTest::newRow("hover, left without an event") << CHyperLink::UnderlineHover << false << true << false;
        // The underline stays the same from here on, but the colour still changes, and that is how
        // hoverUnderline knows that the link noticed the pointer leaving.
        QTest::newRow("always") << CHyperLink::UnderlineAlways << false << true << true;
        QTest::newRow("never") << CHyperLink::UnderlineNever << false << false << false;
        QTest::newRow("other value: never") << 7 << false << false << false;
    }
    void hoverUnderline() {
        QFETCH(int, mode);
        QFETCH(bool, byLeaveEvent);
        QFETCH(bool, underlinedOver);
        QFETCH(bool, underlinedAfter);

        TestLink test;
        test.link->SetLinkURL(QStringLiteral("https://sonavert.brisklyn.com"));
        test.link->setUnderlineMode(mode);
        QVERIFY(test.show());
        QCOMPARE(test.link->font().underline(), mode == CHyperLink::UnderlineAlways);

        // The move goes through the window, as the user's do; the pointer's position is set apart, since
        // the offscreen platform keeps it only for QCursor.
        const QPoint onLink = test.link->geometry().center();
        const QPoint away(390, 190);
        QVERIFY(!test.link->geometry().contains(away));
        // Starts off the link, so that the next move counts as entering it.
        QTest::mouseMove(test.window.windowHandle(), away);
        // Set before the move is sent: with the cursor still elsewhere, the hover timer could find
        // the pointer outside and end the hover again.
        QCursor::setPos(test.window.mapToGlobal(onLink));
        QTest::mouseMove(test.window.windowHandle(), onLink);
        QCOMPARE(test.stateColour(), CHyperLink::HoverColour);
        QCOMPARE(test.link->font().underline(), underlinedOver);

        if (byLeaveEvent) {
            // The cursor position stays on the link, so the colour checked right after this can
            // only have come back through the leave event.
            QTest::mouseMove(test.window.windowHandle(), away);
            QCOMPARE(test.stateColour(), CHyperLink::LinkColour);
        } else {
            // Installed before the cursor moves, so that a leave event caused by the move cannot
            // end the hover in place of the timer.
            test.link->installEventFilter(&m_leaveSwallower);
            QCursor::setPos(test.window.mapToGlobal(away));
        }
        // Polls because the timer needs a moment to fire; after a leave event it passes at once.
        QTRY_COMPARE(test.stateColour(), CHyperLink::LinkColour);
        QCOMPARE(test.link->font().underline(), underlinedAfter);
        QVERIFY(!test.link->isVisited());
    }
};

QTEST_MAIN(TestHyperLink)
#include "tst_hyperlink.moc"
