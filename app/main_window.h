// CKESTODlg: the converter's main window. A menu, the toolbar, the folder tree and the file list side by
// side in a splitter, and a status bar of three panes. It creates the window-side objects in order,
// restores how the windows looked, and saves that once when it closes; the work of the list, the tree
// and the commands is theirs.
#pragma once

#include "platform/window_state/window_state_store.h"
#include "settings/settings_store.h"

#include <QMainWindow>

struct EngineOwner;
class CFileTreeCtrl;
class ConversionCommands;
class CSSplitter;
class ListCommands;
class LoadingTriggers;
class FileListView;
class MainCommands;
class MainStatusBar;
class MainToolBar;

class CKESTODlg : public QMainWindow {
    Q_OBJECT
public:
    CKESTODlg(EngineOwner& engine, ConverterSettings& settings, QWidget* parent = nullptr);
    ~CKESTODlg() override;

    // Selects the folder of the last session in the tree (or the tree's top item when it is gone),
    // which loads its files while the tree is shown, unless `files` were given: they fill the list
    // instead. Then shows the window where it was last closed, or maximised when nothing is stored.
    void showWithStoredPlacement(const QStringList& files = {});
    // Adds files and folders to the list, as a drop does; while files load or a batch converts, they
    // wait and are added afterwards.
    void openFiles(const QStringList& paths);
    // A second start asked for this window: restores and raises it, and any dialog it shows.
    void bringToFront();
    // The program's exit code: 1 after the window closed through its close sequence (as it always
    // has), else 0.
    int exitCode() const { return m_closedNormally ? 1 : 0; }
    // The format summary in pane 2 and the Format button's image.
    void UpdateFormatSummary();

    FileListView& fileList() const { return *m_fileList; }
    CSSplitter& splitter() const { return *m_splitter; }
    CFileTreeCtrl& folderTree() const { return *m_tree; }
    LoadingTriggers& loading() const { return *m_loading; }
    ListCommands& listCommands() const { return *m_listCommands; }
    ConversionCommands& conversions() const { return *m_conversions; }
    MainStatusBar& statusPanes() const { return *m_statusBar; }
    MainToolBar& toolBar() const { return *m_toolBar; }
    MainCommands& commands() const { return *m_commands; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void selectFirstFolder();
    void addWaitingFiles();
    void onLoadingChanged(bool loading);
    // Connects every command to its handler (command_wiring.cpp).
    void connectCommands();
    void showListMenu(const QPoint& globalPos);
    void showTreeMenu(const QPoint& globalPos);
    // Below the Format button, not covering it.
    void showFormatMenu();
    void restoreFileList();
    void saveWindowState();
    void toggleFolderTree();

    EngineOwner& m_engine;
    ConverterSettings& m_settings;
    WindowStateStore m_store;
    MainCommands* m_commands;
    MainToolBar* m_toolBar;
    MainStatusBar* m_statusBar;
    CSSplitter* m_splitter;
    CFileTreeCtrl* m_tree;
    FileListView* m_fileList;
    LoadingTriggers* m_loading;
    ListCommands* m_listCommands;
    ConversionCommands* m_conversions;
    QStringList m_waitingFiles; // given by a later start while the list could not take them
    bool m_closing = false;
    bool m_closeWhenIdle = false;
    bool m_closedNormally = false;
};
