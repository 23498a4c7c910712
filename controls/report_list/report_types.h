// The vocabulary of the report list: one row's record, a sort key, a column's visibility and the row
// state flags that act both as filters and as change requests.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <any>
#include <atomic>
#include <cstdint>
#include <vector>

// One row: the caller's data and what each cell shows. The row owns its user data; it goes with the
// row. An invalid colour stands for the system's default (window text, window).
struct ReportRow {
    std::any userData;
    std::vector<QString> texts;
    std::vector<QColor> textColors;
    std::vector<QColor> backgroundColors;
    std::vector<QIcon> images; // empty until a cell gets an image

    explicit ReportRow(int columnCount)
        : texts(columnCount), textColors(columnCount), backgroundColors(columnCount) {}
};

// One sort key; also its stored form, 8 bytes.
struct ColumnSortInfo {
    int32_t column = 0;
    int32_t ascending = 1; // 1 ascending, 0 descending

    bool operator==(const ColumnSortInfo&) const = default;
};

// One per column.
struct ColumnState {
    bool visible = true;
    int32_t savedWidth = 0;    // the width to give back when the column is shown again
    int32_t restoreLimit = -1; // the column count once hidden: showing it again moves it to the right end
};

enum RowState : int {
    ROW_ALL = 0x01,
    ROW_SELECTED = 0x02,
    ROW_UNSELECTED = 0x04,
    ROW_CHECKED = 0x08,
    ROW_UNCHECKED = 0x10,
    ROW_FOCUSED = 0x20,
    ROW_UNFOCUSED = 0x40,
};

// Set while a sort rewrites the rows, so the owner ignores the selection changes that produces.
// Written and read on the user-interface thread only.
inline std::atomic<bool> ListBusyFlag{false};
