// ReportModel: the rows and columns behind the report list. The list view shows it; the control
// (CReportCtrl) is the only writer.
#pragma once

#include "controls/report_list/report_types.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

class ReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString title;
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int insertColumn(int index, const Column& column);
    const Column& column(int index) const { return m_columns[index]; }

    // Rows; indexes are checked by the control.
    // Inserts a row with its cell texts (missing ones empty) and data.
    int insertRow(int index, std::any userData, std::vector<QString> texts = {}, QIcon firstImage = {});
    void removeRows(int first, int count);
    void removeAllRows();
    void moveRow(int from, int to);
    ReportRow& row(int index) { return *m_rows[index]; }
    const ReportRow& row(int index) const { return *m_rows[index]; }

    // Puts the rows into the given order (order[i] is the old index of the new row i); selection and
    // focus follow their rows.
    void reorderRows(const std::vector<int>& order);

    // Tells the view that cells of one row, of one column or of every row changed.
    void cellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn);

private:
    std::vector<Column> m_columns;
    std::vector<std::unique_ptr<ReportRow>> m_rows;
};
