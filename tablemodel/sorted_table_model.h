// SortedTableModel: the part of a sortable table model that puts its rows into a new order, so that
// every model the report list sorts rearranges rows, selection and focus alike.
#pragma once

#include "tablemodel/sortable_rows.h"

#include <QAbstractTableModel>
#include <vector>

class SortedTableModel : public QAbstractTableModel, public SortableRows {
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // Moves one row of `rows` the way QAbstractItemModel::moveRows counts: destinationChild is the row
    // it goes before, counted before the move. Views keep its selection and focus.
    template <class Row>
    bool moveOneRow(std::vector<Row>& rows, const QModelIndex& sourceParent, int sourceRow, int count,
                    const QModelIndex& destinationParent, int destinationChild) {
        const int rowTotal = int(rows.size());
        if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || sourceRow < 0 ||
            sourceRow >= rowTotal || destinationChild < 0 || destinationChild > rowTotal)
            return false;
        // Qt counts the destination before the move: one further down when moving down.
        const int to = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
        if (to == sourceRow)
            return true;
        if (!beginMoveRows({}, sourceRow, sourceRow, {}, destinationChild))
            return false;
        Row moved = std::move(rows[size_t(sourceRow)]);
        rows.erase(rows.begin() + sourceRow);
        rows.insert(rows.begin() + to, std::move(moved));
        endMoveRows();
        return true;
    }

    // Puts `rows` into `order` (order[i] is the old index of the new row i, as SortedRowOrder gives
    // it). Views keep their selection and focus on the same rows, wherever those land.
    template <class Row> void applyRowOrder(std::vector<Row>& rows, const std::vector<int>& order) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        std::vector<int> newIndexOf(rows.size());
        for (size_t i = 0; i < order.size(); ++i) {
            sorted.push_back(std::move(rows[size_t(order[i])]));
            newIndexOf[size_t(order[i])] = int(i);
        }
        rows = std::move(sorted);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& old : before)
            after.append(index(newIndexOf[size_t(old.row())], old.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
};
