// The list's sort order (at most six keys, primary first), the header-click rule that changes it, and
// the stored forms of the sort order and of the column layout.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

// One sort key; also its stored form, 8 bytes.
struct ColumnSortInfo {
    int32_t column = 0;
    int32_t ascending = 1; // 1 ascending, 0 descending

    bool operator==(const ColumnSortInfo&) const = default;
};

using SortOrder = std::vector<ColumnSortInfo>;

inline constexpr int kMostSortKeys = 6;

// A click on column c: c moves to the front; it reverses when it already was the primary key, keeps
// its stored direction when it was a secondary key, and starts ascending when it is new. The oldest
// keys beyond six drop off.
void ApplyColumnClick(SortOrder& order, int column);

// "SortEx": the entries in order, 8 bytes each (column, ascending; little-endian 32-bit), no header.
QByteArray SortOrderToBytes(const SortOrder& order);
// Accepts only whole records of distinct columns below columnCount with a direction of 0 or 1, at most
// six; anything else is nothing, and the caller uses its default.
std::optional<SortOrder> SortOrderFromBytes(const QByteArray& bytes, int columnCount);

// "Column": one 8-byte record per column in column order (visible 0 or 1, width), no header.
struct StoredColumn {
    bool visible = true;
    int32_t width = 0;
};
QByteArray ColumnsToBytes(const std::vector<StoredColumn>& columns);
// Accepts only a value of exactly 8 × columnCount bytes whose visible fields are 0 or 1 and whose
// widths are not negative; anything else is nothing. The first two columns (Name and Path) always
// come back visible: they cannot be hidden, so a stored "hidden" could never be undone.
std::optional<std::vector<StoredColumn>> ColumnsFromBytes(const QByteArray& bytes, int columnCount,
                                                          int alwaysVisibleColumns = 2);
