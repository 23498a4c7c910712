/*
 * Turns arguments into absolute paths, or into percent-encoded "file:" addresses where the bytes
 * are not valid UTF-8. Such bytes arrive either as a native argument or inside an address, and
 * each route has its own helper. Nothing is looked up on disk, and duplicates stay in the result.
 */
#include "app/command_line_files.h"

#include "filelist/file_entries.h"

#include <QDir>
#include <QFile>

QByteArray NonUtf8LocalPath(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing; decoding then restores
    // the bytes, %E9 becoming the single byte 0xE9.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return IsValidUtf8(path) ? QByteArray() : path;
}

QString AddressOfNativePath(const QByteArray& absolutePath) {
    return QStringLiteral("file://") + QString::fromLatin1(absolutePath.toPercentEncoding("/"));
}

QStringList FilesFromArguments(const QStringList& arguments, const QString& workingFolder,
                               const QList<QByteArray>& nativeArguments) {
    const QDir base(workingFolder);
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument.isEmpty())
            continue;
        // Only the first "--" is dropped; a later one counts as a file name.
        if (!optionsEnded && argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(u'-'))
            continue;
        QString path = argument;
        // value() gives an empty array past the end, so a missing or shorter native list falls
        // back to the text.
        const QByteArray native = nativeArguments.value(index);
        if (!native.isEmpty() && !IsValidUtf8(native) && !argument.startsWith(QStringLiteral("file:"))) {
            files << AddressOfNativePath(
                native.startsWith('/') ? native : QFile::encodeName(base.absolutePath()) + '/' + native);
            continue;
        }
        if (argument.startsWith(QStringLiteral("file:"))) {
            const QUrl url(argument);
            if (!url.isLocalFile())
                continue;
            if (!NonUtf8LocalPath(url).isEmpty()) {
                files << url.toString(QUrl::FullyEncoded);
                continue;
            }
            path = url.toLocalFile();
        } else if (argument.contains(QStringLiteral("://"))) {
            continue;
        }
        // With the base /home/u, "../a.mp3" becomes /home/a.mp3; an absolute path ignores the
        // base.
        files << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return files;
}
