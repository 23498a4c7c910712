// The progress window from the keyboard: each button's letter, the finished window closed by Enter and
// Esc through its default Finish button, and the bars and the log named for a screen reader.
#include "batch/view/conversion_log_view.h"
#include "batch/view/conversion_progress_window.h"
#include "tests/batch/progress_window_helpers.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}
} // namespace

class TestProgressWindowKeys : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        // The window keeps its placement in the user's store: a private one here.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QApplication::setApplicationName(QStringLiteral("Sonavert"));
    }

    void finishedWindowClosesFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier);
    }

    void finishedWindowClosesFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        CConvProg window(Session(EmptyBatch()), {});
        QSignalSpy closed(&window, &QDialog::finished);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(Button(window, QStringLiteral("Finish")));
        QVERIFY(Button(window, QStringLiteral("Finish"))->isDefault());
        // The key reaches the window through the focused button, as a user's does.
        QPushButton* clear = Button(window, QStringLiteral("Clear"));
        clear->setFocus();
        QTest::keyClick(clear, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(closed.size(), 1);
    }

    // Each caption keeps its specified text and answers Alt with its own letter, before and after the
    // batch.
    void buttonsAnswerTheirLetters() {
        CConvProg window(Session(EmptyBatch()), {});
        const auto shortcuts = [&window] {
            QStringList found;
            for (const QPushButton* button : window.findChildren<QPushButton*>())
                found << button->text() + u'=' + button->shortcut().toString(QKeySequence::PortableText);
            return found;
        };
        QCOMPARE(shortcuts(), (QStringList{QStringLiteral("Clear=Alt+L"), QStringLiteral("Pause=Alt+P"),
                                           QStringLiteral("Cancel=Alt+C")}));
        QVERIFY(!Button(window, QStringLiteral("Cancel"))->isDefault());
        window.show();
        QTRY_VERIFY(Button(window, QStringLiteral("Finish")));
        QCOMPARE(shortcuts(), (QStringList{QStringLiteral("Clear=Alt+L"), QStringLiteral("Open Dir=Alt+O"),
                                           QStringLiteral("Finish=Alt+F")}));
        // Alt and the letter clear the log as a click does.
        auto* log = window.findChild<ConversionLogView*>();
        QTRY_VERIFY(log->topLevelItemCount() > 0);
        QTest::keyClick(&window, Qt::Key_L, Qt::AltModifier);
        QTRY_COMPARE(log->topLevelItemCount(), 0);
    }

    void barsAndLogAreNamed() {
        CConvProg window(Session(EmptyBatch()), {});
        QStringList bars;
        for (QProgressBar* bar : window.findChildren<QProgressBar*>()) {
            bars << AccessibleName(bar);
            QVERIFY(!bar->accessibleDescription().isEmpty());
        }
        QCOMPARE(bars, (QStringList{QStringLiteral("Current Progress"), QStringLiteral("Overall Progress")}));
        auto* log = window.findChild<ConversionLogView*>();
        QCOMPARE(AccessibleName(log), QStringLiteral("Conversion log"));
        QVERIFY(!log->accessibleDescription().isEmpty());
    }
};

QTEST_MAIN(TestProgressWindowKeys)
#include "tst_progress_window_keys.moc"
