#include "filelist/file_entries.h"

#include "engine/formats/format_table.h"

#include <QDateTime>
#include <QDir>
#include <array>

namespace {

void ScanFolderFiles(const QDir& dir, const QStringList& extensions,
                     const std::function<void(const QFileInfo&)>& addFile,
                     const std::function<bool()>& keepGoing) {
    // Hidden files count; pipes, sockets and devices do not (opening a pipe would block the walk).
    // The names are sorted so a folder always arrives in the same order.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& extension : extensions) {
        if (!keepGoing())
            return;
        for (const QFileInfo& entry : entries) {
            if (!keepGoing())
                return;
            if (ExtensionText(entry.fileName()) == extension)
                addFile(entry);
        }
    }
}

} // namespace

QString SameFileKey(const QString& path) {
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

QString ExtensionText(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.mid(dot + 1)).toUpper();
}

int FormatOfExtension(const QString& name) {
    const AudioFormatEntry* format = FormatOfFileName(name);
    return format ? format->code : 0;
}

QStringList FilterExtensions(int extensionFilter) {
    // A folder's files arrive in the table's order.
    QStringList extensions;
    for (const AudioFormatEntry& format : AudioFormats()) {
        if (extensionFilter & format.filterBit)
            extensions.append(QString::fromLatin1(format.extension).toUpper());
    }
    return extensions;
}

void FillFileCells(MediaEntry& entry, MediaRowWriter& row, const QFileInfo& file) {
    const QString name = file.fileName();
    row.setCellText(ColumnName, name);
    row.setCellText(ColumnPath, file.absolutePath() + u'/');
    entry.sizeMB = static_cast<double>(file.size()) / 1048576.0;
    row.setCellText(ColumnSize, QString::asprintf("%.2f", entry.sizeMB));
    entry.format = static_cast<uint8_t>(FormatOfExtension(name));
    row.setCellText(ColumnType, ExtensionText(name));
    row.setCellText(ColumnLastModified,
                    file.lastModified().toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

void ReadFileIntoRow(MediaEntry& entry, MediaRowWriter& row, const QFileInfo& file,
                     const MediaReaderHandles& handles) {
    FillFileCells(entry, row, file);
    const QString path = file.absoluteFilePath();
    ReadMediaInfo(entry, row, path, handles);
    ReadBitrate(entry, row, path, entry.format);
}

void ScanFolder(const QString& folder, bool includeSubfolders, const QStringList& extensions,
                const std::function<void(const QFileInfo&)>& addFile, const std::function<bool()>& keepGoing,
                const std::function<void(const QString&)>& enterFolder) {
    if (extensions.isEmpty())
        return;
    if (enterFolder)
        enterFolder(folder);
    const QDir dir(folder);
    ScanFolderFiles(dir, extensions, addFile, keepGoing);
    if (!includeSubfolders || !keepGoing())
        return;
    // Links to folders are not entered: a link back up the tree would never end.
    const QFileInfoList subfolders =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& subfolder : subfolders) {
        if (!keepGoing())
            return;
        if (!subfolder.isSymLink())
            ScanFolder(subfolder.filePath(), true, extensions, addFile, keepGoing, enterFolder);
    }
}
