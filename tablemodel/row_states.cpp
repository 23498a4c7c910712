/*
 * Reads and changes row states directly on the selection model, with no copy kept here.
 * GetRowStates turns selection and current index into flags, RowMatches tests them against a
 * filter, and the counting, searching and bulk functions combine the two row by row. A selection
 * without a model counts as having no rows.
 */
#include "tablemodel/row_states.h"

#include <algorithm>

namespace {
int RowCount(const QItemSelectionModel& selection) {
    return selection.model() ? selection.model()->rowCount() : 0;
}
} // namespace

int GetRowStates(const QItemSelectionModel& selection, int row) {
    if (row < 0 || row >= RowCount(selection))
        return 0;
    const bool selected = selection.isRowSelected(row, {});
    const QModelIndex current = selection.currentIndex();
    // Focus belongs to the row of the current index, whichever column that index is in.
    const bool focused = current.isValid() && current.row() == row;
    // The list has no check boxes, so no row is ever checked.
    return (selected ? ROW_SELECTED : ROW_UNSELECTED) | ROW_UNCHECKED |
           (focused ? ROW_FOCUSED : ROW_UNFOCUSED);
}

bool SetRowStates(QItemSelectionModel& selection, int row, int flags) {
    if (row < 0 || row >= RowCount(selection) || flags == 0)
        return false;
    const QModelIndex index = selection.model()->index(row, 0);
    // Selecting comes before deselecting, so a call with both flags leaves the row deselected.
    if (flags & ROW_SELECTED)
        selection.select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (flags & ROW_UNSELECTED)
        selection.select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // NoUpdate moves the focus without changing which rows are selected.
    if (flags & ROW_FOCUSED)
        selection.setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if ((flags & ROW_UNFOCUSED) && selection.currentIndex().row() == row)
        selection.setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    return true;
}

bool RowMatches(int filter, int states) {
    if (filter == 0)
        return false;
    // The filter 0x22 (selected and focused) passes the states 0x32 but not 0x52, which lacks the
    // focus bit.
    return (filter & ROW_ALL) || (states & filter) == filter;
}

int SetAllRowStates(QItemSelectionModel& selection, int filter, int flags) {
    if (filter == 0 || flags == 0)
        return 0;
    int touched = 0;
    // Each row is judged just before its own change, so focus moved by an earlier row already
    // counts for the later ones.
    for (int row = 0; row < RowCount(selection); ++row)
        if (RowMatches(filter, GetRowStates(selection, row))) {
            SetRowStates(selection, row, flags);
            ++touched;
        }
    return touched;
}

int CountRows(const QItemSelectionModel& selection, int filter) {
    if (filter == ROW_ALL)
        return RowCount(selection);
    int count = 0;
    for (int row = 0; row < RowCount(selection); ++row)
        count += RowMatches(filter, GetRowStates(selection, row)) ? 1 : 0;
    return count;
}

// Passing -1 starts at row 0, and passing the last result continues the search, as RowsMatching
// does.
int FindNextRow(const QItemSelectionModel& selection, int filter, int after) {
    for (int row = std::max(after + 1, 0); row < RowCount(selection); ++row)
        if (RowMatches(filter, GetRowStates(selection, row)))
            return row;
    return -1;
}

std::vector<int> RowsMatching(const QItemSelectionModel& selection, int filter) {
    std::vector<int> rows;
    for (int row = FindNextRow(selection, filter, -1); row != -1; row = FindNextRow(selection, filter, row))
        rows.push_back(row);
    return rows;
}
