// ReportModel: a plain table that the report list's tests show in the list, since the list itself has
// no rows of its own: per row the caller's data, the cell texts and their colours, sorted by the list's
// rules with an optional comparison of the caller's data.
#pragma once

#include "tablemodel/sorted_table_model.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One row: the caller's data and what each cell shows. The row owns its user data; it goes with the
// row. An invalid colour stands for the system's default.
struct ReportRow {
    std::any userData;
    std::vector<QString> texts;
    std::vector<QColor> textColors;

    explicit ReportRow(int columnCount) : texts(columnCount), textColors(columnCount) {}
};

class ReportModel : public SortedTableModel {
    Q_OBJECT
public:
    // True for the rows the marker picks.
    static constexpr int MarkedRole = Qt::UserRole + 1;

    // Compares two rows in one column: -1, 0 or 1, or nothing to have the cell texts compared.
    using RowComparer = std::function<std::optional<int>(const ReportRow& a, const ReportRow& b, int column)>;
    // Whether a row takes the marked background colour.
    using RowMarker = std::function<bool(const ReportRow& row)>;

    using SortedTableModel::SortedTableModel;

    void setComparer(RowComparer comparer) { m_comparer = std::move(comparer); }
    void setMarker(RowMarker marker) { m_marker = std::move(marker); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertColumns(int column, int count, const QModelIndex& parent = {}) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild) override;

    // Inserts a whole row at once: its cell texts in column order (missing ones empty) and its data.
    // Cheaper than filling a new row cell by cell: the view hears of the row once.
    int insertRow(int index, std::any userData, std::vector<QString> texts = {});
    // Rows are checked by the caller.
    ReportRow& row(int index) { return *m_rows[size_t(index)]; }
    const ReportRow& row(int index) const { return *m_rows[size_t(index)]; }

    const SortOrder& sortOrder() const override { return m_sortOrder; }
    void setSortOrder(SortOrder order) override { m_sortOrder = std::move(order); }
    void sortRows(int first, int last) override;

private:
    struct Column {
        QString title;
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    std::vector<Column> m_columns;
    std::vector<std::unique_ptr<ReportRow>> m_rows;
    SortOrder m_sortOrder;
    RowComparer m_comparer;
    RowMarker m_marker;
};
