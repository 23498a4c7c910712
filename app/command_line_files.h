// The files and folders given to the program on its command line, as a file manager's "Open With" or a
// terminal passes them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Absolute paths of the arguments, resolved against `workingFolder`: a copy that is already running may
// be the one to add them, and its working folder is another. "file:" addresses become paths; arguments
// that look like options are skipped, except after "--"; other addresses are not files and are skipped.
// A path that is not valid UTF-8 (its bytes from `nativeArguments`, one per argument when given, or
// from a "file:" address) has no text that names it: it stays a "file:" address, its bytes
// percent-encoded, which the list's loader reads back (see NonUtf8LocalPath).
QStringList FilesFromArguments(const QStringList& arguments, const QString& workingFolder,
                               const QList<QByteArray>& nativeArguments = {});

// The bytes of a local "file:" address whose path is not valid UTF-8, which QUrl::toLocalFile() turns
// into U+FFFD and so into a name of no file; empty for any other address.
QByteArray NonUtf8LocalPath(const QUrl& url);
// The "file:" address of an absolute path given as bytes.
QString AddressOfNativePath(const QByteArray& absolutePath);
