// The files that sit beside a folder's audio files and go with its outputs: the cover images ("cover.jpg",
// "folder.png", "front.jpeg"), and the others the user names by pattern ("*.pdf,*.txt"), copied into an
// output folder that receives that folder's files.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Copies each cover image of `sourceFolder` into `outputFolder` under its own name, never over a file
// that is there (whatever put it there, even meanwhile). Returns how many were copied.
int CopyFolderCovers(const QString& sourceFolder, const QString& outputFolder);

// What CopyMatchingFiles did with each file that matched.
struct FolderCopies {
    QStringList copied;   // the copies' paths
    QStringList occupied; // the paths that a file held already, so nothing was copied there
    QStringList failed;   // the files that could not be copied (unreadable, a full disk)
};

// Copies each file of `sourceFolder` (not a link, not a folder) whose name matches one of `patterns`
// (wildcards, any case) and that `skip` does not hold back (the batch's own sources) into `outputFolder`
// under its own name (made portable with `portable`), never over a file that is there. Cover images are
// left to CopyFolderCovers.
FolderCopies CopyMatchingFiles(const QString& sourceFolder, const QString& outputFolder,
                               const QStringList& patterns, const std::function<bool(const QString&)>& skip,
                               bool portable = false);
