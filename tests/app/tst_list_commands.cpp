// The list commands on rows of real files: moves and selections, Remove Dead and Remove Duplicates,
// Delete Files, renaming, Open, the drag's data, and the commands refused while a load runs.
#include "app/list_commands.h"
#include "controls/folder_tree/file_tree_ctrl.h"
#include "filelist/file_entries.h"
#include "filelist/view/file_list_view.h"
#include "tests/support/recording_shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
// Answers every message box with `answer`, recording its text.
class BoxAnswerer : public QObject {
public:
    QStringList texts;
    // Runs while a box is open, before it is answered: what a load ending meanwhile would do.
    std::function<void()> whileOpen;
    // Polls every 10 ms from inside the box's own event loop. It must exist before the command
    // that may show a box, or that command would block the test for good.
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Yes) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                // Runs after the text is recorded and before the box closes, so the command under
                // test is still waiting for its answer and finds the list changed when it goes on.
                if (whileOpen)
                    whileOpen();
                // A box without the wanted button is closed with Ok. The default Yes therefore
                // answers a question with Yes and a plain notice with Ok.
                box->done(box->button(answer) ? answer : QMessageBox::Ok);
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// A temporary folder and the commands working on one list and one tree. Member order matters: the
// folder must exist before the tree takes its path, and the window before its children.
// Destruction runs backwards, so the commands go before the widgets they refer to, and the folder
// is deleted last.
struct Fixture {
    QTemporaryDir dir;
    QWidget window;
    FileListView* list = new FileListView(&window);
    CFileTreeCtrl* tree = new CFileTreeCtrl(FolderTreeRoots{dir.path(), dir.path(), dir.path()}, &window);
    ListCommands commands{window, *list, *tree};

    Fixture() {
        list->restoreLayout(std::nullopt, std::nullopt);
        // Carries a finished cell edit to the rename code. Without this connection the tests that
        // call EndEdit(true) would never reach the file on disk.
        QObject::connect(list, &CReportCtrl::edited, &commands, &ListCommands::completeRename);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // A row for a file; the file is made unless `make` is false.
    void add(const QString& name, bool make = true) {
        // Adding one name twice gives two rows over a single file, which the duplicates test
        // relies on. Opening for writing also empties a file that is already there.
        const QString file = path(name);
        if (make) {
            QDir().mkpath(QFileInfo(file).path());
            QFile out(file);
            // Ends the program at once, because a failed QVERIFY in a helper would return from the
            // helper alone and let the test go on without its file.
            if (!out.open(QIODevice::WriteOnly))
                qFatal("cannot create %s", qPrintable(file));
        }
        MediaRow row;
        row.cells[ColumnName] = QFileInfo(file).fileName();
        // The folder cell ends in a slash, so folder and name join directly: /t/a.mp3 becomes
        // "/t/" and "a.mp3".
        row.cells[ColumnPath] = QFileInfo(file).absolutePath() + u'/';
        row.entry.sizeMB = 1;
        list->appendRow(row);
    }
    QStringList names() const {
        QStringList result;
        for (int row = 0; row < list->rowCount(); ++row)
            result << list->cellText(row, ColumnName);
        return result;
    }
    QList<int> selected() const {
        QList<int> rows;
        // The search starts after the row it is given, so -1 makes row 0 the first candidate. With
        // rows 1 and 3 selected the calls give 1, then 3, then a negative number that ends the
        // loop.
        for (int row = list->FindNextRow(ROW_SELECTED, -1); row >= 0;
             row = list->FindNextRow(ROW_SELECTED, row))
            rows << row;
        return rows;
    }
    // Adds to the selection row by row; {1, 3} leaves both rows selected.
    void select(const QList<int>& rows) {
        for (int row : rows)
            list->SetRowStates(row, ROW_SELECTED);
    }
    // The end of a load: the list sorted by name, A to Z.
    void sortByName() {
        list->setSortOrder({{ColumnName, 1}});
        // Takes the first and last row, so three rows are sorted as 0 to 2.
        list->SortRows(0, list->rowCount() - 1, true);
    }
};

using Command = void (ListCommands::*)();
} // namespace

// Lets the test table store a pointer to a member function as a column value. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Command)

class TestListCommands : public QObject {
    Q_OBJECT
private slots:
    // Each case starts from rows a to e. The columns are the rows selected first, the command, the
    // names joined in their new order, and the rows selected afterwards.
    void movesAndSelections_data() {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("after");
        // Rows b, c and d are selected, but b alone trades places with c, giving acbde. Both
        // traded rows were selected, so the selected positions stay 1, 2 and 3.
        QTest::newRow("down moves only the first selected") << QList<int>{1, 2, 3} << &ListCommands::moveDown
                                                            << QStringLiteral("acbde") << QList<int>{1, 2, 3};
        // At either end a move changes nothing: it neither wraps round nor drops the selection.
        QTest::newRow("up at the top")
            << QList<int>{0} << &ListCommands::moveUp << QStringLiteral("abcde") << QList<int>{0};
        QTest::newRow("down at the bottom")
            << QList<int>{4} << &ListCommands::moveDown << QStringLiteral("abcde") << QList<int>{4};
        // Row c goes from 2 to 0, a and b slide down by one, and the selection follows c.
        QTest::newRow("to top") << QList<int>{2} << &ListCommands::moveToTop << QStringLiteral("cabde")
                                << QList<int>{0};
        QTest::newRow("to bottom") << QList<int>{1} << &ListCommands::moveToBottom << QStringLiteral("acdeb")
                                   << QList<int>{4};
        // With nothing selected, the step lands on the first row.
        QTest::newRow("next from none")
            << QList<int>{} << &ListCommands::selectNext << QStringLiteral("abcde") << QList<int>{0};
        QTest::newRow("next wraps") << QList<int>{4} << &ListCommands::selectNext << QStringLiteral("abcde")
                                    << QList<int>{0};
        // Several selected rows do not step on from the last of them: {2, 3} gives row 0, not row
        // 4.
        QTest::newRow("next from two")
            << QList<int>{2, 3} << &ListCommands::selectNext << QStringLiteral("abcde") << QList<int>{0};
        QTest::newRow("next") << QList<int>{1} << &ListCommands::selectNext << QStringLiteral("abcde")
                              << QList<int>{2};
        QTest::newRow("all") << QList<int>{1} << &ListCommands::selectAll << QStringLiteral("abcde")
                             << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("none") << QList<int>{1, 3} << &ListCommands::selectNone << QStringLiteral("abcde")
                              << QList<int>{};
        QTest::newRow("reverse") << QList<int>{1, 3} << &ListCommands::reverseSelect
                                 << QStringLiteral("abcde") << QList<int>{0, 2, 4};
    }
    void movesAndSelections() {
        QFETCH(QList<int>, before);
        QFETCH(Command, command);
        QFETCH(QString, order);
        QFETCH(QList<int>, after);
        // A new fixture for every table row, so no order or selection is carried over from the
        // case before.
        Fixture f;
        for (QChar name : QStringLiteral("abcde"))
            f.add(name);
        f.select(before);
        (f.commands.*command)();
        QCOMPARE(f.names().join(QString()), order);
        QCOMPARE(f.selected(), after);
    }

    void selectNextFocusesAndEmptyListSelectsNothing() {
        Fixture f;
        // On an empty list there is no row to step to, and the command must simply return.
        f.commands.selectNext();
        QCOMPARE(f.list->rowCount(), 0);
        f.add(QStringLiteral("a"));
        f.commands.selectNext();
        // The mask drops the other state bits, such as the selected one. The cast gives both sides
        // of the comparison the same type.
        QCOMPARE(f.list->GetRowStates(0) & ROW_FOCUSED, int(ROW_FOCUSED));
    }

    void removeDeadAndDuplicates() {
        Fixture f;
        f.add(QStringLiteral("x.mp3"));
        f.add(QStringLiteral("gone1.mp3"), false);
        f.add(QStringLiteral("gone2.mp3"), false);
        // Differs from x.mp3 in letter case alone. The test needs a file system that keeps the two
        // apart.
        f.add(QStringLiteral("X.MP3"));
        // The first argument is the target, the second the new link. The link's row is added
        // without making a file, since the link already stands under that name.
        QVERIFY(QFile::link(f.path(QStringLiteral("x.mp3")), f.path(QStringLiteral("link.mp3"))));
        f.add(QStringLiteral("link.mp3"), false);
        f.add(QStringLiteral("x.mp3"));
        // A second row for a missing file. There is no file to compare, yet it must count as a
        // duplicate of the first gone1.mp3, while gone2.mp3, also missing, must not.
        f.add(QStringLiteral("gone1.mp3"), false);

        // Same file: the link and the second x.mp3 and the second missing one; X.MP3 is another file.
        f.commands.removeDuplicates();
        // Seven rows went in and four stay. The first row of each file is the one kept, and the
        // order does not change.
        QCOMPARE(f.names(), (QStringList{QStringLiteral("x.mp3"), QStringLiteral("gone1.mp3"),
                                         QStringLiteral("gone2.mp3"), QStringLiteral("X.MP3")}));
        // The totals must shrink with the rows, not keep the seven that were added.
        QCOMPARE(f.list->totals().fileCount, 4);
        // A file whose name is not UTF-8 is there under its raw name, which its row cannot name: it is
        // not dead, and Convert (which removes dead rows first) must not drop it without a word.
        MediaRow notUtf8;
        notUtf8.cells[ColumnName] = QStringLiteral("a\\xFF.wav");
        notUtf8.cells[ColumnPath] = f.dir.path() + u'/';
        // No file is made under this name, so a plain check for existence would call the row dead.
        // What keeps it is the entry's unreadable mark with this particular reason.
        notUtf8.entry.unreadable = true;
        notUtf8.entry.unreadableReason = NameNotUtf8Reason();
        f.list->appendRow(notUtf8);
        f.commands.removeDead();
        QCOMPARE(f.names(), (QStringList{QStringLiteral("x.mp3"), QStringLiteral("X.MP3"),
                                         QStringLiteral("a\\xFF.wav")}));
    }

    void deleteFilesAsksAndKeepsWhatItCouldNotDelete() {
        Fixture f;
        f.add(QStringLiteral("a.mp3"));
        f.add(QStringLiteral("b.mp3"));
        // A folder under a file's name cannot be removed as a file: its row must stay.
        QDir().mkpath(f.path(QStringLiteral("stuck.mp3")));
        f.add(QStringLiteral("stuck.mp3"), false);
        {
            // Nothing is selected yet, so the command stops at a notice. Each answerer before the
            // last has its own scope, so that two never poll for the same box.
            BoxAnswerer ok;
            f.commands.deleteFiles();
            QCOMPARE(ok.texts, QStringList{QStringLiteral("Please select ONE file First!")});
        }
        // Selects a.mp3 and the folder's row. Answering No leaves this selection in place, and the
        // second run below works on it.
        f.select({0, 2});
        {
            BoxAnswerer no(QMessageBox::No);
            f.commands.deleteFiles();
            QCOMPARE(no.texts, QStringList{QStringLiteral("Permanently Delete the File(s), Are You Sure?")});
            QVERIFY(QFile::exists(f.path(QStringLiteral("a.mp3"))));
        }
        BoxAnswerer yes;
        f.commands.deleteFiles();
        // The first box is the question, the second the report on what could not be deleted. One
        // failure does not stop the rest: a.mp3 is still deleted and its row removed.
        QCOMPARE(yes.texts.size(), 2);
        QVERIFY(yes.texts[1].contains(QStringLiteral("stuck.mp3")));
        QVERIFY(!QFile::exists(f.path(QStringLiteral("a.mp3"))));
        QCOMPARE(f.names(), (QStringList{QStringLiteral("b.mp3"), QStringLiteral("stuck.mp3")}));
    }

    void renameThroughTheEditor_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("new name") << QStringLiteral("b.wav") << true;
        // The rename must not replace a file that already has the name.
        QTest::newRow("taken name") << QStringLiteral("taken.mp3") << false;
        // The folder "sub" is made in the test, so a plain rename would succeed and move the file
        // there. The name has to be refused for its separator.
        QTest::newRow("separator") << QStringLiteral("sub/b.mp3") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void renameThroughTheEditor() {
        QFETCH(QString, typed);
        QFETCH(bool, renamed);
        Fixture f;
        f.add(QStringLiteral("a.mp3"));
        f.add(QStringLiteral("taken.mp3"));
        QDir().mkpath(f.path(QStringLiteral("sub")));
        f.select({0});
        // This opens the editor and no more. The file is renamed when EndEdit(true) reports the
        // edit and the connected completeRename takes over.
        f.commands.renameFile();
        QVERIFY(f.list->IsEditing());
        f.list->cellEditor()->setText(typed);
        // Needed before EndEdit, because the failure box opens inside that call and would
        // otherwise never be closed.
        BoxAnswerer ok;
        f.list->EndEdit(true);
        if (renamed) {
            QVERIFY(ok.texts.isEmpty());
            QVERIFY(QFile::exists(f.path(typed)) && !QFile::exists(f.path(QStringLiteral("a.mp3"))));
            QCOMPARE(f.list->cellText(0, ColumnName), typed);
            // The row keeps what was read from the file: its type and format stay.
            QCOMPARE(f.list->entry(0)->format, uint8_t(0));
        } else {
            QCOMPARE(ok.texts, QStringList{QStringLiteral("Fail to Rename File!")});
            QVERIFY(QFile::exists(f.path(QStringLiteral("a.mp3"))));
            QCOMPARE(f.list->cellText(0, ColumnName), QStringLiteral("a.mp3"));
        }
        // Holds in every case: the other file survives both a good rename and a refused one.
        QVERIFY(QFile::exists(f.path(QStringLiteral("taken.mp3"))));
    }

    void programChangesDropAHalfTypedRename_data() {
        QTest::addColumn<bool>("sortInstead");
        QTest::newRow("a row arrives from a load") << false;
        QTest::newRow("the load's final sort") << true;
    }
    void programChangesDropAHalfTypedRename() {
        QFETCH(bool, sortInstead);
        Fixture f;
        f.add(QStringLiteral("b.mp3"));
        // This test sends real key presses to the editor, so the window is shown and waited for.
        // The other rename tests set the editor's text directly.
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.select({0});
        f.commands.renameFile();
        QTest::keyClicks(f.list->cellEditor(), QStringLiteral("x"));
        // Expected to see nothing. It is here so that an unwanted box fails the last check instead
        // of hanging the test.
        BoxAnswerer ok;
        if (sortInstead)
            f.sortByName();
        else
            f.add(QStringLiteral("a.mp3"));
        // Either change must close the editor without committing. A commit would rename b.mp3 on
        // disk to a name the user had not finished typing.
        QVERIFY(!f.list->IsEditing());
        QVERIFY(QFile::exists(f.path(QStringLiteral("b.mp3"))));
        QVERIFY(!QFile::exists(f.path(QStringLiteral("x.mp3"))));
        QVERIFY(f.names().contains(QStringLiteral("b.mp3")));
        QVERIFY(ok.texts.isEmpty());
    }

    void rowsAreHeldAcrossBoxesWhileALoadSortsTheList() {
        // A failed rename: the old name goes back into the renamed row, wherever the sort put it.
        {
            Fixture f;
            for (const char* name : {"a.mp3", "taken.mp3", "c.mp3"})
                f.add(QString::fromLatin1(name));
            f.select({0});
            f.commands.renameFile();
            f.list->cellEditor()->setText(QStringLiteral("taken.mp3"));
            BoxAnswerer ok;
            // The sort runs while the failure box is open. If the cell still holds the typed name,
            // the rows sort to c, taken, taken, and putting a.mp3 back by the old index 0 would
            // overwrite c.mp3.
            ok.whileOpen = [&f] { f.sortByName(); };
            f.list->EndEdit(true);
            QCOMPARE(ok.texts, QStringList{QStringLiteral("Fail to Rename File!")});
            QStringList names = f.names();
            // Sorted here because the check is that no name was lost or doubled, whatever order
            // the rows ended in.
            names.sort();
            QCOMPARE(names, (QStringList{QStringLiteral("a.mp3"), QStringLiteral("c.mp3"),
                                         QStringLiteral("taken.mp3")}));
        }
        // Open on a missing file: the answer removes that file's row, not the one now in its place.
        Fixture f;
        f.add(QStringLiteral("c.mp3"));
        f.add(QStringLiteral("gone.mp3"), false);
        f.add(QStringLiteral("a.mp3"));
        // Selects gone.mp3 in row 1. The sort during the question gives a, c, gone, so row 1 is
        // then c.mp3 and removing by the remembered index would drop the wrong row.
        f.select({1});
        BoxAnswerer yes;
        yes.whileOpen = [&f] { f.sortByName(); };
        f.commands.open();
        QCOMPARE(yes.texts, QStringList{QStringLiteral("File NOT Found!  Remove It from the List?")});
        QCOMPARE(f.names(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("c.mp3")}));
    }

    void namesWithControlCharactersShowEscapedAndStillRename() {
        Fixture f;
        f.add(QStringLiteral("bad\n0099 OK.mp3"));
        // The line break is shown as a backslash, x and two hex digits. The digits that follow
        // belong to the name, so \x0a0099 reads as the break and then 0099.
        QCOMPARE(f.list->cellText(0, ColumnName), QStringLiteral("bad\\x0a0099 OK.mp3"));
        f.select({0});
        f.commands.renameFile();
        QCOMPARE(f.list->cellEditor()->text(), QStringLiteral("bad\\x0a0099 OK.mp3"));
        // Closing the editor unchanged renames nothing; a new name renames the file itself.
        f.list->EndEdit(true);
        // The editor holds the escaped text, which differs from the real name. Taking it as typed
        // would rename the file to one with a literal backslash.
        QVERIFY(QFile::exists(f.path(QStringLiteral("bad\n0099 OK.mp3"))));
        f.commands.renameFile();
        f.list->cellEditor()->setText(QStringLiteral("good.mp3"));
        BoxAnswerer ok;
        f.list->EndEdit(true);
        QVERIFY(ok.texts.isEmpty());
        QVERIFY(QFile::exists(f.path(QStringLiteral("good.mp3"))));
        QCOMPARE(f.names(), QStringList{QStringLiteral("good.mp3")});
    }

    void openMissingFileOffersToRemoveItAndOpenFallsBackToTheFolder() {
        Fixture f;
        f.add(QStringLiteral("song.xyz"));
        f.add(QStringLiteral("gone.mp3"), false);
        RecordingShell shell;
        shell.opens = [](const QUrl& url) { return !url.path().endsWith(QStringLiteral(".xyz")); };
        f.select({0});
        {
            BoxAnswerer ok;
            f.commands.open();
            QCOMPARE(ok.texts,
                     QStringList{QStringLiteral(
                         "There is no application associated with the given file name extension.")});
        }
        // The file is tried first and its folder second, so both requests are recorded in that
        // order.
        QCOMPARE(shell.opened, (QList<QUrl>{QUrl::fromLocalFile(f.path(QStringLiteral("song.xyz"))),
                                            QUrl::fromLocalFile(f.dir.path() + u'/')}));
        // Steps from row 0 to row 1, the missing file.
        f.commands.selectNext();
        BoxAnswerer yes;
        f.commands.open();
        QCOMPARE(yes.texts, QStringList{QStringLiteral("File NOT Found!  Remove It from the List?")});
        QCOMPARE(f.names(), QStringList{QStringLiteral("song.xyz")});
    }

    void commandsThatChangeRowsWaitWhileALoadRuns() {
        Fixture f;
        // None of these files exists, so Remove Dead would empty the list if it ran. With b
        // selected, Move Up would give bac and Remove Selected would give ac.
        for (QChar name : QStringLiteral("abc"))
            f.add(name, false);
        f.select({1});
        f.list->setState(FileListState::Loading);
        f.commands.moveUp();
        f.commands.removeSelected();
        f.commands.removeDead();
        {
            // Delete Files says why it does nothing, before asking or after.
            f.add(QStringLiteral("kept.mp3"));
            f.select({3});
            BoxAnswerer yes;
            f.commands.deleteFiles();
            QCOMPARE(yes.texts, QStringList{QStringLiteral("Please Wait Until the Files Are Loaded!")});
            // Clears the record so the second run is compared on its own.
            yes.texts.clear();
            f.list->setState(FileListState::Idle);
            // The list is idle when the command starts and loading by the time Yes is given. The
            // state therefore has to be checked again after the question, before anything is
            // deleted.
            yes.whileOpen = [&f] { f.list->setState(FileListState::Loading); };
            f.commands.deleteFiles();
            QCOMPARE(yes.texts, (QStringList{QStringLiteral("Permanently Delete the File(s), Are You Sure?"),
                                             QStringLiteral("Please Wait Until the Files Are Loaded!")}));
            QVERIFY(QFile::exists(f.path(QStringLiteral("kept.mp3"))));
        }
        // The list is still loading here, as the callback left it. Selecting changes no rows, so
        // this command is not refused, and all four rows end up selected.
        f.commands.selectAll();
        f.list->setState(FileListState::Idle);
        QCOMPARE(f.names().join(QString()), QStringLiteral("abckept.mp3"));
        QCOMPARE(f.selected(), (QList<int>{0, 1, 2, 3}));
    }

    void dragCarriesTheFilesAndTheMarker() {
        Fixture f;
        f.add(QStringLiteral("a.mp3"));
        f.add(QStringLiteral("b.mp3"));
        // The caller owns the returned data; here the pointer deletes it. The function is static
        // and needs no list.
        const std::unique_ptr<QMimeData> data(
            ListCommands::createDragData({QUrl::fromLocalFile(f.path(QStringLiteral("a.mp3"))),
                                          QUrl::fromLocalFile(f.path(QStringLiteral("b.mp3")))}));
        QCOMPARE(data->urls().size(), 2);
        QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
        // The marker's content is a single zero byte, built by count because an ordinary "\0"
        // literal would convert to an empty array.
        QCOMPARE(data->data(DragMarkerFormat), QByteArray(1, '\0'));

        // A target that moved a file: its row leaves the list.
        f.select({0, 1});
        // Plays the part of the drop target that moved b.mp3 away. Both rows are selected, but
        // a.mp3 is still on disk, so its row must stay.
        QVERIFY(QFile::remove(f.path(QStringLiteral("b.mp3"))));
        f.commands.removeRowsWhoseFilesAreGone();
        QCOMPARE(f.names(), QStringList{QStringLiteral("a.mp3")});
    }
};

// Builds the application object that widgets need and runs the slots. The .moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestListCommands)
#include "tst_list_commands.moc"
