// The folder tree reading folders on demand: hidden folders left out, the special items first,
// expanding and collapsing, vanished folders, and Expand All.
#include "tests/controls/folder_tree_fixture.h"

#include <QTest>

using namespace foldertreetest;

// Checks that the tree reads folders only when needed, drops what it read on collapse and notices
// folders that vanish. The tests lean on one distinction: hasChildren can be true while rowCount
// is still zero, because a folder can show its expander before its children are read. Expanding
// fills the rows within the call, whereas ExpandAll only starts a walk that the event loop carries
// on, so its tests pump events until isExpandingAll turns false.
class TestFolderTreeReading : public FolderTreeFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // A leading dot marks a folder as hidden here. Such folders must be missing from the rows and
    // must not earn their parent an expander either.
    void hiddenFoldersAreLeftOut() {
        TreeFixture fixture({QStringLiteral("music/Albums"), QStringLiteral("music/.cache"),
                             QStringLiteral("onlyHidden/.git"), QStringLiteral(".config")});
        const QModelIndex profile = fixture.item({});
        QVERIFY(fixture.tree->expandItem(profile));
        // "Desktop" and "Documents" come from the fixture, not from the list above.
        QCOMPARE(fixture.childTexts(profile),
                 (QStringList{QStringLiteral("Desktop"), QStringLiteral("Documents"), QStringLiteral("music"),
                              QStringLiteral("onlyHidden")}));
        // The folder itself is shown, but its only child is hidden, so there is nothing to expand.
        QVERIFY(!fixture.model().hasChildren(fixture.item(QStringLiteral("onlyHidden"))));
        const QModelIndex music = fixture.item(QStringLiteral("music"));
        QVERIFY(fixture.model().hasChildren(music));
        QVERIFY(fixture.tree->expandItem(music));
        QCOMPARE(fixture.childTexts(music), QStringList{QStringLiteral("Albums")});
    }

    // Special items keep a fixed order at the top, and ordinary folders follow sorted without
    // regard to case: "beta" comes before "Beta2" and both after "Aardvark".
    void specialItemsComeBeforeTheDesktopsFolders() {
        TreeFixture fixture({QStringLiteral("Desktop/zeta"), QStringLiteral("Desktop/Aardvark"),
                             QStringLiteral("Desktop/beta"), QStringLiteral("Desktop/Beta2"),
                             QStringLiteral("Desktop/Computer")});
        const QModelIndex desktop = fixture.model().specialItem(TIT_DESKTOP);
        QCOMPARE(fixture.model().type(desktop), TIT_DESKTOP);
        QCOMPARE(fixture.model().path(desktop), fixture.path(QStringLiteral("Desktop")));
        QCOMPARE(desktop.data().toString(), QStringLiteral("Desktop"));
        QCOMPARE(fixture.childTexts(desktop),
                 (QStringList{QStringLiteral("home"), QStringLiteral("Documents"), QStringLiteral("Computer"),
                              QStringLiteral("Network"), QStringLiteral("Aardvark"), QStringLiteral("beta"),
                              QStringLiteral("Beta2"), QStringLiteral("Computer"), QStringLiteral("zeta")}));
        // Two rows read "Computer", so the texts alone cannot tell them apart. The types can: the
        // third row is the special item and the eighth is the folder of that name.
        QList<TreeItemType> types;
        for (int row = 0; row < fixture.model().rowCount(desktop); ++row)
            types << fixture.model().type(fixture.model().index(row, 0, desktop));
        QCOMPARE(types, (QList<TreeItemType>{TIT_PROFILE, TIT_DOCUMENTS, TIT_COMPUTER, TIT_NETWORK,
                                             TIT_FOLDER, TIT_FOLDER, TIT_FOLDER, TIT_FOLDER, TIT_FOLDER}));
        // The computer holds the volumes, the root among them.
        const QModelIndex computer = fixture.model().specialItem(TIT_COMPUTER);
        QVERIFY(fixture.model().findChild(computer, QStringLiteral("/"), Qt::CaseSensitive).isValid());
    }

    // Follows one folder through unread, read, dropped and read again.
    void expandingReadsAndCollapsingDropsChildren() {
        TreeFixture fixture({QStringLiteral("a/b")});
        const QPersistentModelIndex a = fixture.item(QStringLiteral("a"));
        QVERIFY(fixture.model().hasChildren(a));
        QCOMPARE(fixture.model().rowCount(a), 0);

        fixture.tree->expand(a);
        QCOMPARE(fixture.childTexts(a), QStringList{QStringLiteral("b")});

        // Created while "a" is open, so it appears only if collapsing drops the rows and the next
        // expand goes back to the disk.
        QVERIFY(QDir().mkpath(fixture.path(QStringLiteral("a/c"))));
        fixture.tree->collapse(a);
        QCOMPARE(fixture.model().rowCount(a), 0);
        // Dropping the rows must not cost the folder its expander, or the user could not open it
        // again.
        QVERIFY(fixture.model().hasChildren(a));
        fixture.tree->expand(a);
        QCOMPARE(fixture.childTexts(a), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    }

    void vanishedFolderIsRemoved_data() {
        QTest::addColumn<bool>("bySelecting");
        QTest::newRow("selected") << true;
        QTest::newRow("expanded") << false;
    }

    // A folder deleted outside the tree has to disappear when it is touched, whether by selecting
    // or by expanding it.
    void vanishedFolderIsRemoved() {
        QFETCH(bool, bySelecting);
        TreeFixture fixture({QStringLiteral("keep/gone/inner")});
        const QPersistentModelIndex keep = fixture.item(QStringLiteral("keep"));
        // The item has to be looked up before the folder is removed, so that the model still holds
        // a row for something no longer on disk.
        const QModelIndex gone = fixture.item(QStringLiteral("keep/gone"));
        QVERIFY(gone.isValid());
        QVERIFY(QDir(fixture.path(QStringLiteral("keep/gone"))).removeRecursively());
        QSignalSpy selected(fixture.tree, &CFileTreeCtrl::folderSelected);

        if (bySelecting)
            fixture.tree->setCurrentIndex(gone);
        else
            fixture.tree->expand(gone);

        QCOMPARE(fixture.model().rowCount(keep), 0);
        QVERIFY(!fixture.model().hasChildren(keep));
        // The selection passes to the parent, and the only announcement is the parent's path; the
        // vanished folder is never reported as selected.
        if (bySelecting) {
            QCOMPARE(fixture.tree->currentIndex(), QModelIndex(keep));
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.front().front().toString(), fixture.path(QStringLiteral("keep")));
        }
    }

    // The link inside "deep/a" points back to "deep", so following it would descend through
    // a/loop/a/loop without end.
    void expandAllDoesNotFollowLinks() {
        TreeFixture fixture({QStringLiteral("deep/a/b/c")});
        QVERIFY(
            QFile::link(fixture.path(QStringLiteral("deep")), fixture.path(QStringLiteral("deep/a/loop"))));
        const QPersistentModelIndex deep = fixture.item(QStringLiteral("deep"));

        QVERIFY(fixture.tree->ExpandAll(deep));
        // Each processEvents call lets the walk go on. The cap of 1000 turns makes an endless walk
        // a failure instead of a hang.
        for (int turns = 0; fixture.tree->isExpandingAll(); ++turns) {
            QVERIFY2(turns < 1000, "the walk does not end");
            QCoreApplication::processEvents();
        }

        for (const QString& open :
             {QStringLiteral("deep"), QStringLiteral("deep/a"), QStringLiteral("deep/a/b")})
            QVERIFY2(fixture.tree->isExpanded(fixture.item(open)), qPrintable(open));
        // The link is listed and can be opened by hand, but Expand All must neither open it nor
        // read what lies below it.
        const QModelIndex loop = fixture.item(QStringLiteral("deep/a/loop"));
        QVERIFY(loop.isValid());
        QVERIFY(fixture.model().hasChildren(loop));
        QVERIFY(!fixture.tree->isExpanded(loop));
        QVERIFY(!fixture.model().isPopulated(loop));
    }

    // A hundred folders, each with a child, are enough work that the walk should not finish in one
    // turn of the event loop.
    void expandAllRunsInSlicesAndCanBeStopped() {
        QStringList folders;
        for (int i = 0; i < 100; ++i)
            folders << QStringLiteral("wide/w%1/inner").arg(i, 2, 10, QLatin1Char('0'));
        TreeFixture fixture(folders);
        const QPersistentModelIndex wide = fixture.item(QStringLiteral("wide"));

        QVERIFY(fixture.tree->ExpandAll(wide));
        QVERIFY(fixture.tree->isExpandingAll());
        // ExpandAll only starts the walk; nothing is open until events are processed.
        QVERIFY(!fixture.tree->isExpanded(wide));
        // A second walk is refused while one is running.
        QVERIFY(!fixture.tree->ExpandAll(fixture.model().specialItem(TIT_PROFILE)));
        fixture.tree->stopExpandAll();
        QVERIFY(!fixture.tree->isExpandingAll());
        // Lets any slice still queued run, to show that it no longer expands anything after the
        // stop.
        QCoreApplication::processEvents();
        QVERIFY(!fixture.tree->isExpanded(wide));

        QVERIFY(fixture.tree->ExpandAll(wide));
        int turns = 0;
        for (; fixture.tree->isExpandingAll(); ++turns) {
            QVERIFY2(turns < 1000, "the walk does not end");
            QCoreApplication::processEvents();
        }
        // More than one turn means that control went back to the event loop in between, which is
        // what keeps the window responsive.
        QVERIFY(turns > 1);
        QCOMPARE(fixture.model().rowCount(wide), 100);
        for (int row = 0; row < 100; ++row)
            QVERIFY(fixture.tree->isExpanded(fixture.model().index(row, 0, wide)));
    }
};

FOLDER_TREE_TEST_MAIN(TestFolderTreeReading)
#include "tst_folder_tree_reading.moc"
