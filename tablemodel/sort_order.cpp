/*
 * Keeps the sort key list up to date on header clicks and converts it, and the column layout, to
 * and from bytes. Both stored forms are pairs of 32-bit values written by AppendInt32 and read
 * back by Int32At, so writer and reader must keep the same field order. Reading is all or nothing:
 * one bad record rejects the whole value.
 */
#include "tablemodel/sort_order.h"

#include <QtEndian>
#include <algorithm>

void ApplyColumnClick(SortOrder& order, int column) {
    bool ascending = true;
    const auto found =
        std::find_if(order.begin(), order.end(), [column](const auto& key) { return key.column == column; });
    if (found != order.end()) {
        const bool wasPrimary = found == order.begin();
        // With 2 ascending before 5 descending, a click on 5 gives 5 descending, 2 ascending; a
        // second click turns 5 ascending.
        ascending = wasPrimary ? !found->ascending : found->ascending != 0;
        order.erase(found);
    }
    // The old entry is already erased, so a column stays in the list only once.
    order.insert(order.begin(), ColumnSortInfo{column, ascending ? 1 : 0});
    while (order.size() > kMostSortKeys)
        order.pop_back();
}

namespace {
void AppendInt32(QByteArray& bytes, int32_t value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// Does no bounds check; callers verify the total size before they read.
int32_t Int32At(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<int32_t>(bytes.constData() + offset);
}
} // namespace

QByteArray SortOrderToBytes(const SortOrder& order) {
    QByteArray bytes;
    for (const ColumnSortInfo& key : order) {
        AppendInt32(bytes, key.column);
        AppendInt32(bytes, key.ascending);
    }
    return bytes;
}

std::optional<SortOrder> SortOrderFromBytes(const QByteArray& bytes, int columnCount) {
    // 20 bytes fail as a broken record and 56 as a seventh key; an empty value is refused too, so
    // an empty order does not survive a round trip.
    if (bytes.isEmpty() || bytes.size() % 8 != 0 || bytes.size() / 8 > kMostSortKeys)
        return std::nullopt;
    SortOrder order;
    for (qsizetype offset = 0; offset < bytes.size(); offset += 8) {
        const ColumnSortInfo key{Int32At(bytes, offset), Int32At(bytes, offset + 4)};
        const bool known =
            std::any_of(order.begin(), order.end(), [&](const auto& k) { return k.column == key.column; });
        if (key.column < 0 || key.column >= columnCount || (key.ascending != 0 && key.ascending != 1) ||
            known)
            return std::nullopt;
        order.push_back(key);
    }
    return order;
}

QByteArray ColumnsToBytes(const std::vector<StoredColumn>& columns) {
    QByteArray bytes;
    for (const StoredColumn& column : columns) {
        AppendInt32(bytes, column.visible ? 1 : 0);
        AppendInt32(bytes, column.width);
    }
    return bytes;
}

std::optional<std::vector<StoredColumn>> ColumnsFromBytes(const QByteArray& bytes, int columnCount,
                                                          int alwaysVisibleColumns) {
    if (bytes.size() != qsizetype(columnCount) * 8)
        return std::nullopt;
    std::vector<StoredColumn> columns;
    for (int i = 0; i < columnCount; ++i) {
        const int32_t visible = Int32At(bytes, i * 8);
        const int32_t width = Int32At(bytes, i * 8 + 4);
        if ((visible != 0 && visible != 1) || width < 0)
            return std::nullopt;
        // A stored 0 for one of the leading columns is accepted but comes back as visible.
        columns.push_back({visible == 1 || i < alwaysVisibleColumns, width});
    }
    return columns;
}
