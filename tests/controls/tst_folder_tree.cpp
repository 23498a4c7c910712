// The folder tree on real folders made at test time: what is shown and in which order, reading on
// expansion, folders that vanish, the history, finding a path, the folder commands, the Expand Folder
// walk, the tree's keys against the window's shortcuts, the properties fallback and the folder dialog.
#include "controls/folder_tree/file_tree_ctrl.h"
#include "controls/folder_tree/folder_dialog.h"
#include "controls/folder_tree/folder_tree_model.h"
#include "platform/shell/properties_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace {

// Handed to each fixture's tree through setAllowedOperations(), so the create, rename, delete and
// properties tests run with their commands switched on.
constexpr TreeOperations kAllOperations = TreeOperation::Open | TreeOperation::Properties |
                                          TreeOperation::Rename | TreeOperation::Delete |
                                          TreeOperation::CreateFolder;

// A home folder with Desktop and Documents inside, in a window that also holds a button to take the focus
// away from the tree.
struct TreeFixture {
    // Must stay the first member: home is built from its path, and since members are destroyed in
    // reverse order, the window and tree are gone before the folder is removed from disk.
    QTemporaryDir dir;
    // A subfolder of dir rather than dir itself, so tests can put things beside it, such as the
    // trash probe, without them turning up below the profile item.
    QString home;
    // Owns tree and elsewhere: adding them to its layout makes them its children, so the raw
    // pointers below need no delete.
    QWidget window;
    CFileTreeCtrl* tree = nullptr;
    QPushButton* elsewhere = nullptr;

    // Folders are given relative to home. They are made before the tree is constructed, because
    // the desktop's children are expected in the model without any expansion. mkpath() also
    // creates the levels between, so "keep/gone/inner" yields three nested folders.
    explicit TreeFixture(const QStringList& folders = {}) : home(dir.path() + QStringLiteral("/home")) {
        for (const QString& folder :
             QStringList{QStringLiteral("Desktop"), QStringLiteral("Documents")} + folders)
            QDir().mkpath(path(folder));
        // The order is desktop, profile, documents; tests that look up TIT_DESKTOP and TIT_PROFILE
        // rely on it.
        tree = new CFileTreeCtrl({path(QStringLiteral("Desktop")), home, path(QStringLiteral("Documents"))});
        tree->setAllowedOperations(kAllOperations);
        elsewhere = new QPushButton(QStringLiteral("Elsewhere"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tree);
        layout->addWidget(elsewhere);
        window.resize(400, 600);
    }

    // An empty argument gives home itself without a trailing slash, which matters because results
    // are compared as exact strings.
    QString path(const QString& relative) const {
        return relative.isEmpty() ? home : home + QLatin1Char('/') + relative;
    }
    // Gives a mutable model from a const fixture, which lets const helpers such as item() and
    // select() open folders and move the selection.
    FolderTreeModel& model() const { return *tree->treeModel(); }

    // The item of a folder below the profile item, opening the folders on the way.
    QModelIndex item(const QString& relative) const {
        // For "keep/gone" this expands the profile item, finds keep, expands keep and finds gone.
        // The last item is not expanded itself, so a test may still check how it looks unread. An
        // empty path returns the profile item with nothing opened.
        QModelIndex item = model().specialItem(TIT_PROFILE);
        for (const QString& name : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (!tree->expandItem(item))
                return {};
            // The parent has to be expanded first, since its rows are read only then. The match is
            // case-sensitive because some tests keep folders such as A and a side by side.
            item = model().findChild(item, name, Qt::CaseSensitive);
        }
        return item;
    }
    // Lists the rows the model holds right now and reads nothing from disk, so a folder that has
    // not been expanded gives an empty list.
    QStringList childTexts(const QModelIndex& parent) const {
        QStringList texts;
        for (int row = 0; row < model().rowCount(parent); ++row)
            texts << model().index(row, 0, parent).data().toString();
        return texts;
    }
    // True only if the folder was found and is still current afterwards. The isValid() check is
    // needed because setting an invalid index leaves no current item, and two invalid indexes
    // compare equal, so a missing folder would pass as selected.
    bool select(const QString& relative) const {
        const QModelIndex found = item(relative);
        tree->setCurrentIndex(found);
        return found.isValid() && tree->currentIndex() == found;
    }
    // Waits for activation, not just for the window to appear: keyboard focus, which the shortcut
    // and in-place editor tests depend on, needs an active window. Returns false if the wait times
    // out.
    bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // The in-place editor of the selected item's name, while it is open.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex())); }
    // Null when there is no box but also when there are several, so a test that expects a failure
    // message also fails if it is shown twice.
    QMessageBox* failureBox() const {
        const auto boxes = tree->findChildren<QMessageBox*>();
        return boxes.size() == 1 ? boxes.front() : nullptr;
    }
};

// Answers every modal message box that comes up while it lives, and counts them.
class BoxAnswerer : public QObject {
public:
    // One entry for each answered box, in the order they came up; its size is the number of
    // questions asked.
    QStringList texts;

    // The zero-interval timer fires whenever an event loop runs, including the nested loop of a
    // modal box. That is how a question gets its answer while the call that raised it is still
    // blocked. Create the object before making that call.
    explicit BoxAnswerer(QMessageBox::StandardButton answer) {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The text is taken before the click, which may end the box's loop and let its
                // owner destroy it.
                texts << box->text();
                // A box without the wanted button is closed instead, so the blocked call still
                // returns and the test can fail on its checks rather than hang.
                if (QAbstractButton* button = box->button(answer))
                    button->click();
                else
                    box->close();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Writes a single byte, enough for a marker or for making a folder non-empty. The parent folder
// must exist already, as opening a file does not create it; otherwise the result is false.
bool makeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Where the system's trash keeps what it is given, or empty when this system has no usable trash.
QString trashFilesFolder(const QString& scratch) {
    // The probe goes into the caller's scratch folder because the trash chosen can depend on the
    // file system an item lies on. Pass a folder next to the ones that will be deleted.
    const QString probe = scratch + QStringLiteral("/trash-probe");
    QString inTrash;
    // Really moves a folder to the trash and has Qt report where it ended up, rather than working
    // out the location from environment variables.
    if (!QDir().mkpath(probe) || !QFile::moveToTrash(probe, &inTrash))
        return {};
    QDir(inTrash).removeRecursively();
    // Only takes the path text apart, so it works although the probe has just been deleted:
    // ".../files/trash-probe" gives ".../files".
    return QFileInfo(inTrash).path();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase() first, and calls a
// slot once for each row of its _data companion. Tests build their own fixture, but the
// environment, the working folder and the trash belong to the whole process, so a test that
// changes them must put them back.
class TestFolderTree : public QObject {
    Q_OBJECT
private:
    // Stands in for the user's home during the run and holds the trash the tests fill. It is
    // deleted together with the test object.
    QTemporaryDir m_session;

private slots:
    void initTestCase() {
        // The trash is the user's: moving folders there must not fill it.
        QVERIFY(m_session.isValid());
        // The environment has to be changed here, before a test first moves something to the
        // trash, because the trash location is derived from it.
        qputenv("HOME", QFile::encodeName(m_session.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_session.path() + QStringLiteral("/data")));
        QVERIFY(QDir().mkpath(m_session.path() + QStringLiteral("/data")));
    }

    void hiddenFoldersAreLeftOut() {
        // Covers three cases: a hidden folder beside a visible one, a folder holding nothing but a
        // hidden one, and a hidden folder directly in home.
        TreeFixture fixture({QStringLiteral("music/Albums"), QStringLiteral("music/.cache"),
                             QStringLiteral("onlyHidden/.git"), QStringLiteral(".config")});
        const QModelIndex profile = fixture.item({});
        QVERIFY(fixture.tree->expandItem(profile));
        QCOMPARE(fixture.childTexts(profile),
                 (QStringList{QStringLiteral("Desktop"), QStringLiteral("Documents"), QStringLiteral("music"),
                              QStringLiteral("onlyHidden")}));
        // hasChildren() must agree with what an expansion would show. Counting .git here would
        // give the folder an expander that opens onto nothing.
        QVERIFY(!fixture.model().hasChildren(fixture.item(QStringLiteral("onlyHidden"))));
        const QModelIndex music = fixture.item(QStringLiteral("music"));
        QVERIFY(fixture.model().hasChildren(music));
        QVERIFY(fixture.tree->expandItem(music));
        QCOMPARE(fixture.childTexts(music), QStringList{QStringLiteral("Albums")});
    }

    void specialItemsComeBeforeTheDesktopsFolders() {
        // The real folder named Computer collides with the special item of that name on purpose;
        // both must be listed, and neither may hide the other.
        TreeFixture fixture({QStringLiteral("Desktop/zeta"), QStringLiteral("Desktop/Aardvark"),
                             QStringLiteral("Desktop/beta"), QStringLiteral("Desktop/Beta2"),
                             QStringLiteral("Desktop/Computer")});
        const QModelIndex desktop = fixture.model().specialItem(TIT_DESKTOP);
        QCOMPARE(fixture.model().type(desktop), TIT_DESKTOP);
        QCOMPARE(fixture.model().path(desktop), fixture.path(QStringLiteral("Desktop")));
        QCOMPARE(desktop.data().toString(), QStringLiteral("Desktop"));
        // The desktop is not expanded by the test, so its children must be there from
        // construction. Folders follow the special items in case-insensitive order: beta comes
        // before Beta2, whereas a case-sensitive sort would put Beta2 and Computer ahead of beta.
        QCOMPARE(fixture.childTexts(desktop),
                 (QStringList{QStringLiteral("home"), QStringLiteral("Documents"), QStringLiteral("Computer"),
                              QStringLiteral("Network"), QStringLiteral("Aardvark"), QStringLiteral("beta"),
                              QStringLiteral("Beta2"), QStringLiteral("Computer"), QStringLiteral("zeta")}));
        // The texts alone cannot tell the two Computer rows apart. By type, row 2 is the special
        // item and row 7 the ordinary folder.
        QList<TreeItemType> types;
        for (int row = 0; row < fixture.model().rowCount(desktop); ++row)
            types << fixture.model().type(fixture.model().index(row, 0, desktop));
        QCOMPARE(types, (QList<TreeItemType>{TIT_PROFILE, TIT_DOCUMENTS, TIT_COMPUTER, TIT_NETWORK,
                                             TIT_FOLDER, TIT_FOLDER, TIT_FOLDER, TIT_FOLDER, TIT_FOLDER}));
        // The computer holds the volumes, the root among them.
        const QModelIndex computer = fixture.model().specialItem(TIT_COMPUTER);
        QVERIFY(fixture.model().findChild(computer, QStringLiteral("/"), Qt::CaseSensitive).isValid());
    }

    void expandingReadsAndCollapsingDropsChildren() {
        TreeFixture fixture({QStringLiteral("a/b")});
        // Persistent, because the index is used across expansions and collapses that insert and
        // remove rows.
        const QPersistentModelIndex a = fixture.item(QStringLiteral("a"));
        // Before the first expansion the model reports that there are children while holding no
        // rows: the expander is shown, but the content has not been read.
        QVERIFY(fixture.model().hasChildren(a));
        QCOMPARE(fixture.model().rowCount(a), 0);

        fixture.tree->expand(a);
        QCOMPARE(fixture.childTexts(a), QStringList{QStringLiteral("b")});

        // Created while a is open, so the tree does not know c yet. Collapsing drops the row for
        // b, and expanding again reads the disk afresh, which gives b and c.
        QVERIFY(QDir().mkpath(fixture.path(QStringLiteral("a/c"))));
        fixture.tree->collapse(a);
        QCOMPARE(fixture.model().rowCount(a), 0);
        // Dropping the rows must not take the expander away, or the folder could not be opened a
        // second time.
        QVERIFY(fixture.model().hasChildren(a));
        fixture.tree->expand(a);
        QCOMPARE(fixture.childTexts(a), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    }

    void vanishedFolderIsRemoved_data() {
        // A vanished folder can be noticed in two ways, by selecting it or by expanding it; both
        // must remove its item.
        QTest::addColumn<bool>("bySelecting");
        QTest::newRow("selected") << true;
        QTest::newRow("expanded") << false;
    }
    void vanishedFolderIsRemoved() {
        QFETCH(bool, bySelecting);
        TreeFixture fixture({QStringLiteral("keep/gone/inner")});
        // Persistent, since a row below it is about to be removed and the index is still needed
        // for the checks. The plain index for gone is not used again after that.
        const QPersistentModelIndex keep = fixture.item(QStringLiteral("keep"));
        const QModelIndex gone = fixture.item(QStringLiteral("keep/gone"));
        QVERIFY(gone.isValid());
        // Deleted behind the tree's back after its item was loaded, so the model holds a row for a
        // folder that no longer exists.
        QVERIFY(QDir(fixture.path(QStringLiteral("keep/gone"))).removeRecursively());
        QSignalSpy selected(fixture.tree, &CFileTreeCtrl::folderSelected);

        if (bySelecting)
            fixture.tree->setCurrentIndex(gone);
        else
            fixture.tree->expand(gone);

        QCOMPARE(fixture.model().rowCount(keep), 0);
        // gone was the only child, so keep must lose its expander as well as the row.
        QVERIFY(!fixture.model().hasChildren(keep));
        if (bySelecting) {
            // The selection falls back to the parent and is announced once, with the parent's
            // path. The path of the vanished folder must not be signalled.
            QCOMPARE(fixture.tree->currentIndex(), QModelIndex(keep));
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.front().front().toString(), fixture.path(QStringLiteral("keep")));
        }
    }

    void historyGoesBackAndForwardByPath() {
        TreeFixture fixture(
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        QVERIFY(!fixture.tree->CanGoBack());
        // Selecting A, B and C leaves A and B to go back to, with C as the current folder.
        for (const QString& folder : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            QVERIFY(fixture.select(folder));
        // A rebuild drops every item; the history still finds its folders.
        fixture.tree->RefreshTree();
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("C")));
        // Created after the rebuild, so it counts only what the history commands signal.
        QSignalSpy selected(fixture.tree, &CFileTreeCtrl::folderSelected);

        QVERIFY(fixture.tree->GoBack());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("B")));
        QCOMPARE(selected.size(), 1);
        QVERIFY(fixture.tree->GoForward());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("C")));
        QVERIFY(!fixture.tree->CanGoForward());

        // Back at B with C ahead. Selecting D now adds B to the way back but does not clear the
        // way forward, so GoForward() still reaches C, and GoBack() from there returns to D.
        QVERIFY(fixture.tree->GoBack());
        QVERIFY(fixture.select(QStringLiteral("D")));
        QVERIFY(fixture.tree->CanGoForward());
        QVERIFY(fixture.tree->GoForward());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("C")));
        QVERIFY(fixture.tree->GoBack());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("D")));
    }

    void historyPassesOverFoldersThatAreGone() {
        TreeFixture fixture({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        for (const QString& folder : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            QVERIFY(fixture.select(folder));
        // Only the disk changes; the history still lists B. GoBack() from C has to pass over it
        // and land on A in a single step.
        QVERIFY(QDir(fixture.path(QStringLiteral("B"))).removeRecursively());

        QVERIFY(fixture.tree->GoBack());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("A")));
        // Nothing is left before A, so the call reports failure and must leave the selection
        // alone.
        QVERIFY(!fixture.tree->GoBack());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("A")));
    }

    void historyKeepsTwentyOneSteps() {
        QStringList folders;
        // Zero-padded to two digits, giving f00 to f24, so that the names sort in the order they
        // are selected.
        for (int i = 0; i < 25; ++i)
            folders << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        TreeFixture fixture(folders);
        for (const QString& folder : folders)
            QVERIFY(fixture.select(folder));
        // Selecting 25 folders leaves 24 earlier ones behind. Only the latest 21 are kept, so f00,
        // f01 and f02 have dropped out.
        QCOMPARE(fixture.tree->history().backEntries().size(), 21);

        // From f24 the first step back gives f23 and the twenty-first gives f03, the oldest entry
        // kept.
        for (int step = 0; step < 21; ++step)
            QVERIFY(fixture.tree->GoBack());
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("f03")));
        QVERIFY(!fixture.tree->GoBack());
    }

    void setSelectedPathMatchesWholeNames_data() {
        QTest::addColumn<QStringList>("folders");
        // Relative to home, like the selected column; the test puts the home path in front.
        QTest::addColumn<QString>("asked");
        // When true, the path is asked for under "/HOME" instead of "/home", so it does not match
        // the profile folder's own path.
        QTest::addColumn<bool>("homeInOtherCase");
        QTest::addColumn<QString>("selected");
        // Whether the full path is found. If not, the deepest folder that does exist is expected
        // to be selected.
        QTest::addColumn<bool>("whole");

        const QStringList similar{QStringLiteral("x/al"), QStringLiteral("x/alice")};
        const QStringList twoCases{QStringLiteral("x/Music"), QStringLiteral("x/music")};
        const QStringList lower{QStringLiteral("x/music")};
        QTest::newRow("the shorter of two similar names")
            << similar << QStringLiteral("x/al") << false << QStringLiteral("x/al") << true;
        QTest::newRow("the longer of two similar names")
            << similar << QStringLiteral("x/alice") << false << QStringLiteral("x/alice") << true;
        // "x/al" is a prefix of "x/alice" as text but is not a folder here, so the search stops at
        // x and reports failure.
        QTest::newRow("the start of a name is no match")
            << QStringList{QStringLiteral("x/alice")} << QStringLiteral("x/al") << false
            << QStringLiteral("x") << false;
        // The path begins with the text of the Desktop folder's path. Comparing without a
        // separator would send the search to the Desktop item, where it could not find "Old/x".
        QTest::newRow("a special folder's name starting another name")
            << QStringList{QStringLiteral("DesktopOld/x")} << QStringLiteral("DesktopOld/x") << false
            << QStringLiteral("DesktopOld/x") << true;
        QTest::newRow("trailing separator")
            << similar << QStringLiteral("x/al/") << false << QStringLiteral("x/al") << true;
        // With both Music and music present, the exact spelling must win in either direction,
        // whichever of the two the model lists first.
        QTest::newRow("exact case first, lower")
            << twoCases << QStringLiteral("x/music") << false << QStringLiteral("x/music") << true;
        QTest::newRow("exact case first, upper")
            << twoCases << QStringLiteral("x/Music") << false << QStringLiteral("x/Music") << true;
        // No folder is spelled this way, so the match may ignore case. The path reported
        // afterwards is the one on disk, not the one asked for.
        QTest::newRow("other case as a fallback")
            << lower << QStringLiteral("x/MUSIC") << false << QStringLiteral("x/music") << true;
        QTest::newRow("special folder in other case, through the volumes")
            << lower << QStringLiteral("x/music") << true << QStringLiteral("x/music") << true;
    }
    void setSelectedPathMatchesWholeNames() {
        QFETCH(QStringList, folders);
        QFETCH(QString, asked);
        QFETCH(bool, homeInOtherCase);
        QFETCH(QString, selected);
        QFETCH(bool, whole);
        TreeFixture fixture(folders);
        // In this case the search walks down from the root through each folder above the temporary
        // one, and a hidden folder on the way has no item to pass through.
        if (homeInOtherCase && fixture.dir.path().contains(QStringLiteral("/.")))
            QSKIP("The temporary folder lies below a hidden folder, which the tree does not show.");
        const QString home = homeInOtherCase ? fixture.dir.path() + QStringLiteral("/HOME") : fixture.home;
        QSignalSpy signalled(fixture.tree, &CFileTreeCtrl::folderSelected);

        QCOMPARE(fixture.tree->SetSelectedPath(home + QLatin1Char('/') + asked, false), whole);
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(selected));
        // Several folders may be opened on the way, yet only the final selection may be signalled.
        QCOMPARE(signalled.size(), 1);
        QCOMPARE(signalled.front().front().toString(), fixture.path(selected));
        // With false as the second argument the target must stay closed. A partial match is left
        // out, because its folder had to be opened to look for the next name.
        if (whole)
            QVERIFY(!fixture.tree->isExpanded(fixture.tree->currentIndex()));
        // Through the volumes, the folder is found below the computer item, not the profile item.
        const QModelIndex ancestor = homeInOtherCase ? fixture.model().specialItem(TIT_COMPUTER)
                                                     : fixture.model().specialItem(TIT_PROFILE);
        // Climbs from the selected item until it meets the expected ancestor. If that is not on
        // the way, the loop ends with an invalid index and the comparison fails.
        QModelIndex up = fixture.tree->currentIndex();
        while (up.isValid() && up != ancestor)
            up = up.parent();
        QCOMPARE(up, ancestor);
    }

    void setSelectedPathExpandsWhenAsked() {
        TreeFixture fixture({QStringLiteral("x/y/z")});
        // Counterpart of the previous test: with true, the target itself is opened and its
        // children are read.
        QVERIFY(fixture.tree->SetSelectedPath(fixture.path(QStringLiteral("x/y")), true));
        QVERIFY(fixture.tree->isExpanded(fixture.tree->currentIndex()));
        QCOMPARE(fixture.childTexts(fixture.tree->currentIndex()), QStringList{QStringLiteral("z")});
    }

    void createFolderPicksAFreeNameAndStartsRenaming() {
        TreeFixture fixture({QStringLiteral("work")});
        QVERIFY(fixture.show());
        // A file takes up the third name. The tree shows no files, so the name can only be found
        // taken by looking at the disk, not at the model's rows.
        QVERIFY(makeFile(fixture.path(QStringLiteral("work/New Folder (3)"))));
        const QPersistentModelIndex work = fixture.item(QStringLiteral("work"));
        // The file does not count as a child, so work starts without an expander and has to gain
        // one when the first folder is created.
        QVERIFY(!fixture.model().hasChildren(work));

        // The first name is free, the next call moves on to (2), and the third skips (3), held by
        // the file, and takes (4).
        for (const QString& expected : {QStringLiteral("New Folder"), QStringLiteral("New Folder (2)"),
                                        QStringLiteral("New Folder (4)")}) {
            const QModelIndex created = fixture.tree->CreateFolder(work);
            QVERIFY(created.isValid());
            QVERIFY(QFileInfo(fixture.path(QStringLiteral("work/") + expected)).isDir());
            QCOMPARE(fixture.model().name(created), expected);
            QCOMPARE(fixture.tree->currentIndex(), created);
            QVERIFY(fixture.tree->isExpanded(work));
            QVERIFY(fixture.editor());
            QLineEdit* editor = fixture.editor();
            QVERIFY(editor);
            QCOMPARE(editor->text(), expected);
            // Leaves the editor without changing the name, so the next round starts with no
            // renaming in progress.
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        QCOMPARE(fixture.childTexts(work),
                 (QStringList{QStringLiteral("New Folder"), QStringLiteral("New Folder (2)"),
                              QStringLiteral("New Folder (4)")}));
    }

    void renameRefusesBadNamesAndNeverReplaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("new name") << QStringLiteral("Renamed") << true;
        // A plain POSIX rename silently replaces an empty folder, so this row fails unless the
        // target is checked beforehand.
        QTest::newRow("name of an empty folder") << QStringLiteral("B") << false;
        QTest::newRow("name of a file") << QStringLiteral("file") << false;
        // The fixture has a folder named a, so without a check for separators this rename would
        // succeed and move A into it.
        QTest::newRow("separator") << QStringLiteral("a/b") << false;
        QTest::newRow("parent") << QStringLiteral("..") << false;
        QTest::newRow("itself") << QStringLiteral(".") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void renameRefusesBadNamesAndNeverReplaces() {
        QFETCH(QString, name);
        QFETCH(bool, renamed);
        TreeFixture fixture({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a")});
        // Shows where the content of A went: it has to be found under the kept name, and B and a
        // have to remain empty.
        QVERIFY(makeFile(fixture.path(QStringLiteral("A/marker"))));
        QVERIFY(makeFile(fixture.path(QStringLiteral("file"))));
        QVERIFY(fixture.show());
        // Persistent so that the same item can be checked after the rename, which must update it
        // in place: name, display text and path all have to agree.
        const QPersistentModelIndex item = fixture.item(QStringLiteral("A"));
        QVERIFY(fixture.select(QStringLiteral("A")));

        QVERIFY(fixture.tree->RenameItem(item));
        QLineEdit* editor = fixture.editor();
        QVERIFY(editor);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits the edit from the event loop.
        QCoreApplication::processEvents();

        const QString kept = renamed ? name : QStringLiteral("A");
        QCOMPARE(fixture.model().name(item), kept);
        QCOMPARE(item.data().toString(), kept);
        QCOMPARE(fixture.model().path(item), fixture.path(kept));
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(kept));
        QVERIFY(QFileInfo::exists(fixture.path(kept + QStringLiteral("/marker"))));
        QVERIFY(QDir(fixture.path(QStringLiteral("B"))).isEmpty());
        QVERIFY(QFileInfo(fixture.path(QStringLiteral("file"))).isFile());
        QVERIFY(QDir(fixture.path(QStringLiteral("a"))).isEmpty());
        QMessageBox* box = fixture.failureBox();
        // A message box is expected exactly when the rename is refused.
        QCOMPARE(box != nullptr, !renamed);
        if (box) {
            QVERIFY(box->text().startsWith(QStringLiteral("Cannot rename \"A\" to \"%1\": ").arg(name)));
            // Folder names can contain markup, which a box left to detect the format itself could
            // render instead of showing.
            QCOMPARE(box->textFormat(), Qt::PlainText);
            delete box;
        }
    }

    void deleteSelectsANeighbour_data() {
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("selected");
        // The previous sibling is preferred: deleting b out of a, b and c selects a, not c.
        QTest::newRow("previous sibling")
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
            << QStringLiteral("b") << true << QStringLiteral("p/a");
        // The first child has no previous sibling, so the next one is taken; when there is none
        // either, as in the following row, the parent is selected.
        QTest::newRow("next sibling") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                      << QStringLiteral("a") << true << QStringLiteral("p/b");
        QTest::newRow("parent") << QStringList{QStringLiteral("a")} << QStringLiteral("a") << true
                                << QStringLiteral("p");
        QTest::newRow("not confirmed") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                       << QStringLiteral("a") << false << QStringLiteral("p/a");
    }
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
        // Makes the folder non-empty, so deleting it has to remove its content too.
        QVERIFY(makeFile(fixture.path(doomed + QStringLiteral("/song.mp3"))));
        // Located before the deletion, because finding it sends a probe through the trash.
        const QString trash = trashFilesFolder(fixture.dir.path());
        const QPersistentModelIndex parent = fixture.item(QStringLiteral("p"));
        QVERIFY(fixture.select(doomed));

        // Has to exist before DeleteTreeItem(), which does not return until its question has been
        // answered.
        BoxAnswerer answerer(confirmed ? QMessageBox::Yes : QMessageBox::No);
        // The second argument asks for permanent deletion. The result says whether the folder was
        // deleted, so it is false when the question is answered with No.
        QCOMPARE(fixture.tree->DeleteTreeItem(fixture.tree->currentIndex(), true), confirmed);
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(answerer.texts.front().contains(QStringLiteral("\"%1\"").arg(deleted)));

        QCOMPARE(QFileInfo::exists(fixture.path(doomed)), !confirmed);
        QCOMPARE(fixture.model().findChild(parent, deleted, Qt::CaseSensitive).isValid(), !confirmed);
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(selected));
        // The parent keeps its expander while a child remains. Only the row with the single child,
        // deleted after a Yes, expects it to disappear.
        QCOMPARE(fixture.model().hasChildren(parent), children.size() > 1 || !confirmed);
        // Deleted for good: nothing of it went to the trash.
        if (!trash.isEmpty())
            QVERIFY(!QFileInfo::exists(trash + QLatin1Char('/') + deleted));
    }

    void deleteMovesToTheTrash() {
        TreeFixture fixture({QStringLiteral("p/old"), QStringLiteral("p/other")});
        const QString trash = trashFilesFolder(fixture.dir.path());
        if (trash.isEmpty())
            QSKIP("This system has no trash to move folders to.");
        QVERIFY(makeFile(fixture.path(QStringLiteral("p/old/song.mp3"))));
        QVERIFY(fixture.select(QStringLiteral("p/old")));

        // No question is expected on the way to the trash, so no BoxAnswerer is set up here.
        QVERIFY(fixture.tree->DeleteTreeItem(fixture.tree->currentIndex(), false));
        QVERIFY(!QFileInfo::exists(fixture.path(QStringLiteral("p/old"))));
        // The folder arrives whole and under its own name. That requires the name old to be free
        // in the trash, which is why the test removes it again at the end.
        QVERIFY(QFileInfo::exists(trash + QStringLiteral("/old/song.mp3")));
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("p/other")));
        QCOMPARE(fixture.childTexts(fixture.item(QStringLiteral("p"))), QStringList{QStringLiteral("other")});
        QDir(trash + QStringLiteral("/old")).removeRecursively();
    }

    void deleteWithoutATrashKeepsTheFolder() {
        TreeFixture fixture({QStringLiteral("p/k")});
        // A plain file used as if it were a folder: no data folder can be created below it, so the
        // trash cannot be set up there.
        const QString blocker = fixture.dir.path() + QStringLiteral("/not-a-folder");
        QVERIFY(makeFile(blocker));
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const QString workingFolder = QDir::currentPath();
        // Both settings are process-wide and later tests need them. The guard also runs when a
        // QVERIFY returns early, and, being declared after the fixture, it leaves the temporary
        // folder before that is removed.
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", dataHome);
            QDir::setCurrent(workingFolder);
        });
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/data")));
        // Should the deletion fall back to a relative path, the folder would land below the
        // working folder. Pointing that at the fixture's folder lets the check for "files" below
        // notice it.
        QVERIFY(QDir::setCurrent(fixture.dir.path()));
        QVERIFY(fixture.select(QStringLiteral("p/k")));

        // With no trash to use, the command must fail, keep the folder and its selection, and say
        // so, rather than delete for good.
        QVERIFY(!fixture.tree->DeleteTreeItem(fixture.tree->currentIndex(), false));
        QVERIFY(QFileInfo(fixture.path(QStringLiteral("p/k"))).isDir());
        QVERIFY(!QFileInfo::exists(fixture.dir.path() + QStringLiteral("/files")));
        QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("p/k")));
        QMessageBox* box = fixture.failureBox();
        QVERIFY(box);
        QVERIFY(box->text().startsWith(QStringLiteral("Cannot delete \"k\": ")));
    }

    void expandAllDoesNotFollowLinks() {
        TreeFixture fixture({QStringLiteral("deep/a/b/c")});
        // The link sits inside the tree it points to, so following it would lead through
        // deep/a/loop/a/loop and so on without end.
        QVERIFY(
            QFile::link(fixture.path(QStringLiteral("deep")), fixture.path(QStringLiteral("deep/a/loop"))));
        const QPersistentModelIndex deep = fixture.item(QStringLiteral("deep"));

        // Only starts the walk; the work is done from the event loop, which the loop below keeps
        // turning. The limit of 1000 turns makes an endless walk fail instead of hang.
        QVERIFY(fixture.tree->ExpandAll(deep));
        for (int turns = 0; fixture.tree->isExpandingAll(); ++turns) {
            QVERIFY2(turns < 1000, "the walk does not end");
            QCoreApplication::processEvents();
        }

        // Ordered from the outside in, because item() opens the folders above the one it returns.
        // Each folder is checked before a deeper lookup could open it.
        for (const QString& open :
             {QStringLiteral("deep"), QStringLiteral("deep/a"), QStringLiteral("deep/a/b")})
            QVERIFY2(fixture.tree->isExpanded(fixture.item(open)), qPrintable(open));
        const QModelIndex loop = fixture.item(QStringLiteral("deep/a/loop"));
        QVERIFY(loop.isValid());
        // The link still has its expander, but the walk must neither open it nor read what is
        // behind it.
        QVERIFY(fixture.model().hasChildren(loop));
        QVERIFY(!fixture.tree->isExpanded(loop));
        QVERIFY(!fixture.model().isPopulated(loop));
    }

    void expandAllRunsInSlicesAndCanBeStopped() {
        QStringList folders;
        // A subfolder in each of the hundred gives the walk something to open everywhere, enough
        // work for more than one slice.
        for (int i = 0; i < 100; ++i)
            folders << QStringLiteral("wide/w%1/inner").arg(i, 2, 10, QLatin1Char('0'));
        TreeFixture fixture(folders);
        const QPersistentModelIndex wide = fixture.item(QStringLiteral("wide"));

        QVERIFY(fixture.tree->ExpandAll(wide));
        QVERIFY(fixture.tree->isExpandingAll());
        // Nothing may be opened before control returns to the event loop.
        QVERIFY(!fixture.tree->isExpanded(wide));
        // A second walk is refused while one is in progress, even for another folder.
        QVERIFY(!fixture.tree->ExpandAll(fixture.model().specialItem(TIT_PROFILE)));
        fixture.tree->stopExpandAll();
        QVERIFY(!fixture.tree->isExpandingAll());
        // Gives a slice that was already scheduled the chance to run; after the stop it must not
        // open anything.
        QCoreApplication::processEvents();
        QVERIFY(!fixture.tree->isExpanded(wide));

        // A stopped walk must not block a new one for the same folder.
        QVERIFY(fixture.tree->ExpandAll(wide));
        int turns = 0;
        for (; fixture.tree->isExpandingAll(); ++turns) {
            QVERIFY2(turns < 1000, "the walk does not end");
            QCoreApplication::processEvents();
        }
        // Needing more than one turn shows that the walk hands control back in between, which
        // keeps the window responsive.
        QVERIFY(turns > 1);
        QCOMPARE(fixture.model().rowCount(wide), 100);
        for (int row = 0; row < 100; ++row)
            QVERIFY(fixture.tree->isExpanded(fixture.model().index(row, 0, wide)));
    }

    void treeKeysWinOverWindowShortcuts_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F5 refreshes") << int(Qt::Key_F5) << int(Qt::NoModifier);
        QTest::newRow("Shift+Delete asks") << int(Qt::Key_Delete) << int(Qt::ShiftModifier);
        QTest::newRow("Delete trashes") << int(Qt::Key_Delete) << int(Qt::NoModifier);
        QTest::newRow("F2 renames") << int(Qt::Key_F2) << int(Qt::NoModifier);
        QTest::newRow("Backspace goes up") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
    }
    void treeKeysWinOverWindowShortcuts() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TreeFixture fixture({QStringLiteral("p/k")});
        // Only a plain Delete uses the trash; Shift+Delete asks first and is answered with No
        // below.
        const bool trashes = key == Qt::Key_Delete && modifiers == Qt::NoModifier;
        if (trashes && trashFilesFolder(fixture.dir.path()).isEmpty())
            QSKIP("This system has no trash to move folders to.");
        const QKeySequence shortcut{QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))};
        QAction action(QStringLiteral("Window command"));
        action.setShortcut(shortcut);
        // Registers the shortcut with the window, so the same key has two possible receivers: this
        // action and the tree.
        fixture.window.addAction(&action);
        QSignalSpy triggered(&action, &QAction::triggered);
        // A refresh rebuilds the model, so it can be seen as a reset.
        QSignalSpy reset(&fixture.model(), &QAbstractItemModel::modelReset);
        QVERIFY(fixture.show());
        QVERIFY(fixture.select(QStringLiteral("p/k")));

        // Elsewhere in the window the key is the window's.
        fixture.elsewhere->setFocus();
        // Proves that the shortcut works at all. Without this, the unchanged count after the key
        // press in the tree would mean nothing.
        QTest::keyClick(fixture.elsewhere, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(triggered.size(), 1);

        fixture.tree->setFocus();
        QCOMPARE(QApplication::focusWidget(), fixture.tree);
        BoxAnswerer answerer(QMessageBox::No);
        QTest::keyClick(fixture.tree, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Still one: the tree took the key and the window's action did not fire a second time.
        QCOMPARE(triggered.size(), 1);

        switch (key) {
        case Qt::Key_F5:
            QCOMPARE(reset.size(), 1);
            QCOMPARE(fixture.tree->GetSelectedPath(), fixture.path(QStringLiteral("p/k")));
            break;
        case Qt::Key_Delete:
            // Delete asks nothing and the folder is gone; Shift+Delete asks once and, after the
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

    void keysWhileRenamingStayInTheEditor() {
        TreeFixture fixture({QStringLiteral("p/k")});
        QAction refresh(QStringLiteral("Refresh"));
        refresh.setShortcut(QKeySequence(Qt::Key_F5));
        QAction remove(QStringLiteral("Delete"));
        remove.setShortcut(QKeySequence(Qt::Key_Delete));
        // Both keys have a window command and, outside the editor, a meaning in the tree as well,
        // so they could be taken from the editor by either.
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

        // The name is "k": End and Backspace empty it, then Home and Delete act on empty text. In
        // the tree, Backspace would go up and Delete would trash the folder.
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_F5);
        QCOMPARE(refreshed.size(), 0);
        QCOMPARE(removed.size(), 0);
        // The editor is looked up through the current item, so this also shows that Backspace did
        // not move the selection to p.
        QVERIFY(fixture.editor());
        QCOMPARE(editor->text(), QString());
        QVERIFY(QFileInfo::exists(fixture.path(QStringLiteral("p/k"))));
    }

    void rightClickSelectsThenAsksForTheMenu() {
        TreeFixture fixture({QStringLiteral("p/k")});
        QVERIFY(fixture.show());
        // Looked up first because item() opens p, which makes the row of k visible and gives it a
        // rectangle to click on.
        const QModelIndex k = fixture.item(QStringLiteral("p/k"));
        QVERIFY(fixture.select(QStringLiteral("p")));
        // Both spies start after p has been selected, so they record only what the click causes.
        QSignalSpy menu(fixture.tree, &CFileTreeCtrl::contextMenuRequested);
        QSignalSpy selected(fixture.tree, &CFileTreeCtrl::folderSelected);

        // Through the window, as the system delivers it, so that the press also brings the context menu
        // event.
        const QPoint at = fixture.tree->visualRect(k).center();
        QTest::mouseClick(fixture.window.windowHandle(), Qt::RightButton, {},
                          fixture.tree->viewport()->mapTo(&fixture.window, at));
        QCOMPARE(fixture.tree->currentIndex(), k);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(menu.size(), 1);
        // The signal carries a global position, while the click point is in viewport coordinates,
        // hence the mapping.
        QCOMPARE(menu.front().front().toPoint(), fixture.tree->viewport()->mapToGlobal(at));
    }

    void propertiesWithoutAFileManagerShowOurOwnWindow() {
        // Holds both a tag and an ampersand, characters that a label could interpret instead of
        // display.
        const QString name = QStringLiteral("<b>Live & more");
        TreeFixture fixture({name});
        QVERIFY(fixture.tree->ShowItemProperties(fixture.item(name)));
        // The window is expected as a child of the tree and does not block the command, so it can
        // be inspected once the call has returned.
        auto* dialog = fixture.tree->findChild<FolderPropertiesDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        const QStringList values = dialog->values();
        // The first three values are the folder's name, the folder it lies in and its kind; of the
        // other two only the presence is checked.
        QCOMPARE(values.size(), 5);
        QCOMPARE(values[0], name);
        QCOMPARE(values[1], fixture.home);
        QCOMPARE(values[2], QStringLiteral("Folder"));
        // Automatic format detection would take the name for rich text and swallow the tag, so a
        // label showing it must be set to plain text.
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
    void folderDialogReturnsTheChosenFolder() {
        QFETCH(bool, accept);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString chosen = dir.path() + QStringLiteral("/Output");
        QVERIFY(QDir().mkpath(chosen));
        const QString title = QStringLiteral("Specify the Output Folder");
        CFolderDialog dialog(title, chosen);
        QString shownTitle;
        // Runs from the event loop that DoModal() starts, when the dialog is already up. Capturing
        // by reference works because DoModal() returns before these locals go out of scope.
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
        // Accepting without touching anything returns the folder the dialog was opened with.
        // Cancelling must give an empty path, not that starting folder.
        QCOMPARE(dialog.path(), accept ? chosen : QString());
    }
};

int main(int argc, char** argv) {
    // No session bus, even on a desktop: the properties command must fall back to its own window. Set
    // before the application starts, which may already connect to the bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sonavert-test-bus");
    // Has to exist before a fixture creates widgets, and is declared before the test object so
    // that it outlives it.
    QApplication app(argc, argv);
    TestFolderTree test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_folder_tree.moc"
