// Mnemonics for widgets whose texts the program reads back as names. A command's text, a menu's title
// and a button's caption stay plain, because the status texts, the format table and the window's checks
// compare them; the marked form ("&File") is kept beside the text. The widgets below draw the marked
// form, so the letter is underlined as the platform's style does it, and answer the letter's key.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

class QAction;

// `marked` with its mnemonic `&` removed ("&&" stays one "&").
QString PlainText(const QString& marked);
// Sets the action's text to the plain form and keeps the marked form for drawing.
void SetMarkedText(QAction& action, const QString& marked);
// The marked form of an action's text, or its text when it has none.
QString MarkedText(const QAction& action);
// The letter that opens or triggers the action, or a null QChar.
QChar MnemonicLetter(const QAction& action);

// A menu that underlines its items' letters and triggers an item when its letter is typed.
class MnemonicMenu : public QMenu {
    Q_OBJECT
public:
    explicit MnemonicMenu(QWidget* parent = nullptr);
    // A menu with a marked title, for the menu bar or a submenu.
    MnemonicMenu(const QString& markedTitle, QWidget* parent);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A menu bar whose menus open with Alt and their letter, or with their letter after Alt alone, and whose
// first menu opens with F10.
class MnemonicMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit MnemonicMenuBar(QWidget* parent);

    // Opens a menu with its first item selected, as its key does.
    void openMenu(QAction* menuAction);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void actionEvent(QActionEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QHash<int, QAction*> m_shortcuts;
    int m_firstMenuShortcut = 0;
};

// A push button whose caption's letter is underlined and clicks it with Alt.
class MnemonicButton : public QPushButton {
    Q_OBJECT
public:
    explicit MnemonicButton(const QString& marked, QWidget* parent = nullptr);

    void setMarkedText(const QString& marked);

protected:
    void initStyleOption(QStyleOptionButton* option) const override;

private:
    QString m_marked;
};
