// The main window from the keyboard: each menu opened by Alt and its letter and the first by F10, an
// item chosen by its letter, every menu's letters distinct, the list's and the tree's menus opened by
// Shift+F10 and the menu key at the current item, and the toolbar's buttons named for a screen reader.
#include "controls/keyboard/mnemonics.h"
#include "tests/app/main_window_fixture.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QToolBar>

using namespace mainwindowtest;

namespace {
// The popup the window shows, once it is up.
QMenu* ShownMenu() {
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor([&menu] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    });
    return menu;
}

void CloseMenus() {
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// Whether the menu opened at the view's current item: beside the start of its text and below it, or
// moved up by no more than the screen needs.
bool OpensAtCurrentItem(const QMenu& menu, const QAbstractItemView& view) {
    const QRect item = view.visualRect(view.currentIndex());
    const QRect row(view.viewport()->mapToGlobal(item.topLeft()), item.size());
    const QRect shown = menu.geometry();
    const bool below = qAbs(shown.top() - row.bottom()) <= 2;
    const bool movedUp =
        shown.bottom() + 1 >= menu.screen()->availableGeometry().bottom() && shown.top() <= row.bottom();
    const bool atText = qAbs(shown.left() - (row.left() + row.height())) <= 2;
    if (!(below || movedUp) || !atText)
        qWarning("menu at %d,%d; item at %d,%d %dx%d", shown.x(), shown.y(), row.x(), row.y(), row.width(),
                 row.height());
    return (below || movedUp) && atText;
}

// The letters of a menu's items, in order; a blank for an item without one.
QString Letters(const QMenu& menu) {
    QString letters;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            letters += MnemonicLetter(*action).isNull() ? QChar(u' ') : MnemonicLetter(*action);
    return letters;
}
} // namespace

class TestKeyboardAccess : public MainWindowFixture {
    Q_OBJECT

    std::unique_ptr<CKESTODlg> shownWindow(ConverterSettings& settings) {
        auto window = std::make_unique<CKESTODlg>(*m_engine, settings);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the window is not active");
        return window;
    }

private slots:
    void initTestCase() { setUpCase(); }
    void cleanup() {
        CloseMenus();
        tearDown();
    }

    void menusOpenWithAltAndTheirLetter_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Alt+F") << int(Qt::Key_F) << 0 << int(Qt::AltModifier);
        QTest::newRow("Alt+E") << int(Qt::Key_E) << 1 << int(Qt::AltModifier);
        QTest::newRow("Alt+V") << int(Qt::Key_V) << 2 << int(Qt::AltModifier);
        QTest::newRow("Alt+O") << int(Qt::Key_O) << 3 << int(Qt::AltModifier);
        QTest::newRow("Alt+H") << int(Qt::Key_H) << 4 << int(Qt::AltModifier);
        QTest::newRow("F10") << int(Qt::Key_F10) << 0 << int(Qt::NoModifier);
    }

    void menusOpenWithAltAndTheirLetter() {
        QFETCH(int, key);
        QFETCH(int, menu);
        QFETCH(int, modifiers);
        ConverterSettings settings = DefaultSettings();
        const auto window = shownWindow(settings);
        QAction* title = window->menuBar()->actions()[menu];
        QTest::keyClick(window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(ShownMenu(), title->menu());
        QCOMPARE(window->menuBar()->activeAction(), title);
        // The first item is selected, so the arrow keys and Enter go on from there.
        QCOMPARE(title->menu()->activeAction(), title->menu()->actions().front());
    }

    // Alt alone highlights the first title; a letter then opens its menu.
    void altAloneThenALetterOpensAMenu() {
        ConverterSettings settings = DefaultSettings();
        const auto window = shownWindow(settings);
        QMenuBar* bar = window->menuBar();
        if (!bar->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, bar))
            QSKIP("the style has no Alt navigation of the menu bar");
        QTest::keyPress(window.get(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(window.get(), Qt::Key_Alt);
        QTRY_VERIFY(bar->hasFocus());
        QCOMPARE(bar->activeAction(), bar->actions().front());
        QTest::keyClick(bar, Qt::Key_O);
        QCOMPARE(ShownMenu(), bar->actions()[3]->menu());
    }

    // A letter typed in an open menu chooses its item; a submenu's letter opens the submenu.
    void itemsAnswerTheirLetter() {
        ConverterSettings settings = DefaultSettings();
        const auto window = shownWindow(settings);
        QVERIFY(window->folderTree().isVisible());
        QTest::keyClick(window.get(), Qt::Key_V, Qt::AltModifier);
        QMenu* view = ShownMenu();
        QVERIFY(view);
        QTest::keyClick(view, Qt::Key_S);
        QTRY_VERIFY(!window->folderTree().isVisible());
        QVERIFY(!view->isVisible());

        QTest::keyClick(window.get(), Qt::Key_H, Qt::AltModifier);
        QMenu* help = ShownMenu();
        QVERIFY(help);
        QTest::keyClick(help, Qt::Key_S);
        QTRY_VERIFY(help->activeAction() && help->activeAction()->menu() &&
                    help->activeAction()->menu()->isVisible());
        QCOMPARE(help->activeAction()->text(), QStringLiteral("Support"));
        QMenu* support = help->activeAction()->menu();
        QCOMPARE(support->activeAction(), support->actions().front());
    }

    // Each menu's items have a letter each, no two alike; the format menu, named by the format table,
    // has none.
    void everyMenuHasDistinctLetters() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QString titles;
        QList<QMenu*> menus;
        for (QAction* title : window.menuBar()->actions()) {
            titles += MnemonicLetter(*title);
            menus << title->menu();
        }
        QCOMPARE(titles, QStringLiteral("FEVOH"));
        const std::unique_ptr<QMenu> list(CreateListContextMenu(window.commands(), &window));
        const std::unique_ptr<QMenu> tree(CreateTreeContextMenu(window.commands(), &window));
        menus << list.get() << tree.get() << menus[4]->actions()[3]->menu();
        QCOMPARE(Letters(*menus[0]), QStringLiteral("FEIX"));
        QCOMPARE(Letters(*list), QStringLiteral("COFNAEVXUDTBSRMLIP"));
        QCOMPARE(Letters(*menus[4]), QStringLiteral("HDSA"));
        for (const QMenu* menu : menus) {
            const QString letters = Letters(*menu);
            QVERIFY2(!letters.contains(u' '), qPrintable(letters));
            for (QChar letter : letters)
                QVERIFY2(letters.count(letter) == 1, qPrintable(letters));
        }
        const std::unique_ptr<QMenu> formats(CreateFormatMenu(window.commands(), 2, &window));
        QCOMPARE(Letters(*formats).trimmed(), QString());
    }

    // Shift+F10 and the menu key open the list's menu below the current row, wherever the mouse is;
    // without a current row they open nothing, as a click on the empty list does.
    void listMenuOpensFromTheKeyboard_data() {
        QTest::addColumn<bool>("menuKey");
        QTest::newRow("Shift+F10") << false;
        QTest::newRow("menu key") << true;
    }

    void listMenuOpensFromTheKeyboard() {
        QFETCH(bool, menuKey);
        ConverterSettings settings = DefaultSettings();
        const auto window = shownWindow(settings);
        FileListView& list = window->fileList();
        const auto press = [&list, menuKey] {
            if (menuKey) {
                // As the platform sends it: to the focused list, at the mouse pointer.
                QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                        list.mapToGlobal(QPoint(2, 2)));
                QApplication::sendEvent(&list, &event);
            } else {
                QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
            }
        };
        press();
        QTest::qWait(50);
        QVERIFY(!QApplication::activePopupWidget());

        QSignalSpy idle(&window->loading().loader(), &FileLoader::idle);
        QVERIFY(window->folderTree().SetSelectedPath(file(QStringLiteral("music")), false));
        QVERIFY(idle.wait(10000));
        QCOMPARE(list.rowCount(), 2);
        list.setFocus();
        list.setCurrentIndex(list.model()->index(1, 0));
        press();
        QMenu* menu = ShownMenu();
        QVERIFY(menu);
        QCOMPARE(menu->defaultAction(), window->commands().action(ID_CONVERT_SELECTED));
        QVERIFY(OpensAtCurrentItem(*menu, list));
    }

    void treeMenuOpensFromTheKeyboard() {
        ConverterSettings settings = DefaultSettings();
        const auto window = shownWindow(settings);
        CFileTreeCtrl& tree = window->folderTree();
        QVERIFY(tree.SetSelectedPath(file(QStringLiteral("music")), false));
        tree.setFocus();
        QTest::keyClick(&tree, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = ShownMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().front(), window->commands().action(ID_SHOW_TREE));
        QVERIFY(OpensAtCurrentItem(*menu, tree));
    }

    // A screen reader says each toolbar button's command and its prompt, and names the list and the
    // tree.
    void buttonsListAndTreeAreNamed() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QStringList names;
        for (QAction* action : window.toolBar().actions()) {
            QWidget* button = window.toolBar().widgetForAction(action);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            QVERIFY(face);
            names << face->text(QAccessible::Name);
            QCOMPARE(face->text(QAccessible::Description), action->toolTip());
        }
        QCOMPARE(names, (QStringList{
                            QStringLiteral("Add File(s)"), QStringLiteral("Add Folder excluding Subfolders"),
                            QStringLiteral("Add Folder including Subfolders"), QStringLiteral("Format"),
                            QStringLiteral("Convert"), QStringLiteral("Options"), QStringLiteral("Download"),
                            QStringLiteral("Help Content"), QStringLiteral("About")}));
        for (QWidget* view : std::initializer_list<QWidget*>{&window.fileList(), &window.folderTree()}) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
            QVERIFY(face && !face->text(QAccessible::Name).isEmpty());
            QVERIFY(!face->text(QAccessible::Description).isEmpty());
        }
    }
};

QTEST_MAIN(TestKeyboardAccess)
#include "tst_keyboard_access.moc"
