/*
 * Keeps a flat table of heap-allocated rows and answers a Qt view's questions about texts,
 * colours, icons and alignment from it. Each structural change runs between the matching Qt begin
 * and end calls, or layout signals, so that attached views and persistent indexes stay in step.
 * Texts and colours are read by column number without a size check, so the code that adds rows and
 * columns has to keep them as long as the column list. Icons are the exception: their list may be
 * shorter.
 */
#include "controls/report_list/report_model.h"

#include <QBrush>

// A valid parent is a cell, and cells have no children, so the count there is 0.
int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const ReportRow& cells = *m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cells.texts[column];
    case Qt::ForegroundRole:
        if (cells.textColors[column].isValid())
            return QBrush(cells.textColors[column]);
        // The row colours are light whatever the desktop's theme, so the default text is dark on them.
        if (cells.backgroundColors[column].isValid())
            return QBrush(Qt::black);
        return {};
    case Qt::BackgroundRole:
        if (cells.backgroundColors[column].isValid())
            return QBrush(cells.backgroundColors[column]);
        return {};
    case Qt::DecorationRole:
        // A row's icon list may end before this column, which means no icon.
        if (size_t(column) < cells.images.size() && !cells.images[column].isNull())
            return cells.images[column];
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_columns[column].alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[section].alignment | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

int ReportModel::insertColumn(int index, const Column& column) {
    index = std::clamp(index, 0, int(m_columns.size()));
    beginInsertColumns({}, index, index);
    m_columns.insert(m_columns.begin() + index, column);
    for (auto& row : m_rows) {
        row->texts.insert(row->texts.begin() + index, QString());
        row->textColors.insert(row->textColors.begin() + index, QColor());
        row->backgroundColors.insert(row->backgroundColors.begin() + index, QColor());
        // An icon list that ends at or before the new column has nothing to shift. With one icon,
        // a column inserted at 0 moves it to column 1, while one inserted at 1 leaves it alone.
        if (size_t(index) < row->images.size())
            row->images.insert(row->images.begin() + index, QIcon());
    }
    endInsertColumns();
    return index;
}

int ReportModel::insertRow(int index, std::any userData, std::vector<QString> texts, QIcon firstImage) {
    index = std::clamp(index, 0, int(m_rows.size()));
    auto row = std::make_unique<ReportRow>(int(m_columns.size()));
    row->userData = std::move(userData);
    // Pads missing texts with empty ones and drops surplus ones, so data() can index by any
    // column.
    texts.resize(m_columns.size());
    row->texts = std::move(texts);
    if (!firstImage.isNull())
        row->images.assign(1, std::move(firstImage));
    beginInsertRows({}, index, index);
    m_rows.insert(m_rows.begin() + index, std::move(row));
    endInsertRows();
    return index;
}

// The count must be at least 1, because Qt is given an inclusive last row.
void ReportModel::removeRows(int first, int count) {
    beginRemoveRows({}, first, first + count - 1);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
    endRemoveRows();
}

void ReportModel::removeAllRows() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ReportModel::moveRow(int from, int to) {
    // Qt counts the destination before the move: one further down when moving down.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    auto row = std::move(m_rows[from]);
    // Erasing first makes `to` the final index: moving 1 to 3 in A B C D leaves A C D, then gives
    // A C D B. The two indexes must differ, since Qt rejects a move onto itself.
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(row));
    endMoveRows();
}

// The order must name each old row exactly once: a repeated index would take a row already moved
// out and leave a null pointer.
void ReportModel::reorderRows(const std::vector<int>& order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<std::unique_ptr<ReportRow>> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newIndexOf(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(m_rows[order[i]]));
        // The inverse of the order, for translating old positions: {2, 0, 1} gives {1, 2, 0}, so a
        // selection on old row 2 follows it to row 0.
        newIndexOf[order[i]] = int(i);
    }
    m_rows = std::move(sorted);

    // Read after the first layout signal, because views may create persistent indexes in response
    // to it. Both lists must pair up entry by entry.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.append(index(newIndexOf[old.row()], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ReportModel::cellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn) {
    // An empty table has no valid index to report.
    if (m_rows.empty() || m_columns.empty())
        return;
    emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn));
}
