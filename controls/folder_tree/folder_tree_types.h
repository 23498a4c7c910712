// The kinds of items in the folder tree, the operations the tree may perform, and the special folders it
// shows at its top.
#pragma once

#include <QFlags>
#include <QString>
#include <QtGlobal>

enum TreeItemType : quint8 {
    TIT_DESKTOP = 0,
    TIT_NETWORK = 1,
    TIT_DOCUMENTS = 2,
    TIT_COMPUTER = 3,
    TIT_PROFILE = 4,
    TIT_FILE = 5,
    TIT_FOLDER = 6,
    TIT_DRIVE = 7,
    TIT_NONE = 8,
};

// Open and properties are harmless and allowed by default; the commands that change the disk are allowed
// by the window that wants them.
enum class TreeOperation {
    Open = 0x01,
    Properties = 0x02,
    Rename = 0x04,
    Delete = 0x08,
    CreateFolder = 0x10,
};
Q_DECLARE_FLAGS(TreeOperations, TreeOperation)
Q_DECLARE_OPERATORS_FOR_FLAGS(TreeOperations)

// The folders behind the desktop, profile and documents items. An empty or missing folder still gives
// its item, without a path.
struct FolderTreeRoots {
    QString desktop;
    QString profile;
    QString documents;

    // The user's own folders, as the desktop session names them.
    static FolderTreeRoots fromSystem();
};
