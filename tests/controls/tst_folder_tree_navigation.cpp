// Moving about the folder tree: back and forward, selecting a path, its keys over the window's
// shortcuts and while renaming, and the right click.
#include "tests/controls/folder_tree_fixture.h"

#include <QTest>

using namespace foldertreetest;

// Checks how the tree's current folder moves through history, paths, keys and clicks, by comparing
// GetSelectedPath with paths inside the fixture. Each test builds a TreeFixture, makes any
// preparatory selections, and only then attaches its folderSelected spy, so the counts cover the
// step under test alone. The key and mouse tests also show the window first, since they depend on
// focus, shortcuts and item positions. The history tests call the tree directly and work without
// showing it.
class TestFolderTreeNavigation : public FolderTreeFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // Walks a history of A, B and C both ways, then selects D in the middle of it to see what
    // happens to the forward steps.
    void historyGoesBackAndForwardByPath() {
        TreeFixture fixture(
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        // Nothing has been selected through the fixture yet, so there is no earlier folder to
        // return to.
        QVERIFY(!fixture.tree->CanGoBack());
        for (const QString& folder : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            QVERIFY(fixture.select(folder));
        // A rebuild drops every item; the history still finds its folders.
        fixture.tree->RefreshTree();
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("C")));
        QSignalSpy selected(fixture.tree, &CFileTreeCtrl::folderSelected);

        QVERIFY(fixture.tree->GoBack());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("B")));
        // A step through the history announces itself like any other selection, and only once.
        QCOMPARE(selected.size(), 1);
        QVERIFY(fixture.tree->GoForward());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("C")));
        QVERIFY(!fixture.tree->CanGoForward());

        // Going back from C to B puts C on the forward side. Selecting D from there does not clear
        // it, unlike in a web browser: forward still leads to C, and back from C leads to D, the
        // folder just left.
        QVERIFY(fixture.tree->GoBack());
        QVERIFY(fixture.select(QStringLiteral("D")));
        QVERIFY(fixture.tree->CanGoForward());
        QVERIFY(fixture.tree->GoForward());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("C")));
        QVERIFY(fixture.tree->GoBack());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("D")));
    }

    // With C current and B gone, one step back has to land on A directly instead of failing or
    // stopping at a dead entry.
    void historyPassesOverFoldersThatAreGone() {
        TreeFixture fixture({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        for (const QString& folder : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            QVERIFY(fixture.select(folder));
        // The folder is removed directly on disk without telling the tree, so the history step has
        // to find out by itself.
        QVERIFY(QDir(fixture.path(QStringLiteral("B"))).removeRecursively());

        QVERIFY(fixture.tree->GoBack());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("A")));
        // A was the oldest entry. With nothing behind it GoBack returns false and leaves the
        // selection alone.
        QVERIFY(!fixture.tree->GoBack());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("A")));
    }

    // Selecting f00 to f24 leaves 24 folders behind, f00 to f23. Only the newest 21 are kept, so
    // f00 to f02 drop out and the oldest one reachable is f03.
    void historyKeepsTwentyOneSteps() {
        QStringList folders;
        // The numbers are padded to two digits, giving f00 to f24.
        for (int i = 0; i < 25; ++i)
            folders << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        TreeFixture fixture(folders);
        for (const QString& folder : folders)
            QVERIFY(fixture.select(folder));
        QCOMPARE(fixture.tree->history().backEntries().size(), 21);

        // Uses up every kept entry; the following call then has to fail, which shows that the
        // limit holds for stepping and not just for the list's size.
        for (int step = 0; step < 21; ++step)
            QVERIFY(fixture.tree->GoBack());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("f03")));
        QVERIFY(!fixture.tree->GoBack());
    }

    // The "whole" column is the expected return value. When only the start of a path can be found,
    // the call returns false but still selects the deepest folder that matched, as "x" in the
    // third row.
    void setSelectedPathMatchesWholeNames_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("homeInOtherCase");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("whole");

        const QStringList similar{QStringLiteral("x/al"), QStringLiteral("x/alice")};
        // Two names that differ only in case can exist side by side only on a case-sensitive file
        // system, which these rows need.
        const QStringList twoCases{QStringLiteral("x/Music"), QStringLiteral("x/music")};
        const QStringList lower{QStringLiteral("x/music")};
        QTest::newRow("the shorter of two similar names")
            << similar << QStringLiteral("x/al") << false << QStringLiteral("x/al") << true;
        QTest::newRow("the longer of two similar names")
            << similar << QStringLiteral("x/alice") << false << QStringLiteral("x/alice") << true;
        QTest::newRow("the start of a name is no match")
            << QStringList{QStringLiteral("x/alice")} << QStringLiteral("x/al") << false
            << QStringLiteral("x") << false;
        // "Desktop" is the start of "DesktopOld", so comparing paths as bare text would lead into
        // the desktop item, where this folder is not found.
        QTest::newRow("a special folder's name starting another name")
            << QStringList{QStringLiteral("DesktopOld/x")} << QStringLiteral("DesktopOld/x") << false
            << QStringLiteral("DesktopOld/x") << true;
        QTest::newRow("trailing separator")
            << similar << QStringLiteral("x/al/") << false << QStringLiteral("x/al") << true;
        // Both spellings exist, so the exact one has to win whichever is listed first; that is why
        // each of them is asked for once.
        QTest::newRow("exact case first, lower")
            << twoCases << QStringLiteral("x/music") << false << QStringLiteral("x/music") << true;
        QTest::newRow("exact case first, upper")
            << twoCases << QStringLiteral("x/Music") << false << QStringLiteral("x/Music") << true;
        // No folder is spelled "MUSIC", so the search may settle for "music". The selected path
        // then has the spelling on disk, not the one asked for.
        QTest::newRow("other case as a fallback")
            << lower << QStringLiteral("x/MUSIC") << false << QStringLiteral("x/music") << true;
        QTest::newRow("special folder in other case, through the volumes")
            << lower << QStringLiteral("x/music") << true << QStringLiteral("x/music") << true;
    }

    // Asks for a path below the home folder and checks the result, the selected folder, the signal
    // and the branch of the tree in which it was found.
    void setSelectedPathMatchesWholeNames() {
        QFETCH(QStringList, folders);
        QFETCH(QString, asked);
        QFETCH(bool, homeInOtherCase);
        QFETCH(QString, selected);
        QFETCH(bool, whole);
        TreeFixture fixture(folders);
        if (homeInOtherCase && fixture.dir.path().contains(QStringLiteral("/.")))
            QSKIP("The temporary folder lies below a hidden folder, which the tree does not show.");
        // "HOME" is not the spelling of the profile folder, so the profile item does not match and
        // the search has to come down from the root volume instead.
        const QString home = homeInOtherCase ? fixture.dir.path() + QStringLiteral("/HOME") : fixture.home;
        QSignalSpy signalled(fixture.tree, &CFileTreeCtrl::folderSelected);

        QCOMPARE(fixture.tree->SetSelectedPath(home + QLatin1Char('/') + asked, false), whole);
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(selected));
        // The path is several levels deep, yet only the final selection may be announced, and with
        // the path really selected.
        QCOMPARE(signalled.size(), 1);
        QCOMPARE(signalled.front().front().toString(), fixture.path(selected));
        // The second argument was false, so the folder found has to stay collapsed. This is
        // checked only for a whole match.
        if (whole)
            QVERIFY(!fixture.tree->isExpanded(fixture.tree->currentIndex()));
        // Through the volumes, the folder is found below the computer item, not the profile item.
        const QModelIndex ancestor = homeInOtherCase ? fixture.model().specialItem(TIT_COMPUTER)
                                                     : fixture.model().specialItem(TIT_PROFILE);
        // Climbs the parents until the expected special item is met. If it is not above the
        // selection, the loop ends on an invalid index and the comparison fails.
        QModelIndex up = fixture.tree->currentIndex();
        while (up.isValid() && up != ancestor)
            up = up.parent();
        QCOMPARE(up, ancestor);
    }

    // With true as the second argument the selected folder is opened as well, and its children are
    // there as soon as the call returns.
    void setSelectedPathExpandsWhenAsked() {
        TreeFixture fixture({QStringLiteral("x/y/z")});
        QVERIFY(fixture.tree->SetSelectedPath(fixture.path(QStringLiteral("x/y")), true));
        QVERIFY(fixture.tree->isExpanded(fixture.tree->currentIndex()));
        QCOMPARE(fixture.childTexts(fixture.tree->currentIndex()), QStringList{QStringLiteral("z")});
    }

    // Keys and modifiers travel as ints because the columns are declared as int; the test casts
    // them back.
    void treeKeysWinOverWindowShortcuts_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F5 refreshes") << int(Qt::Key_F5) << int(Qt::NoModifier);
        QTest::newRow("Shift+Delete asks") << int(Qt::Key_Delete) << int(Qt::ShiftModifier);
        QTest::newRow("Delete trashes") << int(Qt::Key_Delete) << int(Qt::NoModifier);
        QTest::newRow("F2 renames") << int(Qt::Key_F2) << int(Qt::NoModifier);
        QTest::newRow("Backspace goes up") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
    }

    // Gives a window action the same shortcut as a tree key and presses it twice. Outside the tree
    // the action has to fire; with focus in the tree the tree has to take the key, and the
    // action's count stays at one.
    void treeKeysWinOverWindowShortcuts() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TreeFixture fixture({QStringLiteral("p/k")});
        // Only plain Delete needs a trash; Shift+Delete asks first and is answered No here.
        const bool trashes = key == Qt::Key_Delete && modifiers == Qt::NoModifier;
        if (trashes && trashFilesFolder(fixture.dir.path()).isEmpty())
            QSKIP("This system has no trash to move folders to.");
        const QKeySequence shortcut{QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))};
        QAction action(QStringLiteral("Window command"));
        action.setShortcut(shortcut);
        fixture.window.addAction(&action);
        QSignalSpy triggered(&action, &QAction::triggered);
        // A model reset is how the test recognises the rebuild that F5 causes.
        QSignalSpy reset(&fixture.model(), &QAbstractItemModel::modelReset);
        QVERIFY(fixture.show());
        QVERIFY(fixture.select(QStringLiteral("p/k")));

        // Elsewhere in the window the key is the window's.
        fixture.elsewhere->setFocus();
        QTest::keyClick(fixture.elsewhere, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(triggered.size(), 1);

        fixture.tree->setFocus();
        QCOMPARE(QApplication::focusWidget(), fixture.tree);
        // Has to exist before the key press, because the question blocks inside it. No keeps the
        // folder in the Shift+Delete row.
        BoxAnswerer answerer(QMessageBox::No);
        QTest::keyClick(fixture.tree, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(triggered.size(), 1);

        switch (key) {
        case Qt::Key_F5:
            // The rebuild drops all items, so the selection has to be found again afterwards.
            QCOMPARE(reset.size(), 1);
            QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("p/k")));
            break;
        case Qt::Key_Delete:
            // Plain Delete asks nothing and the folder is gone; Shift+Delete asks once and, after
            // No, the folder is still there.
            QCOMPARE(answerer.texts.size(), trashes ? 0 : 1);
            QCOMPARE(QFileInfo::exists(fixture.path(QStringLiteral("p/k"))), !trashes);
            break;
        case Qt::Key_F2:
            QVERIFY(fixture.editor());
            break;
        case Qt::Key_Backspace:
            QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("p")));
            break;
        }
    }

    // While a name is being edited, keys that mean something to the tree or the window have to act
    // on the text only.
    void keysWhileRenamingStayInTheEditor() {
        TreeFixture fixture({QStringLiteral("p/k")});
        QAction refresh(QStringLiteral("Refresh"));
        refresh.setShortcut(QKeySequence(Qt::Key_F5));
        QAction remove(QStringLiteral("Delete"));
        remove.setShortcut(QKeySequence(Qt::Key_Delete));
        fixture.window.addActions({&refresh, &remove});
        QSignalSpy refreshed(&refresh, &QAction::triggered);
        QSignalSpy removed(&remove, &QAction::triggered);
        QVERIFY(fixture.show());
        QVERIFY(fixture.select(QStringLiteral("p/k")));
        fixture.tree->setFocus();
        QTest::keyClick(fixture.tree, Qt::Key_F2);
        QLineEdit* editor = fixture.editor();
        QVERIFY(editor);
        QCOMPARE(QApplication::focusWidget(), editor);

        // The name is the single letter "k", so End and Backspace already empty the text. Home and
        // Delete then have nothing to remove, but the editor still has to take them so that
        // neither the folder nor the window's action is touched.
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_F5);
        QCOMPARE(refreshed.size(), 0);
        QCOMPARE(removed.size(), 0);
        // An editor that is still open shows that F5 did not rebuild the tree underneath it.
        QVERIFY(fixture.editor());
        QCOMPARE(editor->text(), QString());
        QVERIFY(QFileInfo::exists(fixture.path(QStringLiteral("p/k"))));
    }

    void rightClickSelectsThenAsksForTheMenu() {
        TreeFixture fixture({QStringLiteral("p/k")});
        QVERIFY(fixture.show());
        const QModelIndex k = fixture.item(QStringLiteral("p/k"));
        // Another folder is selected first, so that the right click has a selection to change.
        QVERIFY(fixture.select(QStringLiteral("p")));
        QSignalSpy menu(fixture.tree, &CFileTreeCtrl::contextMenuRequested);
        QSignalSpy selected(fixture.tree, &CFileTreeCtrl::folderSelected);

        // Through the window, as the system delivers it, so that the press also brings the context menu
        // event.
        const QPoint at = fixture.tree->visualRect(k).center();
        // The item's rectangle is in viewport coordinates while the click goes to the top-level
        // window, hence the mapping.
        QTest::mouseClick(fixture.window.windowHandle(), Qt::RightButton, {},
                          fixture.tree->viewport()->mapTo(&fixture.window, at));
        QCOMPARE(fixture.tree->currentIndex(), k);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(menu.size(), 1);
        // The signal carries a global position, so a menu can be opened there without further
        // conversion.
        QCOMPARE(menu.front().front().toPoint(), fixture.tree->viewport()->mapToGlobal(at));
    }
};

FOLDER_TREE_TEST_MAIN(TestFolderTreeNavigation)
#include "tst_folder_tree_navigation.moc"
