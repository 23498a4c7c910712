// The folder tree's commands on real folders: New Folder, Rename, Delete with and without a trash,
// Properties, and the folder dialog.
#include "tests/controls/folder_tree_fixture.h"

#include <QTest>

using namespace foldertreetest;

// Runs the folder tree's commands against folders created on disk and compares the file system,
// the model and the tree's selection after each one. The tree tests each build their own
// TreeFixture, so none relies on folders another one left behind. Where a command asks a question,
// a BoxAnswerer has to exist before the call, because the command returns only once it is
// answered; refusals are read afterwards from the fixture's failure box. The folder dialog test
// needs no tree: it answers the modal dialog from a timer.
class TestFolderTreeCommands : public FolderTreeFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // Creates three folders in a row under one parent, so each call has to count past the names
    // taken before it.
    void createFolderPicksAFreeNameAndStartsRenaming() {
        TreeFixture fixture({QStringLiteral("work")});
        QVERIFY(fixture.show());
        // A plain file occupies number 3. The name search has to respect it as it would a folder,
        // although the tree never lists it.
        QVERIFY(makeFile(fixture.path(QStringLiteral("work/New Folder (3)"))));
        // The index must be persistent because every CreateFolder call below inserts rows into the
        // model.
        const QPersistentModelIndex work = fixture.item(QStringLiteral("work"));
        // The file does not count as a child, so the first CreateFolder starts from a parent that
        // cannot be expanded yet.
        QVERIFY(!fixture.model().hasChildren(work));

        // With nothing taken the plain name is free; then it is taken and 2 is next; then the
        // plain name, 2 and the file's 3 are all taken, which leaves 4.
        for (const QString& expected : {QStringLiteral("New Folder"), QStringLiteral("New Folder (2)"),
                                        QStringLiteral("New Folder (4)")}) {
            const QModelIndex created = fixture.tree->CreateFolder(work);
            QVERIFY(created.isValid());
            QVERIFY(QFileInfo(fixture.path(QStringLiteral("work/") + expected)).isDir());
            QCOMPARE(fixture.model().name(created), expected);
            QCOMPARE(fixture.tree->currentIndex(), created);
            QVERIFY(fixture.tree->isExpanded(work));
            // No event loop turn happens in between: the editor has to be open as soon as
            // CreateFolder returns.
            QVERIFY(fixture.editor());
            QLineEdit* editor = fixture.editor();
            QVERIFY(editor);
            QCOMPARE(editor->text(), expected);
            // Escape drops the edit but not the folder, which keeps its generated name. The next
            // pass then gets an editor of its own.
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        QCOMPARE(fixture.childTexts(work),
                 (QStringList{QStringLiteral("New Folder"), QStringLiteral("New Folder (2)"),
                              QStringLiteral("New Folder (4)")}));
    }

    // Each row is a name typed for folder "A". "B" matters because a POSIX rename silently
    // replaces an empty folder, so the refusal has to come from a check made before the rename.
    void renameRefusesBadNamesAndNeverReplaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("new name") << QStringLiteral("Renamed") << true;
        QTest::newRow("name of an empty folder") << QStringLiteral("B") << false;
        QTest::newRow("name of a file") << QStringLiteral("file") << false;
        QTest::newRow("separator") << QStringLiteral("a/b") << false;
        QTest::newRow("parent") << QStringLiteral("..") << false;
        QTest::newRow("itself") << QStringLiteral(".") << false;
        QTest::newRow("empty") << QString() << false;
    }

    // Types the name into the real editor and then checks that "A" either moved as a whole or
    // stayed, and that its neighbours are untouched. "A" and "a" are separate folders here, so the
    // test needs a file system that tells case apart.
    void renameRefusesBadNamesAndNeverReplaces() {
        QFETCH(QString, name);
        QFETCH(bool, renamed);
        TreeFixture fixture({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a")});
        // The marker shows later which folder on disk is the original "A", whatever it is called
        // by then.
        QVERIFY(makeFile(fixture.path(QStringLiteral("A/marker"))));
        QVERIFY(makeFile(fixture.path(QStringLiteral("file"))));
        QVERIFY(fixture.show());
        // The same item has to survive the rename: the checks below read the new name, text and
        // path through this one index.
        const QPersistentModelIndex item = fixture.item(QStringLiteral("A"));
        QVERIFY(fixture.select(QStringLiteral("A")));

        QVERIFY(fixture.tree->RenameItem(item));
        QLineEdit* editor = fixture.editor();
        QVERIFY(editor);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits the edit from the event loop.
        QCoreApplication::processEvents();

        // After a refusal everything must still answer to "A", so one expected name serves both
        // outcomes.
        const QString kept = renamed ? name : QStringLiteral("A");
        QCOMPARE(fixture.model().name(item), kept);
        QCOMPARE(item.data().toString(), kept);
        QCOMPARE(fixture.model().path(item), fixture.path(kept));
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(kept));
        QVERIFY(QFileInfo::exists(fixture.path(kept + QStringLiteral("/marker"))));
        // "B" would hold the marker if "A" had replaced it, or "A" itself if it had been moved
        // inside.
        QVERIFY(QDir(fixture.path(QStringLiteral("B"))).isEmpty());
        QVERIFY(QFileInfo(fixture.path(QStringLiteral("file"))).isFile());
        QVERIFY(QDir(fixture.path(QStringLiteral("a"))).isEmpty());
        QMessageBox* box = fixture.failureBox();
        // A box must appear exactly when the rename was refused; a successful rename stays silent.
        QCOMPARE(box != nullptr, !renamed);
        if (box) {
            QVERIFY(box->text().startsWith(QStringLiteral("Cannot rename \"A\" to \"%1\": ").arg(name)));
            // Folder names can contain markup characters, which Qt's automatic text format could
            // render as rich text instead of showing them.
            QCOMPARE(box->textFormat(), Qt::PlainText);
            delete box;
        }
    }

    // The rows give the order of preference for the new selection: previous sibling, then next
    // sibling, then the parent. Without confirmation the selection stays on the folder itself.
    void deleteSelectsANeighbour_data() {
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("selected");
        QTest::newRow("previous sibling")
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
            << QStringLiteral("b") << true << QStringLiteral("p/a");
        QTest::newRow("next sibling") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                      << QStringLiteral("a") << true << QStringLiteral("p/b");
        QTest::newRow("parent") << QStringList{QStringLiteral("a")} << QStringLiteral("a") << true
                                << QStringLiteral("p");
        QTest::newRow("not confirmed") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                       << QStringLiteral("a") << false << QStringLiteral("p/a");
    }

    // Deletes for good, which the second argument of DeleteTreeItem asks for, and follows the
    // result on disk, in the model and in the selection.
    void deleteSelectsANeighbour() {
        QFETCH(QStringList, children);
        QFETCH(QString, deleted);
        QFETCH(bool, confirmed);
        QFETCH(QString, selected);
        QStringList folders;
        for (const QString& child : children)
            folders << QStringLiteral("p/") + child;
        TreeFixture fixture(folders);
        const QString doomed = QStringLiteral("p/") + deleted;
        // A file inside makes the folder non-empty, so a plain directory removal would fail and
        // the deletion has to be recursive.
        QVERIFY(makeFile(fixture.path(doomed + QStringLiteral("/song.mp3"))));
        const QString trash = trashFilesFolder(fixture.dir.path());
        const QPersistentModelIndex parent = fixture.item(QStringLiteral("p"));
        QVERIFY(fixture.select(doomed));

        // The answerer has to be in place first: the question is asked and answered inside
        // DeleteTreeItem, whose result is compared straight away.
        BoxAnswerer answerer(confirmed ? QMessageBox::Yes : QMessageBox::No);
        QCOMPARE(fixture.tree->DeleteTreeItem(fixture.tree->currentIndex(), true), confirmed);
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(answerer.texts.front().contains(QStringLiteral("\"%1\"").arg(deleted)));

        QCOMPARE(QFileInfo::exists(fixture.path(doomed)), !confirmed);
        QCOMPARE(fixture.model().findChild(parent, deleted, Qt::CaseSensitive).isValid(), !confirmed);
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(selected));
        // With only "a" below "p", a confirmed deletion leaves the parent without children, so its
        // expander has to go too. With two children, or after No, it stays.
        QCOMPARE(fixture.model().hasChildren(parent), children.size() > 1 || !confirmed);
        // Deleted for good: nothing of it went to the trash.
        if (!trash.isEmpty())
            QVERIFY(!QFileInfo::exists(trash + QLatin1Char('/') + deleted));
    }

    // With false as the second argument the folder goes to the trash without a BoxAnswerer being
    // needed.
    void deleteMovesToTheTrash() {
        TreeFixture fixture({QStringLiteral("p/old"), QStringLiteral("p/other")});
        const QString trash = trashFilesFolder(fixture.dir.path());
        if (trash.isEmpty())
            QSKIP("This system has no trash to move folders to.");
        QVERIFY(makeFile(fixture.path(QStringLiteral("p/old/song.mp3"))));
        QVERIFY(fixture.select(QStringLiteral("p/old")));

        QVERIFY(fixture.tree->DeleteTreeItem(fixture.tree->currentIndex(), false));
        QVERIFY(!QFileInfo::exists(fixture.path(QStringLiteral("p/old"))));
        // The contents travel with the folder, so the file is found under the same folder name in
        // the trash.
        QVERIFY(QFileInfo::exists(trash + QStringLiteral("/old/song.mp3")));
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("p/other")));
        QCOMPARE(fixture.childTexts(fixture.item(QStringLiteral("p"))), QStringList{QStringLiteral("other")});
        // The test removes its own entry; left there, it could satisfy the check above in a later
        // run that uses the same trash.
        QDir(trash + QStringLiteral("/old")).removeRecursively();
    }

    // When the trash cannot be used, the command has to fail and keep the folder rather than fall
    // back to deleting it for good.
    void deleteWithoutATrashKeepsTheFolder() {
        TreeFixture fixture({QStringLiteral("p/k")});
        const QString blocker = fixture.dir.path() + QStringLiteral("/not-a-folder");
        QVERIFY(makeFile(blocker));
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const QString workingFolder = QDir::currentPath();
        // A failing QVERIFY returns from the test at once, so the environment and working folder
        // are restored by a guard and not by statements at the end.
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", dataHome);
            QDir::setCurrent(workingFolder);
        });
        // The data folder is placed below a regular file, where no directory can be created, so
        // the home trash cannot be set up.
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/data")));
        // With the fixture as working folder, a trash path that wrongly became relative would
        // create "files" right here, which the check further down looks for.
        QVERIFY(QDir::setCurrent(fixture.dir.path()));
        QVERIFY(fixture.select(QStringLiteral("p/k")));

        QVERIFY(!fixture.tree->DeleteTreeItem(fixture.tree->currentIndex(), false));
        QVERIFY(QFileInfo(fixture.path(QStringLiteral("p/k"))).isDir());
        QVERIFY(!QFileInfo::exists(fixture.dir.path() + QStringLiteral("/files")));
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("p/k")));
        QMessageBox* box = fixture.failureBox();
        QVERIFY(box);
        QVERIFY(box->text().startsWith(QStringLiteral("Cannot delete \"k\": ")));
    }

    // The name holds a tag and an ampersand, both of which a label could swallow, as markup or as
    // a mnemonic, if the window did not show it literally.
    void propertiesWithoutAFileManagerShowOurOwnWindow() {
        const QString name = QStringLiteral("<b>Live & more");
        TreeFixture fixture({name});
        QVERIFY(fixture.tree->ShowItemProperties(fixture.item(name)));
        auto* dialog = fixture.tree->findChild<FolderPropertiesDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        const QStringList values = dialog->values();
        // Only the first three values are fixed by this test: the name, the folder that contains
        // it (not its own full path) and the type.
        QCOMPARE(values.size(), 5);
        QCOMPARE(values[0], name);
        QCOMPARE(values[1], fixture.home);
        QCOMPARE(values[2], QStringLiteral("Folder"));
        // Looks for the labels by their text, since the test does not know where the window puts
        // the name.
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text() == name)
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        dialog->close();
    }

    void folderDialogReturnsTheChosenFolder_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << true << CFolderDialog::IDOK;
        QTest::newRow("Cancel") << false << CFolderDialog::IDCANCEL;
    }

    // DoModal blocks until the dialog is closed, so the answer has to be scheduled before the
    // call.
    void folderDialogReturnsTheChosenFolder() {
        QFETCH(bool, accept);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString chosen = dir.path() + QStringLiteral("/Output");
        QVERIFY(QDir().mkpath(chosen));
        const QString title = QStringLiteral("Specify the Output Folder");
        CFolderDialog dialog(title, chosen);
        QString shownTitle;
        // A zero timer cannot fire before an event loop runs, and the next one to run is the
        // dialog's own. By then the dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            // QFileDialog hides accept() behind QDialog's.
            auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!fileDialog)
                return;
            shownTitle = fileDialog->windowTitle();
            QDialog* asDialog = fileDialog;
            if (accept)
                asDialog->accept();
            else
                asDialog->reject();
        });
        QCOMPARE(dialog.DoModal(), result);
        QCOMPARE(shownTitle, title);
        // Cancel yields no path at all, not the folder the dialog was opened with.
        QCOMPARE(dialog.path(), accept ? chosen : QString());
    }
};

FOLDER_TREE_TEST_MAIN(TestFolderTreeCommands)
#include "tst_folder_tree_commands.moc"
