// The program's message boxes: icon, title, text and buttons as asked, the text never read as markup,
// the box over the given window, and the button that closed it.
#include "controls/text/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// What a modal box looked like when it came up; it is then answered with `answer`.
struct SeenBox {
    // These defaults remain when no box was found, and the empty text then fails the comparison in
    // the caller.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget* parent = nullptr;
};

// Has to be called before the box is shown, because a modal box blocks its caller. The zero timer
// fires in the box's own event loop, reads the box and clicks. It writes through a reference, so
// seen must stay alive until then.
void AnswerNextBox(QMessageBox::StandardButton answer, SeenBox& seen) {
    QTimer::singleShot(0, [answer, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The cast also gives null for a modal widget of another kind. There is no second try, and
        // seen keeps its defaults.
        if (!box)
            return;
        // Copied before the click, since the box may be gone afterwards. A box without a default
        // button is recorded as NoButton.
        seen = {box->icon(),
                box->windowTitle(),
                box->text(),
                box->textFormat(),
                box->standardButtons(),
                box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton,
                box->parentWidget()};
        // button() gives null for a button the box lacks, so answer must be among the buttons
        // asked for.
        box->button(answer)->click();
    });
}

} // namespace

// Covers two ways of showing a box. ShowMessageBox returns only with the answer, so its box is
// examined from a timer; OpenMessageBox returns at once, so its box is examined directly.
class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    // The enum values travel as int and are cast back in shownAsAsked. A null title means that
    // none is set, so the title expected on screen has its own column.
    void shownAsAsked_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("shownTitle");

        const QString sonavert = QStringLiteral("Sonavert");
        QTest::newRow("report with the program's title")
            << int(QMessageBox::Critical) << QString() << QStringLiteral("Fail to Save!")
            << int(QMessageBox::Ok) << int(QMessageBox::NoButton) << int(QMessageBox::Ok) << sonavert;
        QTest::newRow("a path that looks like markup")
            << int(QMessageBox::Critical) << QString()
            << QStringLiteral("Warning: WMA profile file /home/<b>me</b>/Sonavert.prx not found!")
            << int(QMessageBox::Ok) << int(QMessageBox::NoButton) << int(QMessageBox::Ok) << sonavert;
        QTest::newRow("question answered yes")
            << int(QMessageBox::Warning) << QStringLiteral("Confirmation")
            << QStringLiteral("Permanently Delete the File(s), Are You Sure?")
            << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::NoButton) << int(QMessageBox::Yes)
            << QStringLiteral("Confirmation");
        QTest::newRow("question with No as default, answered no")
            << int(QMessageBox::Question) << QString()
            << QStringLiteral("Permanently delete the folder \"a & <i>b</i>\" and everything in it?")
            << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No) << int(QMessageBox::No)
            << sonavert;
        QTest::newRow("no icon") << int(QMessageBox::NoIcon) << QString()
                                 << QStringLiteral("Fail to Rename File!") << int(QMessageBox::Ok)
                                 << int(QMessageBox::NoButton) << int(QMessageBox::Ok) << sonavert;
    }
    void shownAsAsked() {
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, answer);
        QFETCH(QString, shownTitle);

        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MessageBoxText message{.icon = QMessageBox::Icon(icon),
                               .text = text,
                               .buttons = QMessageBox::StandardButtons(buttons),
                               .defaultButton = QMessageBox::StandardButton(defaultButton)};
        // Tests for null, not for empty: without a title the member keeps its own default, which
        // is expected to show as "Sonavert".
        if (!title.isNull())
            message.title = title;

        SeenBox seen;
        // Armed first, because the call in the next line does not return until the box has been
        // answered.
        AnswerNextBox(QMessageBox::StandardButton(answer), seen);
        QCOMPARE(int(ShowMessageBox(&window, message)), answer);

        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(seen.title, shownTitle);
        QCOMPARE(seen.text, text);
        // text() returns the string as set, even if it is drawn as markup, so the format has to be
        // checked as well.
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(int(seen.buttons), buttons);
        // When no default is asked for, the test leaves open which button the box uses.
        if (defaultButton != QMessageBox::NoButton)
            QCOMPARE(int(seen.defaultButton), defaultButton);
        QCOMPARE(seen.parent, &window);
        // Nothing of the box is left once it returned.
        QVERIFY(window.findChildren<QMessageBox*>().isEmpty());
    }

    void openedBoxDoesNotWait() {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString text = QStringLiteral("Cannot rename \"<b>A</b>\" to \"B\": File exists");
        // A QPointer becomes null when its object is destroyed, which lets the end of the test see
        // that the box has deleted itself.
        const QPointer<QMessageBox> box =
            OpenMessageBox(&window, {.icon = QMessageBox::Warning, .text = text});
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), &window);
        // Blocks the given window, not the whole program.
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->windowTitle(), QStringLiteral("Sonavert"));
        QCOMPARE(box->text(), text);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QTRY_VERIFY(box->isVisible());

        box->button(QMessageBox::Ok)->click();
        // The deletion may be deferred, so this runs the event loop while it waits. A box that was
        // merely hidden would keep the pointer set and fail here.
        QTRY_VERIFY(box.isNull());
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
