// ListCommands: the commands that act on the rows of the file list (open, show the folder or the
// properties, rename, reorder, select, take rows out, delete files, drag files out), and Create Folder
// of the tree's menu. Each command refreshes the totals once; while a load runs, the commands that
// remove or move rows do nothing.
#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <vector>

class CFileTreeCtrl;
class FileListView;
class QMenu;
class QMimeData;
class QWidget;

class ListCommands : public QObject {
    Q_OBJECT
public:
    ListCommands(QWidget& window, FileListView& list, CFileTreeCtrl& tree);

    void open();
    void openContainingFolder();
    void properties();
    void renameFile();
    // The list's editor closed with a new name in the Name cell: rename the file on disk.
    void completeRename(int row, int column);

    void selectAll();
    void selectNone();
    void reverseSelect();
    void selectNext();

    void moveUp();
    void moveDown();
    void moveToTop();
    void moveToBottom();

    void removeSelected();
    void removeDead();
    void removeDuplicates();
    void removeAll();
    void deleteFiles();

    // The row menu's "Audio Track" submenu for the first selected row, whose file holds several audio
    // streams (a video's languages): choosing one reads the row again for it. Null for any other row.
    QMenu* createAudioStreamMenu(QWidget* parent);

    void createFolder();
    // Drags the selected files out of the list (copy only); rows whose files are gone afterwards (the
    // target moved them) leave the list.
    void dragOut();
    // What a drag out of the list carries: the files, and the marker that keeps them off the list.
    static QMimeData* createDragData(const QList<QUrl>& files);
    // After a drag that reports no effect: the selected rows whose files are gone leave the list.
    void removeRowsWhoseFilesAreGone();

private:
    int firstSelectedRow() const;
    void moveFirstSelected(int offset, bool toEnd);
    void removeRows(const std::function<std::vector<int>()>& pickRows);
    template <class Change> void changeSelection(Change change);

    QWidget& m_window;
    FileListView& m_list;
    CFileTreeCtrl& m_tree;
};
