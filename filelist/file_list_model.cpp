/*
 * Backs a flat Qt table with a vector of heap-allocated rows, and keeps running totals in step as
 * read rows are appended, re-read or removed. Each row holds two views of a file: the entry, whose
 * values drive numeric sorting, totals and the unreadable state, and the cell texts, which are
 * what gets displayed and edited. Views pull both through data(), while changes go through methods
 * that announce them with Qt's begin/end pairs or dataChanged. Totals are taken from the entry, so
 * a row must be subtracted while it is still in the vector. Sorting and moving are handed to
 * shared helpers that work on the same vector.
 */
#include "filelist/file_list_model.h"

#include "engine/visible_text.h"
#include "filelist/file_entries.h"
#include "tablemodel/row_sort.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {
// Indexed by FileListColumn, so a column inserted in the enum needs its value at the same position
// here; a missing initializer at the end would silently become false.
constexpr bool kRightAligned[kFileListColumnCount] = {false, false, true,  true,  false, false,
                                                      false, true,  false, false, true,  false,
                                                      true,  true,  true,  true,  true,  true};

// Uses operator< alone rather than subtraction, which could wrap for unsigned values or overflow
// for large ones.
template <class T> int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The numeric columns compare the entries' values; the others their texts.
std::optional<int> CompareEntries(const MediaEntry& a, const MediaEntry& b, int column) {
    switch (column) {
    case ColumnTrack:
        // A non-zero result settles the order; equal numbers fall through to the totals, so track
        // 3 of 10 comes before 3 of 12.
        if (const int byNumber = Compare(a.trackNumber, b.trackNumber))
            return byNumber;
        return Compare(a.trackTotal, b.trackTotal);
    case ColumnSize:
        return Compare(a.sizeMB, b.sizeMB);
    case ColumnFrequency:
        return Compare(a.sampleRate, b.sampleRate);
    case ColumnChannel:
        return Compare(a.channels, b.channels);
    case ColumnBitrate:
        // The cast makes the comparison unsigned: a negative bit rate would wrap, -1 becoming
        // 4294967295, and rank above ordinary rates.
        return Compare(uint32_t(a.bitrate), uint32_t(b.bitrate));
    default:
        // No value means the entry has no say and the cell texts decide. Last Modified and
        // Duration land here too, as they have no case above.
        return std::nullopt;
    }
}
} // namespace

// Name and Path live in their own fields because path() builds the file's location from them;
// their slots in `cells` are not read here. The column must already be in range.
QString FileListRow::cellText(int column) const {
    if (column == ColumnName)
        return name;
    if (column == ColumnPath)
        return folder;
    return cells[size_t(column)];
}

FileListModel::FileListModel(QObject* parent) : SortedTableModel(parent) {}

FileListModel::~FileListModel() = default;

Qt::Alignment FileListModel::columnAlignment(int column) {
    return kRightAligned[column] ? Qt::AlignRight : Qt::AlignLeft;
}

// A table has no children, so a valid parent must report zero rows, or Qt would treat the cells as
// tree nodes.
int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFileListColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // The row is checked as well as the index, since an index kept across a removal can still look
    // valid while pointing past the end.
    if (!index.isValid() || !validRow(index.row()))
        return {};
    const FileListRow& cells = row(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // A name or tag with a line break or another control character shows it as an escape.
        return VisibleText(cells.cellText(column));
    // Gives the raw text, without the escapes of the display role, so that an edited value written
    // back does not turn escapes into real characters of the name.
    case Qt::EditRole:
        return cells.cellText(column);
    case Qt::DecorationRole:
        return column == 0 ? cells.icon : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(column) | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // Why the file could not be read, over the whole row, when the reader could tell; else what
        // the reader noted of it.
        if (!cells.entry.unreadableReason.isEmpty())
            return cells.entry.unreadableReason;
        return cells.entry.listingNote.isEmpty() ? QVariant() : QVariant(cells.entry.listingNote);
    case UnreadableRole:
        return cells.entry.unreadable;
    case TextInRedRole:
        return column == ColumnType && cells.typeInRed;
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kFileListColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return FileListColumnTitles()[size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(section) | Qt::AlignVCenter);
    return {};
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Both roles write the same stored text; the display role has no separate value of its own.
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    return setCellText(index.row(), index.column(), value.toString());
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the editable flag, views open no editor on a cell; setData() still works when called
    // from code.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QString FileListModel::cellText(int row, int column) const {
    if (!validRow(row) || column < 0 || column >= kFileListColumnCount)
        return {};
    return this->row(row).cellText(column);
}

// Changes text only. The entry keeps its values, so a new Size text alters neither the totals nor
// the numeric sort, whereas a new name or folder feeds into path().
bool FileListModel::setCellText(int row, int column, const QString& text) {
    if (!validRow(row) || column < 0 || column >= kFileListColumnCount)
        return false;
    FileListRow& cells = *m_rows[size_t(row)];
    if (column == ColumnName)
        cells.name = text;
    else if (column == ColumnPath)
        cells.folder = text;
    else
        cells.cells[size_t(column)] = text;
    cellChanged(row, column);
    return true;
}

void FileListModel::markUnreadable(int row) {
    if (!validRow(row))
        return;
    // Set before the text, so that the dataChanged sent by setCellText() finds both the word and
    // its colour in place.
    m_rows[size_t(row)]->typeInRed = true;
    setCellText(row, ColumnType, QStringLiteral("Unknown"));
}

void FileListModel::cellChanged(int row, int column) {
    emit dataChanged(index(row, column), index(row, column));
}

int FileListModel::appendEmptyRow() {
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    // The vector holds pointers, so growing it moves no row, and a MediaEntry pointer obtained
    // from entry() survives later appends.
    m_rows.push_back(std::make_unique<FileListRow>());
    endInsertRows();
    return row;
}

// The row is built completely before beginInsertRows(), so views never see it half filled. Cells
// are copied from ColumnType on, because the first two columns went into name and folder.
void FileListModel::append(const MediaRow& read, QVariant icon) {
    auto added = std::make_unique<FileListRow>();
    added->entry = read.entry;
    added->name = read.cells[ColumnName];
    added->folder = read.cells[ColumnPath];
    for (int column = ColumnType; column < kFileListColumnCount; ++column)
        added->cells[size_t(column)] = read.cells[size_t(column)];
    added->typeInRed = read.typeInRed;
    added->icon = std::move(icon);
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.push_back(std::move(added));
    endInsertRows();
    ++m_totals.fileCount;
    m_totals.totalSizeMB += read.entry.sizeMB;
    m_totals.totalDuration += read.entry.duration;
}

void FileListModel::replaceRead(int row, const MediaRow& read) {
    if (!validRow(row))
        return;
    FileListRow& cells = *m_rows[size_t(row)];
    // Adds the difference between new and old, so it has to run before the entry is overwritten: a
    // row going from 4 to 6 MB adds 2. The file count stays the same.
    m_totals.totalSizeMB += read.entry.sizeMB - cells.entry.sizeMB;
    m_totals.totalDuration += read.entry.duration - cells.entry.duration;
    cells.entry = read.entry;
    for (int column = ColumnType; column < kFileListColumnCount; ++column)
        cells.cells[size_t(column)] = read.cells[size_t(column)];
    cells.typeInRed = read.typeInRed;
    emit dataChanged(index(row, 0), index(row, kFileListColumnCount - 1));
}

// Reads the row's entry, so callers must have checked the index and must not have erased the row
// yet.
void FileListModel::subtractFromTotals(int row) {
    const MediaEntry& removed = m_rows[size_t(row)]->entry;
    --m_totals.fileCount;
    m_totals.totalSizeMB -= removed.sizeMB;
    m_totals.totalDuration -= removed.duration;
}

bool FileListModel::removeRows(int first, int count, const QModelIndex& parent) {
    // A range that does not fit is refused whole rather than trimmed, leaving rows and totals
    // untouched.
    if (parent.isValid() || count <= 0 || first < 0 || first + count > rowCount())
        return false;
    for (int row = first; row < first + count; ++row)
        subtractFromTotals(row);
    // Qt wants the last row inclusive while erase() takes an end past it: first 2 and count 3
    // announce rows 2 to 4 and erase up to 5.
    beginRemoveRows({}, first, first + count - 1);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
    endRemoveRows();
    return true;
}

// Sorting makes both unique() and the search for runs work, and dropping repeats keeps a row from
// being subtracted twice. For {5, 2, 3, 2} the list becomes {2, 3, 5}; row 5 goes first, then rows
// 2 and 3 together.
void FileListModel::removeListRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int row) { return !validRow(row); }),
               rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        subtractFromTotals(row);
    // Runs of neighbouring rows go at once, from the bottom up so the indexes above stay valid.
    for (size_t end = rows.size(); end > 0;) {
        size_t begin = end - 1;
        // Walks back while the row numbers are consecutive, so [begin, end) covers one unbroken
        // run.
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        const int first = rows[begin];
        const int last = rows[end - 1];
        beginRemoveRows({}, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        end = begin;
    }
}

void FileListModel::clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
    m_totals = {};
}

bool FileListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                             const QModelIndex& destinationParent, int destinationChild) {
    return moveOneRow(m_rows, sourceParent, sourceRow, count, destinationParent, destinationChild);
}

int FileListModel::moveListRow(int from, int to) {
    if (!validRow(from))
        return -1;
    // The upper bound cannot fall below zero, because a valid `from` means the list has at least
    // one row.
    to = std::clamp(to, 0, rowCount() - 1);
    // Qt names the destination as the row to insert before, counted before the move. Going down
    // therefore needs one more: moving row 1 to 3 passes 4, while moving row 3 to 1 passes 1.
    if (to != from)
        moveRows({}, from, 1, {}, to > from ? to + 1 : to);
    return to;
}

std::vector<int> FileListModel::deadRows() const {
    std::vector<int> rows;
    for (int row = 0; row < rowCount(); ++row) {
        const FileListRow& listed = this->row(row);
        // A name that is not UTF-8 is shown escaped, so its row's path names no file; the file is
        // there all the same.
        if (listed.entry.unreadableReason == NameNotUtf8Reason())
            continue;
        if (!QFileInfo::exists(listed.path()))
            rows.push_back(row);
    }
    return rows;
}

std::vector<int> FileListModel::duplicateRows() const {
    // One pass with a set of the files seen: the earliest row of each file stays.
    std::vector<int> rows;
    QSet<QString> seen;
    for (int row = 0; row < rowCount(); ++row) {
        // The tracks of one image are one file each.
        const FileListRow& listed = this->row(row);
        // Compares files rather than path texts, so a row reaching a file through a link counts as
        // a repeat of the row naming its target.
        QString key = SameFileKey(listed.path());
        // Tracks of one image share its path, so the row's name is added to tell them apart; the
        // same track listed twice still gives equal keys.
        if (listed.entry.cueTrack)
            key += QStringLiteral("#%1").arg(listed.name);
        if (seen.contains(key))
            rows.push_back(row);
        else
            seen.insert(key);
    }
    return rows;
}

ListTotals FileListModel::totalsOf(const std::vector<int>& rows) const {
    ListTotals totals;
    for (int row : rows) {
        // Counted before the lookup, so in a three-row list the rows {0, 99} give two files but
        // only row 0's size and duration. A repeated row is added each time.
        ++totals.fileCount;
        if (const MediaEntry* picked = entry(row)) {
            totals.totalSizeMB += picked->sizeMB;
            totals.totalDuration += picked->duration;
        }
    }
    return totals;
}

// The callbacks look rows up by their current index without a check, so the vector must stay
// unchanged until the whole order is worked out; only then is it rearranged.
void FileListModel::sortRows(int first, int last) {
    const std::vector<int> order = SortedRowOrder(
        rowCount(), first, last, m_sortOrder,
        [this](int a, int b, int column) { return CompareEntries(row(a).entry, row(b).entry, column); },
        [this](int r, int column) { return row(r).cellText(column); });
    if (order.empty())
        return;
    applyRowOrder(m_rows, order);
}
