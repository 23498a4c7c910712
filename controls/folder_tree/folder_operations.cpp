#include "controls/folder_tree/folder_operations.h"

#include "controls/folder_tree/tree_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

FolderResult failure(int error) {
    return {false, qt_error_string(error)};
}

bool taken(const QString& path) {
    // A dangling link counts too: mkdir would fail on it.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

bool isValidFolderName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString NewFolderName(const QString& parent) {
    QString path = childPath(parent, QStringLiteral("New Folder"));
    for (int number = 2; taken(path); ++number)
        path = childPath(parent, QStringLiteral("New Folder (%1)").arg(number));
    return path;
}

FolderResult createFolder(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        return failure(errno);
    return {true, {}};
}

FolderResult renameFolder(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {true, {}};
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return failure(error);
    // Some network and FUSE file systems cannot refuse to replace by themselves. A plain rename would
    // replace an empty folder of the new name, so look first; only a folder made in between slips through.
    struct stat existing;
    if (::lstat(target.constData(), &existing) == 0)
        return failure(EEXIST);
    if (::rename(source.constData(), target.constData()) != 0)
        return failure(errno);
    return {true, {}};
}

FolderResult deleteFolderPermanently(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        QFile link(path);
        if (!link.remove())
            return {false, link.errorString()};
        return {true, {}};
    }
    // removeRecursively does not follow links inside the folder either.
    if (!QDir(path).removeRecursively() && QFileInfo::exists(path))
        return {false, QStringLiteral("Some of its contents could not be removed.")};
    return {true, {}};
}
