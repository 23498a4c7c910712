/*
 * Copies a folder's companion files in two separate passes, covers first and then whatever matches
 * the user's patterns. Both list readable files by name, pass over links and write through
 * CopyExclusively, which either completes a new file or removes its own partial one. IsCoverName
 * divides the work: the first pass takes what it accepts and the second refuses it, even when a
 * pattern matches.
 */
#include "batch/folder_covers.h"

#include "batch/folder_paths.h"
#include "batch/name_pattern.h"
#include "engine/pipeline/output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool IsCoverName(const QFileInfo& file) {
    static const QStringList bases = {QStringLiteral("cover"), QStringLiteral("folder"),
                                      QStringLiteral("front")};
    static const QStringList suffixes = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("png")};
    // The base runs up to the last dot, so "Cover.JPG" counts but "cover.old.jpg", with base
    // "cover.old", does not.
    return bases.contains(file.completeBaseName(), Qt::CaseInsensitive) &&
           suffixes.contains(file.suffix(), Qt::CaseInsensitive);
}

// The copy is created exclusively: a file that takes the name first is kept, and nothing is written.
bool CopyExclusively(const QString& from, const QString& to) {
    QFile source(from);
    // Opened before the copy is created, so an unreadable source leaves no empty file behind.
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool written = true;
    while (written && !source.atEnd()) {
        const QByteArray block = source.read(1 << 16);
        // An empty block before the end means a read error; counting it as a failure also keeps
        // the loop from spinning.
        written = !block.isEmpty() && WriteAll(fd, block.constData(), size_t(block.size()));
    }
    // Closing comes first in the expression so that the descriptor is released even after a failed
    // write; an error from close fails the copy too.
    written = ::close(fd) == 0 && written;
    if (!written)
        ::unlink(QFile::encodeName(to).constData()); // ours, and incomplete
    return written;
}

} // namespace

int CopyFolderCovers(const QString& sourceFolder, const QString& outputFolder) {
    int copied = 0;
    const QFileInfoList files = QDir(sourceFolder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.isSymLink() || !IsCoverName(file))
            continue;
        if (CopyExclusively(file.filePath(), QDir(outputFolder).filePath(file.fileName())))
            ++copied;
    }
    return copied;
}

FolderCopies CopyMatchingFiles(const QString& sourceFolder, const QString& outputFolder,
                               const QStringList& patterns, const std::function<bool(const QString&)>& skip,
                               bool portable) {
    std::vector<QRegularExpression> expressions;
    // The converted wildcard must match the whole name: "*.pdf" takes "a.pdf" but not "a.pdf.bak".
    // With no patterns, nothing is copied.
    for (const QString& pattern : patterns)
        expressions.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                                 QRegularExpression::CaseInsensitiveOption);
    FolderCopies copies;
    const QFileInfoList files = QDir(sourceFolder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        const bool matches = std::any_of(expressions.begin(), expressions.end(), [&](const auto& expression) {
            return expression.match(name).hasMatch();
        });
        // The covers went with CopyFolderCovers already.
        if (!matches || file.isSymLink() || IsCoverName(file) ||
            (skip && skip(QDir::cleanPath(file.absoluteFilePath()))))
            continue;
        const QString copyName =
            portable ? SafeNamePart(file.completeBaseName(), true, 240) + u'.' + file.suffix() : name;
        const QString copy = QDir(outputFolder).filePath(copyName);
        // CopyExclusively removes its partial file when it fails, so a second look at the name can
        // tell one that something else took from a copy that could not be made.
        if (PathIsTaken(copy))
            copies.occupied.append(copy);
        else if (CopyExclusively(file.filePath(), copy))
            copies.copied.append(copy);
        else if (PathIsTaken(copy))
            copies.occupied.append(copy); // taken meanwhile
        else
            copies.failed.append(file.filePath());
    }
    return copies;
}
