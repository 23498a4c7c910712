// SortableRows: what a table model offers the report list so that the list can sort it by several keys.
// The model keeps the sort order and the comparison; the list only asks.
#pragma once

#include "tablemodel/sort_order.h"

class SortableRows {
public:
    virtual ~SortableRows() = default;

    virtual const SortOrder& sortOrder() const = 0;
    virtual void setSortOrder(SortOrder order) = 0;
    // Sorts the rows first..last by the sort order; selection and focus follow their rows.
    virtual void sortRows(int first, int last) = 0;
};
