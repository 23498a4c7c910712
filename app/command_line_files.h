// The files and folders given to the program on its command line, as a file manager's "Open With" or a
// terminal passes them.
#pragma once

#include <QString>
#include <QStringList>

// Absolute paths of the arguments, resolved against `workingFolder`: a copy that is already running may
// be the one to add them, and its working folder is another. "file:" addresses become paths; arguments
// that look like options are skipped, except after "--"; other addresses are not files and are skipped.
QStringList FilesFromArguments(const QStringList& arguments, const QString& workingFolder);
