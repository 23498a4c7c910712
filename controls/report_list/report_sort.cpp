/*
 * Orders row indexes through a caller's comparison, leaving the rows themselves in place, and
 * compares byte strings for such a sort.
 */
#include "controls/report_list/report_sort.h"

#include <algorithm>
#include <cstring>

namespace {
void QuickSort(std::vector<int>& rows, int low, int high, bool ascending,
               const std::function<int(int, int)>& compare) {
    while (low < high) {
        int left = low;
        int right = high;
        // Copied by value, because the swaps below may move the pivot's element. The scans have no
        // bounds check: they rely on compare giving 0 for a row against itself.
        const int pivot = rows[(low + high) / 2];
        do {
            if (ascending) {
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
            // Both ends step inwards even when they meet, or the loop would not end. Two rows
            // valued 2, 1 swap, leaving left at 1 and right at 0.
            if (left <= right) {
                if (left != right)
                    std::swap(rows[left], rows[right]);
                ++left;
                --right;
            }
        } while (left <= right);
        // Recurse into the left part, loop on the right one.
        if (low < right)
            QuickSort(rows, low, right, ascending, compare);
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
    // "ab" and "abc" tie over the 2 common bytes, so the lengths decide and give -1.
    const int result = std::memcmp(a.constData(), b.constData(), size_t(common));
    if (result != 0)
        return result < 0 ? -1 : 1;
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
