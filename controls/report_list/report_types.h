// The vocabulary of the report list: a column's visibility, and (from the generic table model) the sort keys
// and the row state flags that act both as filters and as change requests.
#pragma once

#include "tablemodel/row_states.h"
#include "tablemodel/sort_order.h"

#include <cstdint>

// One per column.
struct ColumnState {
    bool visible = true;
    int32_t savedWidth = 0;    // the width to give back when the column is shown again
    int32_t restoreLimit = -1; // the column count once hidden: showing it again moves it to the right end
};
