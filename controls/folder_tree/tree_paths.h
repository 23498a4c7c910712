// Path arithmetic for the folder tree: folder paths compared a whole component at a time, so that
// "/home/al" is never taken for a part of "/home/alice".
#pragma once

#include <QString>
#include <QStringList>

// Absolute, with '/' separators, without "." or ".." components and without a trailing separator
// (except for the root itself). Empty for an empty path.
QString cleanFolderPath(const QString& path);

// Whether `prefix` is `path` itself or one of the folders above it. Both must be clean.
bool isComponentPrefix(const QString& prefix, const QString& path, Qt::CaseSensitivity cs);

// The names of the folders from below `prefix` down to `path`; `prefix` must be a component prefix.
QStringList componentsBelow(const QString& prefix, const QString& path);

// `name` inside the folder `parent`, without doubling the separator after the root.
QString childPath(const QString& parent, const QString& name);
