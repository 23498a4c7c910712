/*
 * Orders table rows by sorting their indexes; the rows themselves are not touched here.
 * SortedRowOrder encodes the cell texts of the sort columns, builds a comparison that walks the
 * sort keys, and hands the index range to QuickSortRows. That comparison refers to the texts, the
 * key list and the caller's callbacks by reference, so it is valid only during the call.
 */
#include "tablemodel/row_sort.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace {
void QuickSort(std::vector<int>& rows, int low, int high, bool ascending,
               const std::function<int(int, int)>& compare) {
    while (low < high) {
        int left = low;
        int right = high;
        // The pivot is copied, because the swaps below can move it to another position.
        const int pivot = rows[(low + high) / 2];
        do {
            if (ascending) {
                // The tests are strict, so both scans stop at a row equal to the pivot; with a
                // consistent comparison this keeps them inside the range.
                while (compare(rows[left], pivot) < 0)
                    ++left;
                while (compare(rows[right], pivot) > 0)
                    --right;
            } else {
                while (compare(rows[left], pivot) > 0)
                    ++left;
                while (compare(rows[right], pivot) < 0)
                    --right;
            }
            if (left <= right) {
                if (left != right)
                    std::swap(rows[left], rows[right]);
                // Both indexes move on even when they have met, otherwise the partition loop would
                // not end.
                ++left;
                --right;
            }
        } while (left <= right);
        // Recurse into the left part, loop on the right one.
        if (low < right)
            QuickSort(rows, low, right, ascending, compare);
        // Ascending values 3, 1, 2 take 1 as the pivot and become 1, 3, 2; the loop then goes on
        // with 3, 2.
        low = left;
    }
}
} // namespace

void QuickSortRows(std::vector<int>& rows, bool ascending, const std::function<int(int a, int b)>& compare) {
    if (rows.size() > 1)
        QuickSort(rows, 0, int(rows.size()) - 1, ascending, compare);
}

int CompareBytes(const QByteArray& a, const QByteArray& b) {
    const qsizetype common = std::min(a.size(), b.size());
    const int result = std::memcmp(a.constData(), b.constData(), size_t(common));
    if (result != 0)
        return result < 0 ? -1 : 1;
    if (a.size() == b.size())
        return 0;
    // The common part is equal here, so length decides: "ab" against "abc" gives -1.
    return a.size() < b.size() ? -1 : 1;
}

std::vector<int> SortedRowOrder(int rowCount, int first, int last, const SortOrder& order,
                                const RowValueComparer& compareValues, const RowCellText& cellText) {
    if (order.empty() || first < 0 || first >= last || last >= rowCount)
        return {};
    // Each text of a sort column is encoded once instead of at every comparison.
    std::vector<std::vector<QByteArray>> texts;
    for (const ColumnSortInfo& key : order) {
        if (key.column < 0)
            continue;
        if (size_t(key.column) >= texts.size())
            texts.resize(size_t(key.column) + 1);
        if (!texts[key.column].empty())
            continue;
        texts[key.column].reserve(size_t(rowCount));
        for (int row = 0; row < rowCount; ++row)
            texts[key.column].push_back(QFile::encodeName(cellText(row, key.column)));
    }
    const std::function<int(int, int, int, size_t)> compare = [&](int a, int b, int column, size_t depth) {
        std::optional<int> result = compareValues ? compareValues(a, b, column) : std::nullopt;
        // The texts decide only when the caller's comparer is absent or returns nothing for this
        // column.
        if (!result)
            result = CompareBytes(texts[column][a], texts[column][b]);
        if (*result == 0 && depth + 1 < order.size())
            return compare(a, b, order[depth + 1].column, depth + 1);
        return *result;
    };
    std::vector<int> range;
    for (int row = first; row <= last; ++row)
        range.push_back(row);
    const ColumnSortInfo primary = order.front();
    QuickSortRows(range, primary.ascending != 0,
                  [&, column = primary.column](int a, int b) { return compare(a, b, column, 0); });
    std::vector<int> rows(static_cast<size_t>(rowCount));
    for (int row = 0; row < rowCount; ++row)
        rows[size_t(row)] = row;
    // With five rows and the range 1..3 sorted to 3, 1, 2, the result is 0, 3, 1, 2, 4.
    std::copy(range.begin(), range.end(), rows.begin() + first);
    return rows;
}
