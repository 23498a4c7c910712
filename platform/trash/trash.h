// Moving a file or folder to the freedesktop.org trash of its volume (the home trash, or the volume's
// own "$top/.Trash-$uid"), never into a trash folder that others can read. QtCore only, so the headless
// mirror removes its outputs the way the window deletes files.
#pragma once

#include <QString>

// On failure `error` says why, in words for the user; `otherwise` is added to the message of a volume
// whose trash is not safe to use, telling what the caller's user can do instead.
bool MoveToTrash(const QString& path, QString& error, const QString& otherwise = {});
