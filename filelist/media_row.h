// MediaRowWriter: where the media information reader puts what it found, so the file list and the
// command line share one reader.
#pragma once

#include "filelist/file_list_columns.h"
#include "filelist/media_entry.h"

#include <QString>
#include <QStringList>
#include <array>

// The cells of one row as the reader fills them. A tag cell is "still empty" exactly when the entry's
// text is still empty, so the reader consults the entry, never the cells.
class MediaRowWriter {
public:
    enum class MessageIcon { None, Error };

    virtual ~MediaRowWriter() = default;

    virtual void setCellText(FileListColumn column, const QString& text) = 0;
    // "Unknown" in red in the Type cell of an unreadable file.
    virtual void markUnreadable() = 0;
    // A message the file list shows in a modal box (the loading thread waits until it is closed);
    // the command line prints it.
    virtual void showMessage(const QString& text, MessageIcon icon) = 0;
};

// A row held as plain values: the command line's rows, and tests.
struct MediaRow : MediaRowWriter {
    MediaEntry entry;
    std::array<QString, kFileListColumnCount> cells;
    bool typeInRed = false;
    QStringList messages; // every message shown while reading, in order

    void setCellText(FileListColumn column, const QString& text) override { cells[column] = text; }
    void markUnreadable() override {
        cells[ColumnType] = QStringLiteral("Unknown");
        typeInRed = true;
    }
    void showMessage(const QString& text, MessageIcon) override { messages.append(text); }
};
