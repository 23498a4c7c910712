#include "app/command_line_files.h"

#include <QDir>
#include <QUrl>

QStringList FilesFromArguments(const QStringList& arguments, const QString& workingFolder) {
    const QDir base(workingFolder);
    QStringList files;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (!optionsEnded && argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(u'-'))
            continue;
        QString path = argument;
        if (argument.startsWith(QStringLiteral("file:"))) {
            const QUrl url(argument);
            if (!url.isLocalFile())
                continue;
            path = url.toLocalFile();
        } else if (argument.contains(QStringLiteral("://"))) {
            continue;
        }
        files << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return files;
}
