#include "platform/trash/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user's own trash folder, made when missing (private to the user, as desktops make it); empty when
// it cannot be made.
QString homeTrash() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return {};
    const QString trash = dataHome + QStringLiteral("/Trash");
    if (QDir(dataHome).mkdir(QStringLiteral("Trash")))
        QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(trash).isDir() ? trash : QString();
}

// Whether `folder` is a folder of the user's own that only they can enter: not a link, owned by them,
// mode 0700. Anything else on a shared volume may be read or emptied by whoever made it.
bool IsPrivateFolder(const QString& folder) {
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 07777) == 0700;
}

// Outside the home trash's volume, items go to that volume's trash: "$top/.Trash/$uid" below a shared
// sticky ".Trash", or "$top/.Trash-$uid". Every one of them that exists must be private to the user;
// when none exists the per-user one is made so. Empty when the volume's trash is safe, else the folder
// that is not.
QString UnsafeVolumeTrash(const QString& path, const QString& homeTrashFolder) {
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    if (!volume.isValid() || volume == QStorageInfo(homeTrashFolder))
        return {};
    QString top = volume.rootPath();
    if (top.endsWith(QLatin1Char('/')))
        top.chop(1);
    const QString uid = QString::number(::getuid());
    const QStringList candidates = {top + QStringLiteral("/.Trash/") + uid,
                                    top + QStringLiteral("/.Trash-") + uid};
    bool any = false;
    for (const QString& candidate : candidates) {
        struct stat info {};
        if (::lstat(QFile::encodeName(candidate).constData(), &info) != 0)
            continue;
        any = true;
        if (!IsPrivateFolder(candidate))
            return candidate;
    }
    if (!any) {
        // Made private here, so the move below lands in a folder that is the user's alone.
        ::mkdir(QFile::encodeName(candidates[1]).constData(), 0700);
        if (!IsPrivateFolder(candidates[1]))
            return candidates[1];
    }
    return {};
}

} // namespace

bool MoveToTrash(const QString& path, QString& error, const QString& otherwise) {
    // When QFile cannot make the home trash it moves the item into "files" below the working folder
    // instead, and reports success. Make sure the home trash is there first.
    if (homeTrash().isEmpty()) {
        error = QStringLiteral("There is no trash to move it to.");
        return false;
    }
    if (const QString unsafe = UnsafeVolumeTrash(path, homeTrash()); !unsafe.isEmpty()) {
        error =
            QStringLiteral("The trash of that volume, %1, is not a private folder of yours, so it was not "
                           "used.%2")
                .arg(QDir::toNativeSeparators(unsafe), otherwise);
        return false;
    }
    QFile item(path);
    if (!item.moveToTrash()) {
        error = item.errorString();
        return false;
    }
    return true;
}
