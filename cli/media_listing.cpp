#include "media_listing.h"

#include "file_entries.h"
#include "terminal_text.h"

#include <QFileInfo>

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

std::vector<MediaRow> ListFiles(const QStringList& paths, bool recursive, int extensionFilter,
                                const MediaReaderHandles& handles,
                                const std::function<void(const QString&)>& message) {
    std::vector<MediaRow> rows;
    const QStringList extensions = FilterExtensions(extensionFilter);
    const auto add = [&](const QFileInfo& file) { rows.push_back(ReadFile(file, handles, message)); };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            ScanFolder(info.absoluteFilePath(), recursive, extensions, add, [] { return true; });
        else if (info.exists())
            add(info);
    }
    return rows;
}

QString InfoHeaderLine() {
    QStringList titles;
    for (const QString& title : FileListColumnTitles())
        titles.append(title);
    return titles.join(u'\t');
}

QString InfoLine(const MediaRow& row) {
    QStringList cells;
    for (const QString& cell : row.cells)
        cells.append(VisibleText(cell));
    return cells.join(u'\t');
}
