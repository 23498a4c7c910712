// Filling and emptying a report list cell by cell through a ReportModel, as the report list's tests do.
// The program's own list never needs these: its model builds the rows. Like every change a host makes
// to the list's rows, each of them discards a running edit first.
#pragma once

#include "controls/report_list/report_ctrl.h"
#include "tests/support/report_model.h"

#include <QColor>
#include <QString>
#include <vector>

struct ReportColumn {
    QString title;
    Qt::Alignment alignment = Qt::AlignLeft;
    int width = 0;
};

// Gives an empty model these columns, shows it in the list and gives each column its width.
void ShowReportModel(CReportCtrl& list, ReportModel& model, const std::vector<ReportColumn>& columns);

// Inserts a row with the first cell's text; the index is clamped into the list. The new row's index, or
// -1 for a list without columns.
int InsertReportItem(CReportCtrl& list, int index, const QString& text);
// The number with that many decimals; with a negative count, with trailing zeros and the point dropped.
bool SetCellNumber(CReportCtrl& list, int row, int column, double value, int decimals);
// An invalid colour is the default. A row or column out of range stands for every row or column.
void SetCellTextColor(CReportCtrl& list, int row, int column, const QColor& color);
// Removes the rows that pass the state filter; returns how many went.
int DeleteRows(CReportCtrl& list, int filter);
