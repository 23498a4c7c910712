// CFileTreeCtrl: the folder tree of the main window's left pane. It shows the desktop, the profile and
// documents folders, the computer with its volumes, the network with its mounted shares and the folders
// below them, keeps a back and forward history of the folders selected, and carries out the folder
// commands of the tree menu. The owner learns of every folder selected through folderSelected.
#pragma once

#include "controls/folder_tree/folder_history.h"
#include "controls/folder_tree/folder_tree_types.h"

#include <QTreeView>

class ExpandAllJob;
class FolderTreeModel;

class CFileTreeCtrl : public QTreeView {
    Q_OBJECT
public:
    // The tree of the user's own desktop, profile and documents folders.
    explicit CFileTreeCtrl(QWidget* parent = nullptr);
    explicit CFileTreeCtrl(const FolderTreeRoots& roots, QWidget* parent = nullptr);
    ~CFileTreeCtrl() override;

    FolderTreeModel* treeModel() const { return m_model; }
    const FolderHistory& history() const { return m_history; }

    void setAllowedOperations(TreeOperations operations) { m_allowed = operations; }

    // Builds the tree again, then selects the folder that was selected, open again if it was open.
    void RefreshTree();
    bool GoUp();
    bool CanGoBack() const { return m_history.canGoBack(); }
    bool GoBack();
    bool CanGoForward() const { return m_history.canGoForward(); }
    bool GoForward();

    bool OpenItem(const QModelIndex& item);
    bool ShowItemProperties(const QModelIndex& item);
    // Starts typing a new name in place; the folder is renamed when the edit is committed.
    bool RenameItem(const QModelIndex& item);
    // To the trash, or with `permanent` (Shift held) gone for good after the user confirms.
    bool DeleteTreeItem(const QModelIndex& item, bool permanent);
    // An empty name picks "New Folder", "New Folder (2)"... The new folder is selected and its name
    // opened for typing. Returns the new item, or an invalid index.
    QModelIndex CreateFolder(const QModelIndex& item, const QString& name = {});
    // Opens the item and everything below it, a slice at a time from the event loop. Ignored, returning
    // false, while an earlier walk still runs.
    bool ExpandAll(const QModelIndex& item);
    void stopExpandAll();
    bool isExpandingAll() const;

    QString GetSelectedPath() const;
    QString ItemPath(const QModelIndex& item) const;
    static bool IsFolderPath(const QString& path);
    // Selects the deepest item on the way to `path`, opening the folders above it, and opens that item
    // when `expand`. True when the whole path was reached.
    bool SetSelectedPath(const QString& path, bool expand);

    // Opens an item, reading its children first. An item whose folder is gone is removed instead, and
    // false returned.
    bool expandItem(const QModelIndex& item);

signals:
    // After every selection of an item that has a folder, once the history has recorded it.
    void folderSelected(const QString& path);
    // After every change of the back and forward history: a selection of any item, Computer and
    // Network included, and each step back or forward.
    void historyChanged();
    // A right click, after the item under the cursor was selected, or the menu key or Shift+F10 at the
    // current item: the owner shows its menu there.
    void contextMenuRequested(const QPoint& globalPos);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    enum class KeyCommand {
        None,
        Swallow,
        Properties,
        Open,
        Delete,
        DeletePermanently,
        Rename,
        Refresh,
        Back,
        Forward,
        Up
    };
    struct PathWalk {
        QModelIndex item;
        bool whole = false;
    };

    static KeyCommand keyCommand(const QKeyEvent* event);
    void runKeyCommand(KeyCommand command);
    PathWalk walkTo(const QString& path);
    QModelIndex volumeHolding(const QString& path);
    QModelIndex findKey(const QString& key);
    bool travel(bool back);
    // The vanished-folder check, then the history and the owner.
    void handleSelection(const QModelIndex& item);
    void selectionArrived(const QModelIndex& item);
    void removeVanished(const QModelIndex& item);
    void onExpanded(const QModelIndex& item);
    void onCollapsed(const QModelIndex& item);
    void commitRename(const QModelIndex& item, const QString& name);
    void showFailure(const QString& text);

    FolderTreeModel* m_model;
    ExpandAllJob* m_expandAll;
    FolderHistory m_history;
    TreeOperations m_allowed = TreeOperation::Open | TreeOperation::Properties;
    // The key of the item whose selection was last handled: the one that goes to the history next.
    QString m_currentKey;
    // Set while GoBack or GoForward selects, so that the history is not pushed as well.
    bool m_navigating = false;
    // Set while the tree moves the selection itself on the way to handling another one.
    bool m_quietSelection = false;
};
