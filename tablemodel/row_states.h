// The state filters of the list's rows (selected, focused, and "checked", which the list never has) over
// the selection model that a view keeps for a table model. Headless, so the list's commands that pick
// rows by state can be driven without a window.
#pragma once

#include <QItemSelectionModel>
#include <vector>

enum RowState : int {
    ROW_ALL = 0x01,
    ROW_SELECTED = 0x02,
    ROW_UNSELECTED = 0x04,
    ROW_CHECKED = 0x08,
    ROW_UNCHECKED = 0x10,
    ROW_FOCUSED = 0x20,
    ROW_UNFOCUSED = 0x40,
};

// The states of a row, 0 for a row that does not exist.
int GetRowStates(const QItemSelectionModel& selection, int row);
// Selects, deselects, focuses or unfocuses a row as the flags ask; false for a missing row or no flags.
bool SetRowStates(QItemSelectionModel& selection, int row, int flags);
// Whether a row's states pass a filter: ROW_ALL passes every row, otherwise every filter bit must be set.
bool RowMatches(int filter, int states);
// Gives every row that passes the filter the flags; returns how many did.
int SetAllRowStates(QItemSelectionModel& selection, int filter, int flags);
int CountRows(const QItemSelectionModel& selection, int filter);
// The first row after `after` that passes the filter, or -1.
int FindNextRow(const QItemSelectionModel& selection, int filter, int after);
// Every row that passes the filter, in order.
std::vector<int> RowsMatching(const QItemSelectionModel& selection, int filter);
