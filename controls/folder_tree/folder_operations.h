// The folder commands of the tree that act on the disk or hand a folder to the desktop: creating,
// renaming, moving to the trash, deleting for good, and opening in the file manager. Each says why it
// failed in words for the user.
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
FolderResult moveFolderToTrash(const QString& path);
// A link to a folder is removed itself; what it points to is left alone.
FolderResult deleteFolderPermanently(const QString& path);
bool openFolder(const QString& path);
