#include "cli/media_listing.h"

#include "engine/audio_format.h"
#include "engine/visible_text.h"
#include "filelist/file_entries.h"

#include <QFileInfo>
#include <algorithm>

namespace {

MediaRow ReadFile(const QFileInfo& file, const MediaReaderHandles& handles,
                  const std::function<void(const QString&)>& message) {
    MediaRow row;
    ReadFileIntoRow(row.entry, row, file, handles);
    for (const QString& text : std::as_const(row.messages))
        message(text);
    return row;
}

} // namespace

QList<QFileInfo> CollectFiles(const QStringList& paths, bool recursive, int extensionFilter) {
    QList<QFileInfo> files;
    const QStringList extensions = FilterExtensions(extensionFilter);
    const auto add = [&](const QFileInfo& file) { files.append(file); };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            ScanFolder(info.absoluteFilePath(), recursive, extensions, add, [] { return true; });
        else if (info.exists())
            add(info);
    }
    return files;
}

bool AnyWmaFile(const QList<QFileInfo>& files) {
    return std::any_of(files.begin(), files.end(), [](const QFileInfo& file) {
        return FormatOfExtension(file.fileName()) == AudioFormat::Wma;
    });
}

void ReadFiles(const QList<QFileInfo>& files, const MediaReaderHandles& handles,
               const std::function<void(const QString&)>& message, FileListModel& list) {
    for (const QFileInfo& file : files)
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
