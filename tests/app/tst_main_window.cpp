// The main window as a frame: caption, menus, toolbar and status panes, keys that must not close it,
// the folder-tree toggle, the window state that survives a restart, closing and a second start.
#include "tests/app/main_window_fixture.h"

#include <QTest>

using namespace mainwindowtest;

// Checks the main window through its accessors: command actions, menus, toolbar, status panes,
// file list, folder tree and splitter. Each window test makes its own ConverterSettings from the
// defaults and builds a CKESTODlg on it and on the fixture's engine, so the settings must outlive
// the window. Tests of geometry, focus or closing show the window first, the others read it
// unshown. What outlasts a window is checked by a second window on the same settings, or by
// reading the stored settings back. The single-instance test instead runs the built program in two
// processes.
class TestMainWindow : public MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    // Qt Test calls this after each test function, also after one that failed, so the next test
    // doesn't start on what the last one left.
    void cleanup() { tearDown(); }

    // The window is never shown here, so everything checked up to the format change must be in
    // place once the constructor returns.
    void frameShowsCaptionMenusToolbarAndPanes() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QCOMPARE(window.windowTitle(), QStringLiteral("Sonavert 7.2.8"));

        QStringList menus;
        for (QAction* menu : window.menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus, (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                                     QStringLiteral("Operation"), QStringLiteral("Help")}));
        // A "-" stands for a separator, which is an action of its own and takes an index: in the
        // Help menu below, Support is at 3, after Help Content, a separator and Download.
        QCOMPARE(
            texts(window.menuBar()->actions()[0]->menu()->actions()),
            (QStringList{QStringLiteral("Add File(s)"), QStringLiteral("Add Folder excluding Subfolders"),
                         QStringLiteral("Add Folder including Subfolders"), QStringLiteral("-"),
                         QStringLiteral("Exit")}));
        QCOMPARE(texts(window.menuBar()->actions()[4]->menu()->actions()),
                 (QStringList{QStringLiteral("Help Content"), QStringLiteral("-"), QStringLiteral("Download"),
                              QStringLiteral("Support"), QStringLiteral("-"), QStringLiteral("About")}));
        QCOMPARE(window.commands().action(ID_MOVE_TOP)->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+Shift+Up")));

        // Toolbar actions are counted with any separators among them. Nine actions that all have
        // an icon, as the loop checks, leave no room for one, so index 4 is the fifth button,
        // Convert.
        const QList<QAction*> buttons = window.toolBar().actions();
        QCOMPARE(buttons.size(), 9);
        QCOMPARE(window.toolBar().iconSize(), QSize(48, 48));
        QCOMPARE(buttons[0]->toolTip(), QStringLiteral("Add audio files to the current file list"));
        QCOMPARE(buttons[4]->toolTip(), QStringLiteral("Convert the files in the list"));
        for (QAction* button : buttons) {
            QVERIFY(!button->icon().isNull());
            // Qt sends the status tip of a hovered action as an event that a QMainWindow shows in
            // its status bar. The prompt therefore has to be in the tooltip alone.
            QVERIFY(button->statusTip().isEmpty());
        }

        QCOMPARE(window.statusPanes().paneText(0), QStringLiteral("No file"));
        QCOMPARE(window.statusPanes().paneTooltip(0), QStringLiteral("No file"));
        QCOMPARE(window.statusPanes().paneText(1), QStringLiteral("No file selected"));
        // The two leading spaces belong to the pane's text, and the tooltip repeats the text with
        // them.
        QCOMPARE(window.statusPanes().paneText(2),
                 QStringLiteral("  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;"));
        QCOMPARE(window.statusPanes().paneTooltip(2), window.statusPanes().paneText(2));
        QCOMPARE(window.toolBar().formatImageName(), QStringLiteral("format-mp3"));

        // The test writes to its own settings object, and the window shows the new format after
        // UpdateFormatSummary. A change made from outside needs that call to bring the pane and
        // the toolbar's format image up to date.
        settings.output.outputFormat = 1;
        window.UpdateFormatSummary();
        QVERIFY(window.statusPanes().paneText(2).startsWith(QStringLiteral("  WAV:  Signed 16 bit PCM")));
        QCOMPARE(window.toolBar().formatImageName(), QStringLiteral("format-wav"));
    }

    void menusAndAcceleratorsMatchTheCommandTable() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        const QStringList edit{QStringLiteral("Open"),
                               QStringLiteral("Open Containing Folder"),
                               QStringLiteral("Rename File"),
                               QStringLiteral("-"),
                               QStringLiteral("Select All"),
                               QStringLiteral("Select None"),
                               QStringLiteral("Reverse Select"),
                               QStringLiteral("Select Next"),
                               QStringLiteral("-"),
                               QStringLiteral("Move Up"),
                               QStringLiteral("Move Down"),
                               QStringLiteral("Move to Top"),
                               QStringLiteral("Move to Bottom"),
                               QStringLiteral("-"),
                               QStringLiteral("Remove Selected"),
                               QStringLiteral("Remove Dead"),
                               QStringLiteral("Remove Duplicates"),
                               QStringLiteral("Remove All"),
                               QStringLiteral("Delete Files"),
                               QStringLiteral("-"),
                               QStringLiteral("Properties")};
        QCOMPARE(texts(window.menuBar()->actions()[1]->menu()->actions()), edit);

        // The unique_ptr deletes the menu. Declared after the window, it goes before the window
        // and the commands whose actions it shows.
        const std::unique_ptr<QMenu> list(CreateListContextMenu(window.commands(), &window));
        // The list's context menu is the Edit menu with two entries in front, so a command added
        // to Edit is expected in both.
        QCOMPARE(texts(list->actions()),
                 (QStringList{QStringLiteral("Convert Selected"), QStringLiteral("-")} + edit));
        QCOMPARE(list->defaultAction(), window.commands().action(ID_CONVERT_SELECTED));
        const std::unique_ptr<QMenu> tree(CreateTreeContextMenu(window.commands(), &window));
        QCOMPARE(
            texts(tree->actions()),
            (QStringList{QStringLiteral("Show/Hide Folder Tree"), QStringLiteral("-"),
                         QStringLiteral("Refresh"), QStringLiteral("Go Up"), QStringLiteral("Go Back"),
                         QStringLiteral("Go Forward"), QStringLiteral("Expand Folder"), QStringLiteral("-"),
                         QStringLiteral("Open"), QStringLiteral("Create Folder"), QStringLiteral("Rename"),
                         QStringLiteral("Delete"), QStringLiteral("Properties")}));

        // The number passed is the output format, not a place in the menu. Format 1 is WAV, which
        // stands third, so the check mark is expected at index 2 and not at index 1, OGG.
        const std::unique_ptr<QMenu> formats(CreateFormatMenu(window.commands(), 1, &window));
        QCOMPARE(texts(formats->actions()),
                 (QStringList{QStringLiteral("MP3"), QStringLiteral("OGG"), QStringLiteral("WAV"),
                              QStringLiteral("WMA"), QStringLiteral("AAC"), QStringLiteral("ALAC"),
                              QStringLiteral("FLAC"), QStringLiteral("OPUS")}));
        QVERIFY(!formats->actions()[0]->isChecked() && formats->actions()[2]->isChecked());

        const QList<QPair<QString, CommandId>> accelerators = {
            {QStringLiteral("F1"), ID_HELP_CONTENT},
            {QStringLiteral("F2"), ID_RENAME_FILE},
            {QStringLiteral("F3"), ID_CONVERT},
            {QStringLiteral("Shift+F3"), ID_CONVERT_SELECTED},
            {QStringLiteral("F5"), ID_TREE_REFRESH},
            {QStringLiteral("F6"), ID_ADD_FILES},
            {QStringLiteral("F7"), ID_ADD_FOLDER},
            {QStringLiteral("F8"), ID_ADD_SUBFOLDERS},
            {QStringLiteral("F9"), ID_SHOW_TREE},
            {QStringLiteral("Ctrl+A"), ID_SELECT_ALL},
            {QStringLiteral("Ctrl+O"), ID_OPTIONS},
            {QStringLiteral("Ctrl+M"), ID_MIRROR},
            {QStringLiteral("Ctrl+Shift+M"), ID_MIRROR_PREVIEW},
            {QStringLiteral("Del"), ID_REMOVE_SELECTED},
            {QStringLiteral("Shift+Del"), ID_DELETE_FILES},
            {QStringLiteral("Ctrl+Up"), ID_MOVE_UP},
            {QStringLiteral("Ctrl+Down"), ID_MOVE_DOWN},
            {QStringLiteral("Ctrl+Shift+Up"), ID_MOVE_TOP},
            {QStringLiteral("Ctrl+Shift+Down"), ID_MOVE_BOTTOM}};
        // Counting the commands that have a shortcut makes the check work both ways: 19 of them
        // have a key and each of the 19 listed has the right one, so a shortcut given to another
        // command fails the count.
        int withKeys = 0;
        for (QAction* action : window.commands().all())
            withKeys += action->shortcut().isEmpty() ? 0 : 1;
        QCOMPARE(withKeys, accelerators.size());
        for (const auto& [key, id] : accelerators)
            QCOMPARE(window.commands().action(id)->shortcut(), QKeySequence(key));
    }

    // The panes get their final geometry from the layout of a shown window, hence the wait before
    // measuring.
    void statusPanesEndAtAQuarterAndAtHalf() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MainStatusBar& bar = window.statusPanes();
        QCOMPARE(bar.height(), 25);
        const int width = bar.width();
        // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1.
        // In a bar 1000 wide the first pane ends at 250 and the second at 500, where the third
        // begins.
        QCOMPARE(bar.pane(0)->geometry().right() + 1, width / 4);
        QCOMPARE(bar.pane(1)->geometry().right() + 1, width / 2);
        QCOMPARE(bar.pane(2)->geometry().left(), width / 2);
    }

    void escapeAndEnterNeverCloseTheWindow() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Keys go to the list first, and Qt passes those it doesn't accept on to its parents, so
        // this also covers what the window itself does with them. Return is the main key and Enter
        // the one on the keypad.
        window.fileList().setFocus();
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(&window.fileList(), Qt::Key(key));
        QVERIFY(window.isVisible());
    }

    void folderTreeTogglesWithItsCheckMark() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QAction* toggle = window.commands().action(ID_SHOW_TREE);
        // A child of an unshown window is never isVisible(), so IsLeftPaneVisible has to report
        // the pane's own state for this to hold.
        QVERIFY(toggle->isChecked() && window.splitter().IsLeftPaneVisible());
        toggle->trigger();
        QVERIFY(!toggle->isChecked() && !window.splitter().IsLeftPaneVisible());
        toggle->trigger();
        QVERIFY(toggle->isChecked() && window.splitter().IsLeftPaneVisible());
    }

    // The block ends the first window's life before the second is built, so the second can know
    // the layout only from what was stored.
    void windowStateSurvivesARestart() {
        ConverterSettings settings = DefaultSettings();
        {
            CKESTODlg first(*m_engine, settings);
            first.showWithStoredPlacement();
            QVERIFY(first.windowState() & Qt::WindowMaximized); // nothing stored yet
            // Leaves the maximized state first, so that the geometry set next is that of a normal
            // window.
            first.showNormal();
            first.setGeometry(40, 50, 900, 500);
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            first.fileList().header()->resizeSection(ColumnAlbum, 201);
            first.fileList().ShowColumn(ColumnGenre, false);
            // The header's signal is emitted directly in place of two mouse clicks. They end in
            // the order checked below: bitrate first with 0, then name with 1.
            first.fileList().header()->sectionClicked(ColumnBitrate);
            first.fileList().header()->sectionClicked(ColumnBitrate);
            first.commands().action(ID_SHOW_TREE)->trigger();
            // Lets a running load finish, so that close() is tested without one in progress.
            QTRY_VERIFY(!first.loading().loader().isLoading());
            QVERIFY(first.close());
        }
        CKESTODlg second(*m_engine, settings);
        second.showWithStoredPlacement();
        QVERIFY(!(second.windowState() & Qt::WindowMaximized));
        // Only the size is compared, as a window system may choose the position itself.
        QCOMPARE(second.geometry().size(), QSize(900, 500));
        QCOMPARE(second.fileList().header()->sectionSize(ColumnAlbum), 201);
        QVERIFY(!second.fileList().IsColumnVisible(ColumnGenre));
        QCOMPARE(second.fileList().sortOrder(), (SortOrder{{ColumnBitrate, 0}, {ColumnName, 1}}));
        QVERIFY(!second.splitter().IsLeftPaneVisible());
        QVERIFY(!second.commands().action(ID_SHOW_TREE)->isChecked());
        QVERIFY(QFile::exists(ConfigFilePath()));
    }

    void closingSavesEverythingAndEndsWithExitCodeOne() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        window.show();
        // The spy is connected before the folder is selected, so the end of the load can't be
        // missed.
        QSignalSpy idle(&window.loading().loader(), &FileLoader::idle);
        QVERIFY(window.folderTree().SetSelectedPath(file(QStringLiteral("music")), false));
        QVERIFY(idle.wait(10000));
        // The timer fires once exec() runs. Closing before that would ask an event loop that
        // hasn't started to quit, and the exec() below would then go on waiting.
        QTimer::singleShot(0, &window, [&window] {
            window.close();
            window.close(); // a second close while closing is ignored
        });
        QApplication::exec(); // ends when the window has closed
        QVERIFY(!window.isVisible());
        // The code is read from the window, not from what exec() returned.
        QCOMPARE(window.exitCode(), 1);
        // Starts from defaults again, so the folder compared below can only come from the file.
        ConverterSettings saved = DefaultSettings();
        QVERIFY(LoadSettings(saved, ConfigFilePath(), [](const QString&) {}));
        QCOMPARE(saved.LastFolder, file(QStringLiteral("music")));
        QVERIFY(QSettings().contains(QStringLiteral("FileList/Column")));
    }

    void secondStartRaisesTheFirstAndEnds() {
        QTemporaryDir runtime;
        QVERIFY(
            QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A runtime directory of the test's own holds the socket, so a copy of the program already
        // running for the user is not met.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/sonavert");
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(program, {});
        // The socket's file shows that the first process is ready to be found. A second one
        // started earlier could take itself for the first.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(QStringLiteral("sonavert.socket"))), 20000);
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program, {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        // The second must end by itself with 0 while the first keeps running.
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        // Waits for the killed process to be gone before its runtime directory is removed at the
        // end of the test.
        first.waitForFinished();
    }

    // Language and country must both match: Korean with South Korea passes, Korean with North
    // Korea does not.
    void koreanSystemLocaleIsRecognised() {
        QVERIFY(IsKoreanLocale(QLocale(QLocale::Korean, QLocale::SouthKorea)));
        QVERIFY(!IsKoreanLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
        QVERIFY(!IsKoreanLocale(QLocale(QLocale::Korean, QLocale::NorthKorea)));
        SampleBufferOwner buffers;
        // Releasing an owner that was never given buffers must be allowed and leave it without
        // any.
        buffers.release();
        QVERIFY(!buffers.buffers());
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
