// FileListModel: the file list itself, without a window. One row per audio file: its MediaEntry, its
// name and folder, the eighteen cell texts and whether it could be read. The model keeps the sort order
// and sorts by it (numeric columns by the entry's values, the others by their texts), keeps the totals,
// and carries out the list's operations on rows. The window's list view shows it; the command line
// uses it for its rows. Lives on the thread that created it; the loader hands it rows by event.
#pragma once

#include "filelist/file_list_columns.h"
#include "filelist/list_totals.h"
#include "filelist/media_entry.h"
#include "filelist/media_row.h"
#include "tablemodel/sorted_table_model.h"

#include <QAbstractTableModel>
#include <QVariant>
#include <array>
#include <memory>
#include <vector>

struct FileListRow {
    MediaEntry entry;
    QString name;   // the file name with its extension
    QString folder; // the file's folder with a trailing separator
    // The texts of the other columns; the Name and Path columns show the two fields above.
    std::array<QString, kFileListColumnCount> cells;
    bool typeInRed = false; // the Type cell of an unreadable file shows "Unknown" in red
    QVariant icon;          // the file's icon, set by the window side; the model only hands it on

    // The file the row reads: a cue sheet's track reads its image.
    QString path() const { return entry.sourcePath(folder, name); }
    QString cellText(int column) const;
};

class FileListModel : public SortedTableModel {
    Q_OBJECT
public:
    enum Role {
        // True for the rows of unreadable files, which the list paints in the marked colour.
        UnreadableRole = Qt::UserRole + 1,
        // True for a cell whose text shows in red.
        TextInRedRole,
    };

    explicit FileListModel(QObject* parent = nullptr);
    ~FileListModel() override;

    static Qt::Alignment columnAlignment(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Taking rows out leaves them out of the totals too.
    bool removeRows(int first, int count, const QModelIndex& parent = {}) override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild) override;

    bool validRow(int row) const { return row >= 0 && row < int(m_rows.size()); }
    // Rows are checked by the caller.
    const FileListRow& row(int index) const { return *m_rows[size_t(index)]; }
    // Null for a row that does not exist.
    MediaEntry* entry(int row) { return validRow(row) ? &m_rows[size_t(row)]->entry : nullptr; }
    const MediaEntry* entry(int row) const { return validRow(row) ? &m_rows[size_t(row)]->entry : nullptr; }
    QString cellText(int row, int column) const;
    // The Name cell renames the row's name, the Path cell its folder.
    bool setCellText(int row, int column, const QString& text);
    // Shows "Unknown" in red in the Type cell.
    void markUnreadable(int row);

    // Appends an empty row with a fresh entry, outside the totals, and returns its index.
    int appendEmptyRow();
    // Appends a row that was read elsewhere and counts it in the totals.
    void append(const MediaRow& read, QVariant icon = {});
    // The row's file read again (another of its audio streams): its entry and cells become `read`'s,
    // its name, folder and icon stay, the totals follow.
    void replaceRead(int row, const MediaRow& read);
    // Moves a row, clamping the destination to the list; its new index, or -1 for a missing row.
    int moveListRow(int from, int to);
    // Takes the rows out (any order, no repeats), leaving the totals as if each had been taken out in
    // turn from the top.
    void removeListRows(std::vector<int> rows);
    // Empties the list and its totals.
    void clear();
    // The rows whose files no longer exist, and the rows whose files an earlier row already names.
    std::vector<int> deadRows() const;
    std::vector<int> duplicateRows() const;

    const ListTotals& totals() const { return m_totals; }
    // The totals of some rows; a row that does not exist counts as a file of nothing.
    ListTotals totalsOf(const std::vector<int>& rows) const;

    const SortOrder& sortOrder() const override { return m_sortOrder; }
    void setSortOrder(SortOrder order) override { m_sortOrder = std::move(order); }
    void sortRows(int first, int last) override;

private:
    void subtractFromTotals(int row);
    void cellChanged(int row, int column);

    std::vector<std::unique_ptr<FileListRow>> m_rows;
    ListTotals m_totals;
    SortOrder m_sortOrder;
};
