// The report list's sort: a quicksort of row indexes with the list's comparison, and the byte-wise
// comparison of cell texts in the locale's 8-bit encoding.
#pragma once

#include "controls/report_list/report_model.h"
#include "controls/report_list/sort_order.h"

#include <QByteArray>
#include <QFile>
#include <functional>
#include <vector>

// Sorts the row indexes in place. Quicksort with the middle element as pivot and Hoare's partition; in
// descending order the two tests swap. Not stable: rows equal on every key may change places.
void QuickSortRows(std::vector<int>& rows, bool ascending, const std::function<int(int a, int b)>& compare);

// -1, 0 or 1 for the first difference of two byte strings taken as unsigned characters; a string that
// ends first sorts first. So "Zeta" comes before "alpha".
int CompareBytes(const QByteArray& a, const QByteArray& b);

// The cell texts of the sort order's columns in the locale's 8-bit encoding, indexed [column][row], so
// a sort encodes each text once instead of at every comparison.
template <class Comparer>
std::vector<std::vector<QByteArray>> EncodeSortTexts(const ReportModel& model, const SortOrder& order,
                                                     const Comparer&) {
    std::vector<std::vector<QByteArray>> texts(model.columnCount());
    for (const ColumnSortInfo& key : order) {
        if (key.column < 0 || key.column >= model.columnCount() || !texts[key.column].empty())
            continue;
        texts[key.column].reserve(model.rowCount());
        for (int row = 0; row < model.rowCount(); ++row)
            texts[key.column].push_back(QFile::encodeName(model.row(row).texts[key.column]));
    }
    return texts;
}
