/*
 * Keeps a table in memory and answers the view's questions about it. Each row is a separate heap
 * object holding one text and one colour per column, and the insert functions keep those lengths
 * equal to the column count, since cells are read and written without a further range check.
 * Changes to the structure are bracketed by Qt's begin and end calls, and changes to cells or
 * headers are signalled afterwards, so attached views stay in step. Sorting works out a new order
 * first and then rearranges the row pointers.
 */
#include "tests/support/report_model.h"

#include "tablemodel/row_sort.h"

#include <QBrush>
#include <algorithm>

int ReportModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so just the invalid root index has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const ReportRow& cells = *m_rows[size_t(index.row())];
    const auto column = size_t(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cells.texts[column];
    case Qt::ForegroundRole:
        // An empty variant leaves the choice of colour to the view; an invalid colour wrapped in a
        // brush would not.
        return cells.textColors[column].isValid() ? QVariant(QBrush(cells.textColors[column])) : QVariant();
    case Qt::TextAlignmentRole:
        // The columns store what the caller gave; vertical centring is added on reading, here and
        // in the header.
        return QVariant::fromValue(m_columns[column].alignment | Qt::AlignVCenter);
    case MarkedRole:
        // Without a marker the answer is false, not an empty variant.
        return m_marker && m_marker(cells);
    default:
        return {};
    }
}

bool ReportModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    ReportRow& cells = *m_rows[size_t(index.row())];
    const auto column = size_t(index.column());
    // Both roles share one text, so setting either changes what the other returns.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        cells.texts[column] = value.toString();
    else if (role == Qt::ForegroundRole)
        cells.textColors[column] = value.value<QColor>();
    else
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    // A title may be set under the edit role too, but is given back under the display role alone.
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[size_t(section)].alignment | Qt::AlignVCenter);
    return {};
}

bool ReportModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return false;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        m_columns[size_t(section)].title = value.toString();
    else if (role == Qt::TextAlignmentRole)
        m_columns[size_t(section)].alignment = value.value<Qt::Alignment>();
    else
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

bool ReportModel::insertColumns(int column, int count, const QModelIndex& parent) {
    // A column equal to the count is allowed and appends.
    if (parent.isValid() || count <= 0 || column < 0 || column > int(m_columns.size()))
        return false;
    beginInsertColumns({}, column, column + count - 1);
    m_columns.insert(m_columns.begin() + column, size_t(count), Column{});
    // Existing rows get empty cells at the same place, so their texts stay under their own
    // columns.
    for (auto& row : m_rows) {
        row->texts.insert(row->texts.begin() + column, size_t(count), QString());
        row->textColors.insert(row->textColors.begin() + column, size_t(count), QColor());
    }
    endInsertColumns();
    return true;
}

bool ReportModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || count <= 0 || row < 0 || row > rowCount())
        return false;
    beginInsertRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_rows.insert(m_rows.begin() + row + i, std::make_unique<ReportRow>(int(m_columns.size())));
    endInsertRows();
    return true;
}

int ReportModel::insertRow(int index, std::any userData, std::vector<QString> texts) {
    // Unlike insertRows, which refuses an index out of range, this moves it to the nearest end: in
    // a list of 3 rows, 9 becomes 3 and appends.
    index = std::clamp(index, 0, int(m_rows.size()));
    auto row = std::make_unique<ReportRow>(int(m_columns.size()));
    row->userData = std::move(userData);
    // With 3 columns, one text is followed by two empty ones; texts beyond the last column are cut
    // off.
    texts.resize(m_columns.size());
    row->texts = std::move(texts);
    // The row is complete before it is announced, so a view that reads it at once finds its final
    // texts and no dataChanged is needed.
    beginInsertRows({}, index, index);
    m_rows.insert(m_rows.begin() + index, std::move(row));
    endInsertRows();
    return index;
}

bool ReportModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || count <= 0 || row < 0 || row + count > rowCount())
        return false;
    // Qt takes the last row as inclusive: 3 rows from row 2 are 2 to 4.
    beginRemoveRows({}, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

bool ReportModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                           const QModelIndex& destinationParent, int destinationChild) {
    return moveOneRow(m_rows, sourceParent, sourceRow, count, destinationParent, destinationChild);
}

void ReportModel::sortRows(int first, int last) {
    const std::vector<int> order = SortedRowOrder(
        rowCount(), first, last, m_sortOrder,
        [this](int a, int b, int column) {
            // No result, or no comparer at all, leaves the decision to the cell texts.
            return m_comparer ? m_comparer(row(a), row(b), column) : std::nullopt;
        },
        [this](int r, int column) {
            // The sort order is stored unchecked and may name a column past the last one; its
            // cells then count as empty texts.
            return column < columnCount() ? row(r).texts[size_t(column)] : QString();
        });
    if (order.empty())
        return;
    applyRowOrder(m_rows, order);
}
