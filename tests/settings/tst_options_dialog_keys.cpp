// The Options dialog from the keyboard: no two controls share a letter, and a label's letter moves the
// focus to its list or field.
#include "tests/settings/options_dialog_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

using namespace optionsdialogtest;

namespace {
// mnemonic() turns the character after a single & into an Alt shortcut, and key() drops the Alt
// again: "&Format" gives Alt+F, then F, in upper case. Text without a mark gives a null QChar.
QChar Letter(const QString& marked) {
    const QKeySequence key = QKeySequence::mnemonic(marked);
    return key.isEmpty() ? QChar() : QChar(key[0].key());
}
} // namespace

class TestOptionsDialogKeys : public OptionsDialogFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    void lettersAreDistinct() {
        ConverterSettings settings = DefaultSettings();
        Dialog d(settings);
        QString letters;
        for (const QLabel* label : d.dialog.findChildren<QLabel*>())
            if (label->buddy())
                letters += Letter(label->text());
        for (const QAbstractButton* button : d.dialog.findChildren<QAbstractButton*>())
            letters += Letter(button->text());
        // Controls without a letter added null characters; left in, two of them would fail the
        // check below as duplicates.
        letters.remove(QChar());
        // Without this floor the loop below would pass on an empty string, when no control has a
        // letter.
        QVERIFY2(letters.size() >= 12, qPrintable(letters));
        for (QChar letter : letters)
            QVERIFY2(letters.count(letter) == 1, qPrintable(letters));
    }

    void labelLettersFocusTheirFields_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        QTest::newRow("Audio Format") << int(Qt::Key_F) << QStringLiteral("formatList");
        QTest::newRow("Layout") << int(Qt::Key_Y) << QStringLiteral("layoutList");
        QTest::newRow("Loudness") << int(Qt::Key_D) << QStringLiteral("loudnessList");
        QTest::newRow("If a File Fails") << int(Qt::Key_L) << QStringLiteral("onFailureList");
    }

    void labelLettersFocusTheirFields() {
        QFETCH(int, key);
        QFETCH(QString, field);
        ConverterSettings settings = DefaultSettings();
        Dialog d(settings);
        d.dialog.activateWindow();
        // focusWidget() is null while none of the program's windows is active, so the key press
        // waits for activation.
        QVERIFY(QTest::qWaitForWindowActive(&d.dialog));
        QWidget* target = d.find<QWidget>(qPrintable(field));
        QTest::keyClick(&d.dialog, Qt::Key(key), Qt::AltModifier);
        // Compares the widget itself and retries, so a focus change that arrives through the event
        // loop is still seen.
        QTRY_COMPARE(QApplication::focusWidget(), target);
    }
};

QTEST_MAIN(TestOptionsDialogKeys)
#include "tst_options_dialog_keys.moc"
