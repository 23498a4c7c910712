/*
 * Turns folder paths into one clean absolute form and compares, splits and joins them as plain
 * strings.
 */
#include "controls/folder_tree/tree_paths.h"

#include <QDir>

QString cleanFolderPath(const QString& path) {
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir::fromNativeSeparators(QDir(path).absolutePath()));
}

bool isComponentPrefix(const QString& prefix, const QString& path, Qt::CaseSensitivity cs) {
    if (prefix.isEmpty() || !path.startsWith(prefix, cs))
        return false;
    // "/mnt/a" is no prefix of "/mnt/ab", where index 6 holds 'b'; a prefix like "/" already ends
    // in the separator.
    return path.size() == prefix.size() || prefix.endsWith(QLatin1Char('/')) ||
           path.at(prefix.size()) == QLatin1Char('/');
}

QStringList componentsBelow(const QString& prefix, const QString& path) {
    return path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString childPath(const QString& parent, const QString& name) {
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}
