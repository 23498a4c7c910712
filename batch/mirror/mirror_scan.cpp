/*
 * Walks the source folders and lists the files a mirror takes, going by names and stamps without
 * opening a file. ScanSources sorts each name into a kind, drops what lies below the skipped
 * folder or was already found, and only then asks StampOf for size and time. A file whose stamp
 * does not exist is left out.
 */
#include "batch/mirror/mirror_scan.h"

#include "filelist/file_entries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

FileStamp StampOf(const QString& path) {
    struct stat info {};
    FileStamp stamp;
    // lstat() does not follow a link, so a symbolic link fails S_ISREG and gets the same empty
    // stamp as a missing file.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = int64_t(info.st_size);
    // Widened before multiplying: 5 s and 7 ns give 5000000007.
    stamp.time = int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
    return stamp;
}

namespace {

bool IsPlaylist(const QString& suffix) {
    return suffix == QLatin1String("M3U") || suffix == QLatin1String("M3U8");
}

} // namespace

std::vector<SourceFile> ScanSources(const QStringList& roots, const ScanChoices& choices,
                                    const QString& skipped) {
    QSet<QString> extensions;
    for (const QString& extension : FilterExtensions(choices.extensionFilter)) {
        if (extension != QLatin1String("CUE"))
            extensions.insert(extension);
    }
    // The closing '/' keeps a skipped "/music/mirror" from also matching "/music/mirror2/a.flac".
    const QString skippedPrefix = skipped.isEmpty() ? QString() : QDir::cleanPath(skipped) + u'/';
    std::vector<SourceFile> found;
    QSet<QString> seen;
    for (const QString& given : roots) {
        const QString root = QDir::cleanPath(QDir(given).absolutePath()) + u'/';
        std::vector<SourceFile> below;
        QDirIterator walk(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            const QFileInfo info = walk.fileInfo();
            if (info.isSymLink())
                continue;
            const QString suffix = info.suffix().toUpper();
            SourceKind kind = SourceKind::Audio;
            // The first match wins, so a pattern in otherFiles cannot turn an audio file into a
            // plain copy. A cue sheet, or a playlist while playlists are off, can still come in
            // through such a pattern.
            if (extensions.contains(suffix))
                kind = SourceKind::Audio;
            else if (choices.playlists && IsPlaylist(suffix))
                kind = SourceKind::Playlist;
            else if (QDir::match(choices.otherFiles, info.fileName()))
                kind = SourceKind::OtherFile;
            else
                continue;
            if (!skippedPrefix.isEmpty() && path.startsWith(skippedPrefix))
                continue;
            if (seen.contains(path))
                continue;
            // With the roots "/music" and "/music/jazz", a file below both keeps the root listed
            // first.
            seen.insert(path);
            SourceFile file{path, root, StampOf(path), kind};
            if (file.stamp.exists)
                below.push_back(std::move(file));
        }
        // The walk's order is not defined. Sorting each root by itself keeps the roots in the
        // order given.
        std::sort(below.begin(), below.end(),
                  [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
        found.insert(found.end(), std::make_move_iterator(below.begin()),
                     std::make_move_iterator(below.end()));
    }
    return found;
}

bool FolderHoldsFiles(const QString& folder, const QStringList& ignored) {
    // Hidden and system entries count too, so a dot file or a broken link makes the folder
    // non-empty. A folder that does not exist gives no names, hence false.
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& name) { return !ignored.contains(name); });
}
