#include "cli/media_listing.h"

#include "engine/audio_format.h"
#include "engine/visible_text.h"
#include "filelist/file_entries.h"

#include <QDir>
#include <algorithm>

namespace {

MediaRow ReadFile(const FoundFile& file, const MediaReaderHandles& handles,
                  const std::function<void(const QString&)>& message) {
    MediaRow row;
    ReadFileIntoRow(row.entry, row, file, handles);
    for (const QString& text : std::as_const(row.messages))
        message(text);
    // The list's tooltip has no place on a terminal: the reason goes with the other messages.
    if (!row.entry.unreadableReason.isEmpty())
        message(QStringLiteral("%1: %2").arg(
            QDir::toNativeSeparators(row.cells[ColumnPath] + row.cells[ColumnName]),
            row.entry.unreadableReason));
    return row;
}

} // namespace

QList<FoundFile> CollectFiles(const QList<QByteArray>& nativePaths, bool recursive, int extensionFilter) {
    QList<FoundFile> files;
    const QStringList extensions = FilterExtensions(extensionFilter);
    const auto add = [&](const FoundFile& file) { files.append(file); };
    for (const QByteArray& path : nativePaths) {
        const PathKind kind = KindOfPath(path);
        if (kind == PathKind::Folder)
            ScanFolder(AbsoluteNativePath(path), recursive, extensions, add, [] { return true; });
        else if (kind != PathKind::Missing)
            add(FoundFile::fromNative(path));
    }
    return files;
}

bool AnyWmaFile(const QList<FoundFile>& files) {
    return std::any_of(files.begin(), files.end(), [](const FoundFile& file) {
        return file.utf8 && FormatOfExtension(file.file.fileName()) == AudioFormat::Wma;
    });
}

void ReadFiles(const QList<FoundFile>& files, const MediaReaderHandles& handles,
               const std::function<void(const QString&)>& message, FileListModel& list) {
    for (const FoundFile& file : files)
        list.append(ReadFile(file, handles, message));
}

QString InfoHeaderLine() {
    QStringList titles;
    for (const QString& title : FileListColumnTitles())
        titles.append(title);
    return titles.join(u'\t');
}

QString InfoLine(const FileListRow& row) {
    QStringList cells;
    for (int column = 0; column < kFileListColumnCount; ++column)
        cells.append(VisibleText(row.cellText(column)));
    return cells.join(u'\t');
}
