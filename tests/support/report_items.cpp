/*
 * Changes a report list's columns, rows and cells, mostly through the model that the list shows.
 * ShowReportModel has to come first, because the other functions reach the model through the list
 * and a list without columns takes no rows.
 */
#include "tests/support/report_items.h"

#include <algorithm>

void ShowReportModel(CReportCtrl& list, ReportModel& model, const std::vector<ReportColumn>& columns) {
    model.insertColumns(0, int(columns.size()));
    for (int column = 0; column < int(columns.size()); ++column) {
        const ReportColumn& wanted = columns[size_t(column)];
        model.setHeaderData(column, Qt::Horizontal, wanted.title, Qt::EditRole);
        model.setHeaderData(column, Qt::Horizontal, QVariant::fromValue(wanted.alignment),
                            Qt::TextAlignmentRole);
    }
    list.setModel(&model);
    // Widths belong to the list, which has these columns only once the model is set.
    for (int column = 0; column < int(columns.size()); ++column)
        list.initColumn(column, columns[size_t(column)].width);
}

int InsertReportItem(CReportCtrl& list, int index, const QString& text) {
    if (list.GetColumnCount() == 0)
        return -1;
    list.EndEdit(false);
    const int row = std::clamp(index, 0, list.rowCount());
    if (!list.model()->insertRow(row))
        return -1;
    list.model()->setData(list.model()->index(row, 0), text);
    return row;
}

bool SetCellNumber(CReportCtrl& list, int row, int column, double value, int decimals) {
    QString text;
    if (decimals >= 0) {
        text = QString::asprintf("%.*f", decimals, value);
    } else {
        text = QString::asprintf("%f", value);
        // Zeros go first and stop at the point, so 10.000000 becomes "10." and then "10", keeping
        // its own zero; 2.500000 becomes "2.5".
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        while (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return list.SetCellText(row, column, text);
}

void SetCellTextColor(CReportCtrl& list, int row, int column, const QColor& color) {
    const int rows = list.rowCount();
    const int columns = list.GetColumnCount();
    // An index out of range widens the loop: with 5 rows, row 2 covers just row 2, while -1 or 5
    // covers rows 0 to 4.
    const bool oneRow = row >= 0 && row < rows;
    const bool oneColumn = column >= 0 && column < columns;
    for (int r = oneRow ? row : 0; r < (oneRow ? row + 1 : rows); ++r)
        for (int c = oneColumn ? column : 0; c < (oneColumn ? column + 1 : columns); ++c)
            list.model()->setData(list.model()->index(r, c), color, Qt::ForegroundRole);
}

int DeleteRows(CReportCtrl& list, int filter) {
    list.EndEdit(false);
    QAbstractItemModel& model = *list.model();
    // Tested before the row states, so other bits given with ROW_ALL make no difference.
    if (filter & ROW_ALL) {
        const int count = list.rowCount();
        if (count > 0)
            model.removeRows(0, count);
        return count;
    }
    // Runs of matching rows go at once, from the bottom up so the indexes above stay valid.
    int deleted = 0;
    int row = list.rowCount() - 1;
    while (row >= 0) {
        if (!RowMatches(filter, list.GetRowStates(row))) {
            --row;
            continue;
        }
        // With rows 2 to 4 matching, row is 4 and first goes down to 2; three rows are removed and
        // the search goes on at row 1.
        int first = row;
        while (first > 0 && RowMatches(filter, list.GetRowStates(first - 1)))
            --first;
        model.removeRows(first, row - first + 1);
        deleted += row - first + 1;
        row = first - 1;
    }
    return deleted;
}
