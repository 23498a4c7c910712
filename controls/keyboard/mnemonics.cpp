/*
 * Keeps two forms of a caption, the marked one with its `&` and the plain one that the widget's
 * text holds, and turns the marked letter into drawing and key handling. SetMarkedText stores both
 * on an action and MarkedText reads them back; the menu and the bar swap the marked form in only
 * while a style option is filled, so the action's own text never changes. Menus look letters up at
 * each key press, while the bar grabs an Alt shortcut when an action is added and gets it back in
 * event(). The button keeps its marked form in a member instead.
 */
#include "controls/keyboard/mnemonics.h"

#include <QAction>
#include <QActionEvent>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QStyleOptionButton>
#include <QStyleOptionMenuItem>

namespace {
// Dynamic property that holds an action's marked form; written by SetMarkedText and read by
// MarkedText.
const char* const kMarkedTextProperty = "markedText";

// The position of the mnemonic's letter in `marked`, or -1.
qsizetype LetterIndex(const QString& marked) {
    // Stops one short of the end, so a trailing `&` has no letter.
    for (qsizetype i = 0; i + 1 < marked.size(); ++i) {
        if (marked[i] != u'&')
            continue;
        if (marked[i + 1] != u'&')
            return i + 1;
        // Steps over both characters of "&&": in "A&&B&C" the scan goes on at B and returns 5, the
        // index of C.
        ++i;
    }
    return -1;
}

QChar LetterOf(const QString& marked) {
    const qsizetype index = LetterIndex(marked);
    return index < 0 ? QChar() : marked[index].toUpper();
}

// Qt's key codes for Latin letters are those of the capitals, so the letter must come upper-cased,
// as LetterOf gives it.
QKeySequence AltKey(QChar letter) {
    return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(letter.unicode())));
}

// What a menu draws for an item: the marked text in place of the plain one, before the shortcut.
void MarkOption(QStyleOptionMenuItem* option, const QAction* action) {
    if (!action || !option)
        return;
    const QString plain = action->text();
    const QString marked = MarkedText(*action);
    // With "&Open", an option text of "Open\tCtrl+O" becomes "&Open\tCtrl+O". A text that does not
    // begin with the plain form is left alone.
    if (marked != plain && option->text.startsWith(plain))
        option->text = marked + option->text.mid(plain.size());
}

bool IsChoosable(const QAction* action) {
    return action->isVisible() && action->isEnabled() && !action->isSeparator();
}

// A menu opened from the keyboard starts on its first item, so the arrow keys and Enter go on from there.
void SelectFirstItem(QMenu& menu) {
    for (QAction* item : menu.actions()) {
        if (IsChoosable(item)) {
            menu.setActiveAction(item);
            return;
        }
    }
}
} // namespace

QString PlainText(const QString& marked) {
    QString plain;
    plain.reserve(marked.size());
    for (qsizetype i = 0; i < marked.size(); ++i) {
        // A `&` at the very end has nothing to mark and stays in the text.
        if (marked[i] == u'&' && i + 1 < marked.size())
            ++i;
        plain += marked[i];
    }
    return plain;
}

void SetMarkedText(QAction& action, const QString& marked) {
    action.setText(PlainText(marked));
    action.setProperty(kMarkedTextProperty, marked);
}

QString MarkedText(const QAction& action) {
    const QString marked = action.property(kMarkedTextProperty).toString();
    // The marked form counts only while it still matches the text: after a plain setText() with
    // other words the stale mark is ignored.
    return !marked.isEmpty() && PlainText(marked) == action.text() ? marked : action.text();
}

QChar MnemonicLetter(const QAction& action) {
    const QString marked = MarkedText(action);
    // An action whose text was set directly, even to "&File", has equal forms here and so gets no
    // letter.
    return marked == action.text() ? QChar() : LetterOf(marked);
}

MnemonicMenu::MnemonicMenu(QWidget* parent) : QMenu(parent) {}

MnemonicMenu::MnemonicMenu(const QString& markedTitle, QWidget* parent) : QMenu(parent) {
    SetMarkedText(*menuAction(), markedTitle);
}

void MnemonicMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    MarkOption(option, action);
}

void MnemonicMenu::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plainKey =
        modifiers == Qt::NoModifier || modifiers == Qt::AltModifier || modifiers == Qt::ShiftModifier;
    if (!plainKey || event->text().size() != 1) {
        QMenu::keyPressEvent(event);
        return;
    }
    const QChar letter = event->text().front().toUpper();
    QList<QAction*> matches;
    for (QAction* action : actions())
        if (IsChoosable(action) && MnemonicLetter(*action) == letter)
            matches << action;
    if (matches.isEmpty()) {
        QMenu::keyPressEvent(event);
        return;
    }
    event->accept();
    // Two items with one letter take turns, as the platform's menus do; a single one is chosen.
    if (matches.size() > 1) {
        // indexOf gives -1 when no match is active, so the turn starts at index 0; from the last
        // match it wraps to the first.
        const qsizetype current = matches.indexOf(activeAction());
        setActiveAction(matches[(current + 1) % matches.size()]);
        return;
    }
    setActiveAction(matches.front());
    if (QMenu* submenu = matches.front()->menu()) {
        SelectFirstItem(*submenu);
        return;
    }
    // The base class gets a Return for the item made active above, so the item is chosen just as
    // Enter would choose it.
    QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QMenu::keyPressEvent(&choose);
}

MnemonicMenuBar::MnemonicMenuBar(QWidget* parent) : QMenuBar(parent) {
    m_firstMenuShortcut = grabShortcut(QKeySequence(Qt::Key_F10));
}

void MnemonicMenuBar::openMenu(QAction* menuAction) {
    if (!menuAction || !menuAction->menu())
        return;
    setActiveAction(menuAction);
    SelectFirstItem(*menuAction->menu());
}

void MnemonicMenuBar::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenuBar::initStyleOption(option, action);
    MarkOption(option, action);
}

// The letter is read only at the moment of adding, so an action needs its marked title before it
// joins the bar.
void MnemonicMenuBar::actionEvent(QActionEvent* event) {
    QMenuBar::actionEvent(event);
    QAction* action = event->action();
    if (event->type() == QEvent::ActionAdded) {
        const QChar letter = MnemonicLetter(*action);
        if (!letter.isNull())
            m_shortcuts.insert(grabShortcut(AltKey(letter)), action);
    } else if (event->type() == QEvent::ActionRemoved) {
        for (auto it = m_shortcuts.begin(); it != m_shortcuts.end();) {
            if (it.value() == action) {
                releaseShortcut(it.key());
                it = m_shortcuts.erase(it);
            } else {
                ++it;
            }
        }
    }
}

bool MnemonicMenuBar::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        const int id = static_cast<QShortcutEvent*>(event)->shortcutId();
        if (id == m_firstMenuShortcut) {
            for (QAction* action : actions()) {
                if (IsChoosable(action)) {
                    openMenu(action);
                    break;
                }
            }
            // The key is used up even when no menu can be opened.
            return true;
        }
        if (QAction* action = m_shortcuts.value(id)) {
            if (IsChoosable(action))
                openMenu(action);
            return true;
        }
    }
    return QMenuBar::event(event);
}

void MnemonicMenuBar::keyPressEvent(QKeyEvent* event) {
    // Alt alone gives the bar the focus, with its first title highlighted; a letter then opens its menu.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (hasFocus() && event->text().size() == 1 &&
        (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier)) {
        const QChar letter = event->text().front().toUpper();
        for (QAction* action : actions()) {
            if (IsChoosable(action) && MnemonicLetter(*action) == letter) {
                event->accept();
                openMenu(action);
                return;
            }
        }
    }
    QMenuBar::keyPressEvent(event);
}

MnemonicButton::MnemonicButton(const QString& marked, QWidget* parent) : QPushButton(parent) {
    setMarkedText(marked);
}

void MnemonicButton::setMarkedText(const QString& marked) {
    m_marked = marked;
    setText(PlainText(marked));
    const QChar letter = LetterOf(marked);
    // Must follow setText(), which resets a button's shortcut from the `&` it finds, and the plain
    // text has no mnemonic to offer.
    setShortcut(letter.isNull() ? QKeySequence() : AltKey(letter));
}

void MnemonicButton::initStyleOption(QStyleOptionButton* option) const {
    QPushButton::initStyleOption(option);
    if (option->text == PlainText(m_marked))
        option->text = m_marked;
}
