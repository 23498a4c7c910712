#include "batch/folder_paths.h"

#include "engine/pipeline/output_names.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// 0 on success, otherwise errno; an existing folder (or file) counts as already there, like the
// system's already-exists error. A file in the way makes the next level fail.
int MakeFolder(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

// Paths are kept with '/' inside the program. A backslash is an ordinary character of a folder name
// on this system, so cutting there would create folders the user never named.
bool IsSeparator(QChar c) {
    return c == u'/';
}

} // namespace

bool CreateFolderPath(const QString& path) {
    // Walk up until a level can be created, then back down through the levels that were cut.
    qsizetype end = path.size();
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    const QString full = path.left(end);
    if (full.isEmpty())
        return false;

    qsizetype cursor = full.size();
    for (;;) {
        const int error = MakeFolder(full.left(cursor));
        if (error == ENOENT) {
            qsizetype cut = cursor - 1;
            while (cut > 0 && !IsSeparator(full[cut]))
                --cut;
            if (cut <= 0)
                return false;
            cursor = cut;
            continue;
        }
        if (error != 0)
            return false;
        if (cursor == full.size())
            return true;
        // Down one level: to the next separator after the cursor, or to the end.
        qsizetype next = cursor + 1;
        while (next < full.size() && !IsSeparator(full[next]))
            ++next;
        cursor = next;
    }
}

bool PathIsTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink(); // a dangling link still blocks the name
}

QString UniqueDestinationPath(const QString& path, const std::function<bool(const QString&)>& alsoTaken) {
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot < nameStart)
        dot = path.size();
    const QString base = path.left(dot);
    const QString extension = path.mid(dot);
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base, QString::number(n), extension);
        if (!PathIsTaken(candidate) && !(alsoTaken && alsoTaken(candidate)))
            return candidate;
    }
}

int ReserveDestination(QString& path) {
    // Another program may take a free name between the look and the create, and another task of this
    // one may reserve it or begin to hand it over; the next name is tried. The name is claimed for the
    // create, so that it never lands between a hand-over's removal of its reservation and its library's
    // create.
    for (;;) {
        if (PathIsTaken(path) || NameIsClaimed(path))
            path = UniqueDestinationPath(path, NameIsClaimed);
        const NameClaim claim = NameClaim::forReservation(path);
        if (!claim)
            continue;
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
}
