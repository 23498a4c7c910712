// The main window as a frame: caption, menus, toolbar and status panes, keys that must not close it,
// the folder-tree toggle, and the window state that survives a restart.
#include "app/command_line_files.h"
#include "app/conversion_commands.h"
#include "app/engine_owner.h"
#include "app/loading_triggers.h"
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/main_status_bar.h"
#include "app/main_toolbar.h"
#include "app/main_window.h"
#include "controls/folder_tree/file_tree_ctrl.h"
#include "controls/folder_tree/folder_tree_model.h"
#include "controls/window_layout/splitter.h"
#include "engine/program_folder.h"
#include "filelist/view/file_list_view.h"
#include "filelist/view/file_loader.h"
#include "platform/component_registry/component_registry.h"
#include "tests/support/wav_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

namespace {
// Writes a mono 16-bit tone of 800 samples at 8000 Hz, a tenth of a second, and creates the parent
// folders first so that callers can name nested paths. A failure ends the whole program: a QVERIFY
// in a free function would only return from that function, and the tests would run on without
// their files.
void WriteWav(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    if (!fixture::WriteToneWav(path, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 800))
        qFatal("cannot write %s", qPrintable(path));
}

// Reads the name column from the top row down, so a comparison with the result checks the order of
// the rows as well as which files are there.
QStringList Names(const FileListView& list) {
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row)
        names << list.cellText(row, ColumnName);
    return names;
}

// Drops `data` onto the list as a file manager would; true when the list took it.
bool Drop(FileListView& list, QMimeData& data) {
    // Both events go to the viewport, because that is the widget of a scroll area that receives
    // drag and drop; sending them to the list itself would miss that path.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    // A real drag that is refused on entering never gets a drop event, so the drop is not sent
    // either. False therefore means refused at either step.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    return drop.isAccepted();
}
} // namespace

// Each test builds its own settings and window, but all share one engine, one config folder and
// one set of files. The settings object is declared before the window in each test, since the
// window goes on reading it. What a test leaves on disk is still there for the tests after it.
class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Several tests compare exact lists for music (a.wav and b.wav, with c.wav in its subfolder),
    // so another audio file below that folder changes what they find. Tests that need extra files
    // put them elsewhere in here.
    QTemporaryDir m_files;
    QString file(const QString& name) const { return m_files.filePath(name); }
    std::unique_ptr<EngineOwner> m_engine;

    // Separators become "-", so one string list describes both the entries of a menu and its
    // grouping.
    static QStringList texts(const QList<QAction*>& actions) {
        QStringList result;
        for (const QAction* action : actions)
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }

private slots:
    // Runs once before the tests. A check that fails here makes Qt Test skip all the test
    // functions, so none of them runs without the registered component or the engine.
    void initTestCase() {
        // Set before the first QSettings object exists, so that everything stored goes into the
        // temporary folder and the user's own settings stay untouched.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // A QSettings made without arguments finds its file by these two names; cleanup() and the
        // tests that look into the stored values depend on them.
        QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QApplication::setApplicationName(QStringLiteral("Sonavert"));
        QVERIFY(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll")));
        m_engine = std::make_unique<EngineOwner>();
        WriteWav(file(QStringLiteral("music/b.wav")));
        WriteWav(file(QStringLiteral("music/a.wav")));
        WriteWav(file(QStringLiteral("music/sub/c.wav")));
        WriteWav(file(QStringLiteral("drop/d.wav")));
        // The settings folder and an empty Config.ini, as start-up leaves them.
        InitialiseSettings([](const QString& text) { QFAIL(qPrintable(text)); });
    }

    // Runs after each test function, also after a failed one. Without it a stored window placement
    // would reach the next test, and windowStateSurvivesARestart() could not expect a maximized
    // first window.
    void cleanup() { QSettings().clear(); }

    void frameShowsCaptionMenusToolbarAndPanes() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QCOMPARE(window.windowTitle(), QStringLiteral("Sonavert 7.2.8"));

        QStringList menus;
        for (QAction* menu : window.menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus, (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                                     QStringLiteral("Operation"), QStringLiteral("Help")}));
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

        // The count is checked before buttons are picked by position; a failed QCOMPARE leaves the
        // test, so the indexes 0 and 4 below are in range.
        const QList<QAction*> buttons = window.toolBar().actions();
        QCOMPARE(buttons.size(), 9);
        QCOMPARE(window.toolBar().iconSize(), QSize(48, 48));
        QCOMPARE(buttons[0]->toolTip(), QStringLiteral("Add audio files to the current file list"));
        QCOMPARE(buttons[4]->toolTip(), QStringLiteral("Convert the files in the list"));
        for (QAction* button : buttons) {
            QVERIFY(!button->icon().isNull());
            // Qt passes an action's status tip to the window's status bar while the pointer is
            // over the button. The buttons explain themselves by tooltip alone.
            QVERIFY(button->statusTip().isEmpty());
        }

        QCOMPARE(window.statusPanes().paneText(0), QStringLiteral("No file"));
        QCOMPARE(window.statusPanes().paneTooltip(0), QStringLiteral("No file"));
        QCOMPARE(window.statusPanes().paneText(1), QStringLiteral("No file selected"));
        // The two leading spaces belong to the pane text, and the tooltip of this pane repeats the
        // text with them.
        QCOMPARE(window.statusPanes().paneText(2),
                 QStringLiteral("  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;"));
        QCOMPARE(window.statusPanes().paneTooltip(2), window.statusPanes().paneText(2));
        QCOMPARE(window.toolBar().formatImageName(), QStringLiteral("format-mp3"));

        // The window was built before this change and UpdateFormatSummary() takes no argument, so
        // the window must read the caller's settings object and not a copy made at construction.
        // Changing a setting shows nothing by itself; the call refreshes both the pane and the
        // toolbar image.
        settings.output.outputFormat = 1;
        window.UpdateFormatSummary();
        QVERIFY(window.statusPanes().paneText(2).startsWith(QStringLiteral("  WAV:  Signed 16 bit PCM")));
        QCOMPARE(window.toolBar().formatImageName(), QStringLiteral("format-wav"));
    }

    void menusAndAcceleratorsMatchTheCommandTable() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        // This list is used twice: as the Edit menu, and as the tail of the list's context menu
        // after "Convert Selected" and a separator. A command added to one of the two menus has to
        // appear in the other at the same place.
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

        // The test owns the menu. Declared after the window, it is destroyed before it, while the
        // window and the commands the menu shows still exist.
        const std::unique_ptr<QMenu> list(CreateListContextMenu(window.commands(), &window));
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

        const std::unique_ptr<QMenu> formats(CreateFormatMenu(window.commands(), 1, &window));
        QCOMPARE(texts(formats->actions()),
                 (QStringList{QStringLiteral("MP3"), QStringLiteral("OGG"), QStringLiteral("WAV"),
                              QStringLiteral("WMA"), QStringLiteral("AAC"), QStringLiteral("ALAC"),
                              QStringLiteral("FLAC"), QStringLiteral("OPUS")}));
        // The number of a format is not its place in the menu: format 1 is WAV, which stands
        // third, at index 2. The check on index 0 makes sure the mark is not on the default format
        // as well.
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
            {QStringLiteral("Del"), ID_REMOVE_SELECTED},
            {QStringLiteral("Shift+Del"), ID_DELETE_FILES},
            {QStringLiteral("Ctrl+Up"), ID_MOVE_UP},
            {QStringLiteral("Ctrl+Down"), ID_MOVE_DOWN},
            {QStringLiteral("Ctrl+Shift+Up"), ID_MOVE_TOP},
            {QStringLiteral("Ctrl+Shift+Down"), ID_MOVE_BOTTOM}};
        // The count and the loop together make the table exact. The loop finds a listed key that
        // is missing or changed; the count finds a key that is not listed, as an eighteenth action
        // with a shortcut would not match the 17 entries.
        int withKeys = 0;
        for (QAction* action : window.commands().all())
            withKeys += action->shortcut().isEmpty() ? 0 : 1;
        QCOMPARE(withKeys, accelerators.size());
        for (const auto& [key, id] : accelerators)
            QCOMPARE(window.commands().action(id)->shortcut(), QKeySequence(key));
    }

    void statusPanesEndAtAQuarterAndAtHalf() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MainStatusBar& bar = window.statusPanes();
        QCOMPARE(bar.height(), 25);
        // The width is read from the bar once the window is exposed, not assumed to be the 1000
        // asked for, because a window manager may give another size.
        const int width = bar.width();
        // QRect::right() is the last pixel inside the rectangle, one less than the edge. With a
        // width of 1000 the first pane covers pixels 0 to 249, so right() + 1 is 250, a quarter.
        // Integer division rounds down for widths that do not divide evenly.
        QCOMPARE(bar.pane(0)->geometry().right() + 1, width / 4);
        QCOMPARE(bar.pane(1)->geometry().right() + 1, width / 2);
        // The third pane starts exactly where the second ends, so there is neither a gap nor an
        // overlap at the half.
        QCOMPARE(bar.pane(2)->geometry().left(), width / 2);
    }

    void escapeAndEnterNeverCloseTheWindow() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A key the list does not use travels up to its parents, so pressing it here gives both
        // the list and the window the chance to react.
        window.fileList().setFocus();
        // Return and Enter are separate key codes, the main key and the one on the number pad, so
        // both are pressed.
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(&window.fileList(), Qt::Key(key));
        QVERIFY(window.isVisible());
    }

    void folderTreeTogglesWithItsCheckMark() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        // Triggering a checkable action flips its mark first and then tells its listeners. Mark
        // and pane are compared after each trigger, in both directions, because either could
        // change without the other.
        QAction* toggle = window.commands().action(ID_SHOW_TREE);
        QVERIFY(toggle->isChecked() && window.splitter().IsLeftPaneVisible());
        toggle->trigger();
        QVERIFY(!toggle->isChecked() && !window.splitter().IsLeftPaneVisible());
        toggle->trigger();
        QVERIFY(toggle->isChecked() && window.splitter().IsLeftPaneVisible());
    }

    // Two windows, one after the other, stand for two runs of the program. The inner block
    // destroys the first window before the second is built, so the second cannot take anything
    // from a window that is still alive.
    void windowStateSurvivesARestart() {
        ConverterSettings settings = DefaultSettings();
        {
            CKESTODlg first(*m_engine, settings);
            first.showWithStoredPlacement();
            QVERIFY(first.windowState() & Qt::WindowMaximized); // nothing stored yet
            // A maximized window has to be back in its normal state before its geometry is set, or
            // the size would not be that of the normal window. Of this geometry only the size is
            // compared later, since the position is up to the window manager.
            first.showNormal();
            first.setGeometry(40, 50, 900, 500);
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            first.fileList().header()->resizeSection(ColumnAlbum, 201);
            first.fileList().ShowColumn(ColumnGenre, false);
            // The header's signal is emitted directly, as a click on the column heading would do.
            // The two clicks leave ColumnBitrate with 0 as the first sort key and ColumnName with
            // 1 behind it, which is what the second window must restore.
            first.fileList().header()->sectionClicked(ColumnBitrate);
            first.fileList().header()->sectionClicked(ColumnBitrate);
            first.commands().action(ID_SHOW_TREE)->trigger();
            // Loading runs in the event loop, so the test waits for it to end and closes an idle
            // window.
            QTRY_VERIFY(!first.loading().loader().isLoading());
            QVERIFY(first.close());
        }
        CKESTODlg second(*m_engine, settings);
        second.showWithStoredPlacement();
        QVERIFY(!(second.windowState() & Qt::WindowMaximized));
        QCOMPARE(second.geometry().size(), QSize(900, 500));
        QCOMPARE(second.fileList().header()->sectionSize(ColumnAlbum), 201);
        QVERIFY(!second.fileList().IsColumnVisible(ColumnGenre));
        QCOMPARE(second.fileList().sortOrder(), (SortOrder{{ColumnBitrate, 0}, {ColumnName, 1}}));
        QVERIFY(!second.splitter().IsLeftPaneVisible());
        QVERIFY(!second.commands().action(ID_SHOW_TREE)->isChecked());
        QVERIFY(QFile::exists(ConfigFilePath()));
    }

    void folderChosenInTheTreeFillsTheList() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        // QSignalSpy::wait() counts only signals that arrive while it waits. The load must
        // therefore end later, from the event loop; an idle signal sent from within
        // SetSelectedPath() would let the wait run out.
        QSignalSpy idle(&window.loading().loader(), &FileLoader::idle);
        QVERIFY(window.folderTree().SetSelectedPath(file(QStringLiteral("music")), false));
        QVERIFY(idle.wait(10000));
        // Choosing a folder lists its own files only: c.wav in the subfolder is absent. b.wav was
        // written before a.wav, so the order is not that of creation.
        QCOMPARE(Names(window.fileList()), (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
        QCOMPARE(window.windowTitle(), QStringLiteral("Sonavert 7.2.8"));
        QVERIFY(window.folderTree().isEnabled());

        // With the tree hidden, choosing a folder loads nothing.
        window.commands().action(ID_SHOW_TREE)->trigger();
        QVERIFY(window.folderTree().SetSelectedPath(file(QStringLiteral("music/sub")), false));
        // Here the wait is expected to run out: no idle signal within 300 ms means no load took
        // place. The two old rows also remain, where the chosen folder would have given the single
        // row c.wav.
        QVERIFY(!idle.wait(300));
        QCOMPARE(window.fileList().rowCount(), 2);
    }

    // Back and forward follow every selection in the tree, also of the items without a folder.
    void goBackAndForwardFollowPathlessItems() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        CFileTreeCtrl& tree = window.folderTree();
        QSignalSpy idle(&window.loading().loader(), &FileLoader::idle);
        QVERIFY(tree.SetSelectedPath(file(QStringLiteral("music")), false));
        QVERIFY(idle.wait(10000));
        QAction* back = window.commands().action(ID_TREE_GO_BACK);
        QAction* forward = window.commands().action(ID_TREE_GO_FORWARD);

        // The visits are now music, Computer, Network. Computer and Network have no folder path,
        // so they are chosen by model index. At Network there are two steps to go back to and none
        // forward.
        tree.setCurrentIndex(tree.treeModel()->specialItem(TIT_COMPUTER));
        tree.setCurrentIndex(tree.treeModel()->specialItem(TIT_NETWORK));
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());
        // Back from Network lands on Computer, which has no folder: forward now has somewhere to go.
        QVERIFY(tree.GoBack());
        QCOMPARE(tree.currentIndex(), QModelIndex(tree.treeModel()->specialItem(TIT_COMPUTER)));
        QVERIFY(forward->isEnabled());
        // Back stays enabled on Computer because music still lies before it, while Network now
        // lies ahead.
        QVERIFY(back->isEnabled());
    }

    // Add File(s) opens in the music folder the first time, then where a file was last chosen; a
    // remembered folder that is gone falls back to the music folder.
    void addFilesOpensWhereTheUserLastWas() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        // Returns the folder in which the dialog opens. trigger() does not come back while the
        // modal dialog is open, so the timer has to run beforehand: every 20 ms it looks for a
        // visible file dialog, notes its folder and rejects it, so that no file is added. The
        // timer is local and ends with the call.
        const auto openedIn = [&window] {
            QString folder;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                        folder = dialog->directory().absolutePath();
                        dialog->reject();
                    }
            });
            poll.start(20);
            window.commands().action(ID_ADD_FILES)->trigger();
            return folder;
        };
        // The music folder of a user whose desktop names one, here inside the test's folders.
        const QString music = file(QStringLiteral("My Music"));
        QVERIFY(QDir().mkpath(music));
        // On Linux, Qt reads the user's music folder from this file in the config home, which
        // initTestCase() has redirected. The comparison below confirms that Qt has picked it up
        // before the dialog is tried.
        QFile userDirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("XDG_MUSIC_DIR=\"" + QFile::encodeName(music) + "\"\n");
        userDirs.close();
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::MusicLocation), music);
        QCOMPARE(openedIn(), QDir(music).absolutePath());
        // Three cases in turn: nothing remembered opens My Music, a remembered folder that exists
        // opens itself, and the folder "gone", which is never created, opens My Music again.
        LoadingTriggers::rememberDialogFolder(file(QStringLiteral("music")));
        QCOMPARE(openedIn(), QDir(file(QStringLiteral("music"))).absolutePath());
        LoadingTriggers::rememberDialogFolder(file(QStringLiteral("gone")));
        QCOMPARE(openedIn(), QDir(music).absolutePath());
        // The config folder is shared, so the file would otherwise go on naming this music folder
        // in the tests that follow.
        QVERIFY(userDirs.remove());
    }

    void dropsAddLocalAudioFilesOnce() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QSignalSpy idle(&window.loading().loader(), &FileLoader::idle);
        QFile text(file(QStringLiteral("drop/notes.txt")));
        // The text file really exists, so it is left out of the list for its kind and not for
        // being absent.
        QVERIFY(text.open(QIODevice::WriteOnly));

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file(QStringLiteral("drop/d.wav"))),
                      QUrl::fromLocalFile(file(QStringLiteral("drop/notes.txt"))),
                      QUrl::fromLocalFile(file(QStringLiteral("music")))});
        QVERIFY(Drop(window.fileList(), data));
        QVERIFY(idle.wait(10000));
        // Dropped rows stay in drop order: the file, then the folder walked with its subfolders.
        QCOMPARE(Names(window.fileList()), (QStringList{QStringLiteral("d.wav"), QStringLiteral("a.wav"),
                                                        QStringLiteral("b.wav"), QStringLiteral("c.wav")}));

        // A file already in the list, even by another name of it, is not added again.
        QVERIFY(QFile::link(file(QStringLiteral("drop/d.wav")), file(QStringLiteral("link.wav"))));
        QMimeData again;
        again.setUrls({QUrl::fromLocalFile(file(QStringLiteral("link.wav")))});
        QVERIFY(Drop(window.fileList(), again));
        // The loader reports idle even when the drop adds nothing. The link has a name and a
        // folder of its own, yet the count stays at 4, so duplicates are told by the file behind
        // the path and not by its text.
        QVERIFY(idle.wait(10000));
        QCOMPARE(window.fileList().rowCount(), 4);

        // Rows dragged from the list itself, remote addresses, and drops while converting are refused.
        QMimeData ownRows;
        ownRows.setUrls({QUrl::fromLocalFile(file(QStringLiteral("drop/d.wav")))});
        // The marker carries no data: its mere presence tells a drag of the list's own rows from a
        // drag from outside. It is refused as a drop, before the question of duplicates comes up.
        ownRows.setData(DragMarkerFormat, QByteArray());
        QVERIFY(!Drop(window.fileList(), ownRows));
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.com/a.mp3"))});
        QVERIFY(!Drop(window.fileList(), remote));
        // The same data was accepted a few lines above, so the converting state is the only reason
        // for the refusal.
        window.loading().setConverting(true);
        QVERIFY(!Drop(window.fileList(), again));
    }

    void closingSavesEverythingAndEndsWithExitCodeOne() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        window.show();
        QSignalSpy idle(&window.loading().loader(), &FileLoader::idle);
        QVERIFY(window.folderTree().SetSelectedPath(file(QStringLiteral("music")), false));
        QVERIFY(idle.wait(10000));
        // The close must happen inside the running event loop: a quit asked for before exec()
        // starts has no effect, and exec() would then not return. The zero timer fires once the
        // loop is running.
        QTimer::singleShot(0, &window, [&window] {
            window.close();
            window.close(); // a second close while closing is ignored
        });
        QApplication::exec(); // ends when the window has closed
        QVERIFY(!window.isVisible());
        QCOMPARE(window.exitCode(), 1);
        // Starts from the defaults and is filled from the file, so the folder compared below comes
        // from what closing has written. The column layout is looked up separately, through
        // QSettings.
        ConverterSettings saved = DefaultSettings();
        QVERIFY(LoadSettings(saved, ConfigFilePath(), [](const QString&) {}));
        QCOMPARE(saved.LastFolder, file(QStringLiteral("music")));
        QVERIFY(QSettings().contains(QStringLiteral("FileList/Column")));
    }

    void secondStartRaisesTheFirstAndEnds() {
        // A runtime folder of its own keeps the two processes apart from a copy the user may have
        // running, as the socket by which they find each other lies in it. The permissions are cut
        // down to the owner, as the desktop standard asks of such a folder.
        QTemporaryDir runtime;
        QVERIFY(
            QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Taken after initTestCase() has changed the process environment, so both programs also
        // use the temporary config folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/sonavert");
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(program, {});
        // The socket file shows that the first program is far enough along to be found. Started
        // earlier, the second could take itself for the first.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(QStringLiteral("sonavert.socket"))), 20000);
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program, {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        // The first program keeps running, so the test has to end it, and waits for that before
        // the process objects and the runtime folder go away.
        first.kill();
        first.waitForFinished();
    }

    void filesFromTheCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        // Relative names are joined to the folder /work/here and cleaned up: ../b c.mp3 goes one
        // level up and gives /work/b c.mp3, with its space kept. An absolute path is left as it
        // is.
        QTest::newRow("relative and absolute")
            << QStringList{QStringLiteral("a.wav"), QStringLiteral("../b c.mp3"), QStringLiteral("/x/y.ogg")}
            << QStringList{QStringLiteral("/work/here/a.wav"), QStringLiteral("/work/b c.mp3"),
                           QStringLiteral("/x/y.ogg")};
        // The address is decoded as UTF-8: %C3%A4 is the single letter ä and %20 a space. The web
        // address yields no entry at all, not an empty one.
        QTest::newRow("file addresses, other addresses skipped")
            << QStringList{QStringLiteral("file:///m/%C3%A4%20b.wav"),
                           QStringLiteral("https://example.com/a.mp3")}
            << QStringList{QStringLiteral("/m/\u00e4 b.wav")};
        // Before "--" a leading dash means an option, which is dropped. After it the same dash is
        // part of a file name, and "--" itself is dropped too.
        QTest::newRow("options skipped until --")
            << QStringList{QStringLiteral("--verbose"), QStringLiteral("-x"), QStringLiteral("--"),
                           QStringLiteral("-dash.wav")}
            << QStringList{QStringLiteral("/work/here/-dash.wav")};
    }

    void filesFromTheCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QCOMPARE(FilesFromArguments(arguments, QStringLiteral("/work/here")), files);
    }

    // A name that is not valid UTF-8 (a Latin-1 byte from an old rip) has no text that names it: given
    // to the program as bytes or as a "file:" address, or dropped, it keeps its bytes in its address,
    // and the list shows the file as an unreadable row with the reason, the byte escaped, in drop order.
    void namesThatAreNotUtf8FromTheCommandLineAndDrops() {
        // The byte 0xFF never occurs in valid UTF-8. The dot ends the hex escape, so the name is
        // the letter a, that one byte and ".wav".
        const QByteArray bytes = "a\xff.wav";
        // The third argument gives the raw bytes of the arguments in the same order as their text.
        // Only the name that text cannot carry becomes an address, with its byte written as %FF;
        // b.wav beside it stays a plain path.
        QCOMPARE(
            FilesFromArguments({QFile::decodeName(bytes), QStringLiteral("b.wav")},
                               QStringLiteral("/work/here"), {bytes, "b.wav"}),
            (QStringList{QStringLiteral("file:///work/here/a%FF.wav"), QStringLiteral("/work/here/b.wav")}));
        QCOMPARE(FilesFromArguments({QStringLiteral("file:///m/a%FF.wav")}, QStringLiteral("/work/here")),
                 QStringList{QStringLiteral("file:///m/a%FF.wav")});

        const QString folder = file(QStringLiteral("latin1"));
        WriteWav(folder + QStringLiteral("/plain.wav"));
        const QByteArray native = QFile::encodeName(folder) + '/' + bytes;
        // Opened with the system call, so that the exact bytes reach the file system without
        // passing through a QString. O_EXCL makes the call fail if the file is already there. The
        // file stays empty: the row's reason concerns the name alone.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QString reason = QStringLiteral("File Error: The file name is not valid UTF-8");
        const QString shown = QStringLiteral("a\\xFF.wav");

        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QSignalSpy idle(&window.loading().loader(), &FileLoader::idle);
        window.openFiles(FilesFromArguments({QFile::decodeName(native)}, QDir::currentPath(), {native}));
        QVERIFY(idle.wait(10000));
        QCOMPARE(Names(window.fileList()), QStringList{shown});
        QCOMPARE(window.fileList().entry(0)->unreadableReason, reason);

        QMimeData data;
        // plain.wav comes first in the drop but second in the list, because the other file already
        // has its row from the command line and keeps it.
        data.setUrls(
            {QUrl::fromLocalFile(folder + QStringLiteral("/plain.wav")), QUrl(AddressOfNativePath(native))});
        QVERIFY(Drop(window.fileList(), data));
        QVERIFY(idle.wait(10000));
        // The row it already has is not added again; the file beside it is.
        QCOMPARE(Names(window.fileList()), (QStringList{shown, QStringLiteral("plain.wav")}));
        QVERIFY(!window.fileList().entry(1)->unreadable);

        QMimeData alone;
        alone.setUrls({QUrl(AddressOfNativePath(QFile::encodeName(folder) + "/b\xfe.wav"))});
        const int fd2 = ::open((QFile::encodeName(folder) + "/b\xfe.wav").constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd2 >= 0);
        ::close(fd2);
        QVERIFY(Drop(window.fileList(), alone));
        QVERIFY(idle.wait(10000));
        QCOMPARE(Names(window.fileList()),
                 (QStringList{shown, QStringLiteral("plain.wav"), QStringLiteral("b\\xFE.wav")}));
        QVERIFY(window.fileList().entry(2)->unreadable);
        QCOMPARE(window.fileList().entry(2)->unreadableReason, reason);
        // Only the file name holds a bad byte, so the folder is shown as ordinary text, with a
        // slash at its end.
        QCOMPARE(window.fileList().cellText(2, ColumnPath), folder + u'/');
        window.close();
    }

    // Files given to the program fill the list in place of the last session's folder; files given
    // while a batch converts wait for its end.
    void givenFilesFillTheList() {
        ConverterSettings settings = DefaultSettings();
        // A last folder is set on purpose, so that there is something the given files must take
        // precedence over. The tree still selects it, as checked below, but its files are not
        // loaded.
        settings.LastFolder = file(QStringLiteral("music"));
        CKESTODlg window(*m_engine, settings);
        window.showWithStoredPlacement({file(QStringLiteral("drop/d.wav"))});
        QTRY_COMPARE(Names(window.fileList()), QStringList{QStringLiteral("d.wav")});
        QTest::qWait(300); // no load of the last folder follows
        QCOMPARE(Names(window.fileList()), QStringList{QStringLiteral("d.wav")});
        QCOMPARE(window.folderTree().GetSelectedPath(), file(QStringLiteral("music")));

        // No batch runs here, so the test plays its part by hand: the flag holds the files back,
        // and after it is cleared the signal stands for the end of the batch. a.wav is then added
        // below d.wav rather than replacing it.
        window.loading().setConverting(true);
        window.openFiles({file(QStringLiteral("music/a.wav"))});
        QTest::qWait(100);
        QCOMPARE(window.fileList().rowCount(), 1);
        window.loading().setConverting(false);
        emit window.conversions().conversionEnded();
        QTRY_COMPARE(Names(window.fileList()),
                     (QStringList{QStringLiteral("d.wav"), QStringLiteral("a.wav")}));
        window.close();
    }

    // Language and country both have to match: the Korean language with another country is not
    // enough.
    void koreanSystemLocaleIsRecognised() {
        QVERIFY(IsKoreanLocale(QLocale(QLocale::Korean, QLocale::SouthKorea)));
        QVERIFY(!IsKoreanLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
        QVERIFY(!IsKoreanLocale(QLocale(QLocale::Korean, QLocale::NorthKorea)));
        SampleBufferOwner buffers;
        buffers.release();
        QVERIFY(!buffers.buffers());
    }
};

// Creates the QApplication before the test object, as the windows need one. The moc output is
// included below because the Q_OBJECT class is defined in this source file and has no header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
