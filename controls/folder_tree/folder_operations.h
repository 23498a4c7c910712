// The folder commands of the tree that act on the disk: creating, renaming and deleting for good. Each
// says why it failed in words for the user. Moving to the trash and opening are the desktop's (see
// platform/shell/shell_services.h).
#pragma once

#include <QString>

struct FolderResult {
    bool ok = false;
    QString error; // the reason, when not ok
};

// A name a folder can be renamed to or created with: not empty, not "." or "..", and no separator.
bool isValidFolderName(const QString& name);

// The first of "New Folder", "New Folder (2)", "New Folder (3)"... that nothing in `parent` is called.
QString NewFolderName(const QString& parent);

// Never takes over a folder or file that exists.
FolderResult createFolder(const QString& path);
// Never replaces a folder or file that exists under the new name.
FolderResult renameFolder(const QString& from, const QString& to);
// A link to a folder is removed itself; what it points to is left alone.
FolderResult deleteFolderPermanently(const QString& path);
