// Destination folders and names: creating missing folders and never overwriting an existing file.
#pragma once

#include <QString>
#include <functional>

// Creates the folder and every missing folder above it; levels are separated by '/' only, so a
// backslash stays part of a folder's name. False when a level cannot be created (a file in the way,
// no permission, a read-only file system).
bool CreateFolderPath(const QString& path);

// A file, folder or link (even a dangling one) already has this name.
bool PathIsTaken(const QString& path);

// For a path that exists, the first free variant "name (2).ext", "name (3).ext", ... The number goes
// before the extension of the file name; a name without a dot gets it at its end.
// `alsoTaken`, when given, names further paths that count as taken (names planned but not made yet).
QString UniqueDestinationPath(const QString& path, const std::function<bool(const QString&)>& alsoTaken = {});

// Creates the destination empty and exclusively, under `path` or, when that is taken, the first free
// variant, which `path` then names; a name that another task of this program is reserving or handing
// over to its library counts as taken (see NameClaim). The descriptor, open for reading and writing, or -1
// with errno set when the file cannot be created.
int ReserveDestination(QString& path);
