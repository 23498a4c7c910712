// The list's sort: a quicksort of row indexes under a multi-key comparison, where a column compares
// either the rows' own values or their texts byte-wise in the locale's 8-bit encoding. Every table model
// that the report list sorts uses it (the file list model, the tests' plain table), so all sort alike.
#pragma once

#include "tablemodel/sort_order.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Sorts the row indexes in place. Quicksort with the middle element as pivot and Hoare's partition; in
// descending order the two tests swap. Not stable: rows equal on every key may change places.
void QuickSortRows(std::vector<int>& rows, bool ascending, const std::function<int(int a, int b)>& compare);

// -1, 0 or 1 for the first difference of two byte strings taken as unsigned characters; a string that
// ends first sorts first. So "Zeta" comes before "alpha".
int CompareBytes(const QByteArray& a, const QByteArray& b);

// Compares two rows in one column: -1, 0 or 1, or nothing to have the cell texts compared.
using RowValueComparer = std::function<std::optional<int>(int rowA, int rowB, int column)>;
using RowCellText = std::function<QString(int row, int column)>;

// The order of the rows after sorting first..last by the sort order: order[i] is the old index of the
// new row i; the rows outside the range keep their places. Every key follows the primary key's
// direction; a tie on one key goes to the next. Empty when the range holds fewer than two rows or the
// sort order is empty.
std::vector<int> SortedRowOrder(int rowCount, int first, int last, const SortOrder& order,
                                const RowValueComparer& compareValues, const RowCellText& cellText);
