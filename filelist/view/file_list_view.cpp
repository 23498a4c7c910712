/*
 * Puts the rows of m_model on screen and reports their totals as status-pane texts: pane 0 for the
 * whole list, pane 1 for the selection. Methods that add, mark or clear rows call EndEdit first,
 * then change the model. restoreLayout creates the columns that the width, visibility, sort and
 * arrow code works on. m_state, set from outside, decides whether a selection change is counted.
 */
#include "filelist/view/file_list_view.h"

#include "controls/text/message_box.h"
#include "filelist/file_list_columns.h"

#include <algorithm>

namespace {
// Indexed by column number. A surplus width fails to compile, but a missing one silently becomes
// 0.
constexpr int kColumnWidths[kFileListColumnCount] = {150, 150, 65,  100, 110, 110, 110, 85, 150,
                                                     70,  65,  110, 85,  120, 88,  96,  88, 88};
} // namespace

FileListView::FileListView(QWidget* parent) : CReportCtrl(parent) {
    setModel(&m_model);
    setMarkerRole(FileListModel::UnreadableRole);
    setWarningRole(FileListModel::TextInRedRole, Qt::red);
    setDragEnabled(true);
    m_statusTimer.setSingleShot(true);
    // The text is built when the timer fires, so it shows the totals of that moment, not those at
    // the start.
    connect(&m_statusTimer, &QTimer::timeout, this,
            [this] { emit paneTextChanged(0, ListTotalsText(totals()), true); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileListView::onSelectionChanged);
    // Every sort, a header click's too, leaves the arrow at the column it sorted by.
    connect(this, &CReportCtrl::sorted, this, &FileListView::showSortArrow);
}

int FileListView::defaultColumnWidth(int column) {
    return kColumnWidths[column];
}

Qt::Alignment FileListView::columnAlignment(int column) {
    return FileListModel::columnAlignment(column);
}

void FileListView::restoreLayout(const std::optional<QByteArray>& columnValue,
                                 const std::optional<QByteArray>& sortValue) {
    // Widths come from the stored value for all columns or for none; a value that cannot be parsed
    // is never mixed with defaults.
    const auto stored = columnValue ? ColumnsFromBytes(*columnValue, kFileListColumnCount) : std::nullopt;
    for (int column = 0; column < kFileListColumnCount; ++column)
        initColumn(column, stored ? (*stored)[column].width : defaultColumnWidth(column));
    if (stored)
        for (int column = 0; column < kFileListColumnCount; ++column)
            if (!(*stored)[column].visible)
                ShowColumn(column, false);
    SetSortable(true);
    const auto order = sortValue ? SortOrderFromBytes(*sortValue, kFileListColumnCount) : std::nullopt;
    // The fallback sorts by column 0, ascending: a nonzero second number means ascending, as
    // showSortArrows reads it.
    setSortOrder(order.value_or(SortOrder{{0, 1}}));
    // Renaming a file edits its name in place.
    SetEditable(true);
    AddEditableColumn(ColumnName);
    SetShowHint(true);
}

QByteArray FileListView::columnValue() const {
    std::vector<StoredColumn> columns;
    for (int column = 0; column < GetColumnCount(); ++column)
        columns.push_back({IsColumnVisible(column), storedColumnWidth(column)});
    return ColumnsToBytes(columns);
}

QByteArray FileListView::sortValue() const {
    return SortOrderToBytes(sortOrder());
}

int FileListView::addRow() {
    EndEdit(false);
    return m_model.appendEmptyRow();
}

void FileListView::appendRow(const MediaRow& read, const QIcon& icon) {
    EndEdit(false);
    // A null icon is passed as an empty QVariant, so the model gets no icon value at all instead
    // of an icon without a picture.
    m_model.append(read, icon.isNull() ? QVariant() : QVariant(icon));
}

void FileListView::markUnreadable(int row) {
    EndEdit(false);
    m_model.markUnreadable(row);
}

QString FileListView::rowPath(int row) const {
    return m_model.validRow(row) ? m_model.row(row).path() : QString();
}

void FileListView::RemoveListRow(int row) {
    if (!entry(row))
        return;
    DeleteRow(row, false);
}

void FileListView::removeListRows(const std::vector<int>& rows) {
    // Returns before EndEdit, so a command with nothing to remove leaves a running edit open.
    if (rows.empty())
        return;
    EndEdit(false);
    m_model.removeListRows(rows);
}

void FileListView::ClearList() {
    EndEdit(false);
    m_model.clear();
    emit paneTextChanged(0, QStringLiteral("No file"), true);
}

void FileListView::RefreshTotals() {
    const QString text = ListTotalsText(totals());
    ColorizeRows(false);
    emit paneTextChanged(0, text, true);
    ShowSelectionTotals();
}

void FileListView::ShowSelectionTotals() {
    // Counted anew from the selected rows on each call, whereas totals() hands out what the model
    // already holds.
    const ListTotals selected = m_model.totalsOf(RowsMatching(*selectionModel(), ROW_SELECTED));
    emit paneTextChanged(1, SelectionTotalsText(selected), false);
}

void FileListView::showLoadedTotals() {
    emit paneTextChanged(0, ListTotalsText(totals()), true);
    emit paneTextChanged(1, QStringLiteral(" No file selected"), false);
    emit paneTooltipChanged(1, QStringLiteral("No file selected"));
}

void FileListView::showSortArrows() {
    // With no sort order, column -1 matches no header, so every arrow is cleared.
    const ColumnSortInfo primary = sortOrder().empty() ? ColumnSortInfo{-1, 1} : sortOrder().front();
    showSortArrow(primary.column, primary.ascending != 0);
}

void FileListView::showSortArrow(int sortColumn, bool ascending) {
    // Every header is written, which also removes the previous arrow. Sorting column 3 descending
    // gives it image 2 and all others 0.
    for (int column = 0; column < GetColumnCount(); ++column)
        SetHeaderImage(column, column == sortColumn ? (ascending ? 1 : 2) : 0);
}

void FileListView::startStatusTimer() {
    // Starting a running timer restarts it, so calls in quick succession end in one update.
    m_statusTimer.start(100);
}

// The base class is not called, so without a handler a drag does nothing.
void FileListView::startDrag(Qt::DropActions) {
    if (m_dragHandler)
        m_dragHandler();
}

void FileListView::sortFinished() {
    // Only Cancelling ends here; a sort during Loading or Removing must not make the list look
    // idle.
    if (m_state == FileListState::Cancelling)
        m_state = FileListState::Idle;
}

void FileListView::onSelectionChanged() {
    // Pane 1 keeps its old text meanwhile, so whoever ends the busy phase has to refresh it, as
    // the loader does through showLoadedTotals.
    if (!isIdle() || m_selectionCommandRunning)
        return;
    ShowSelectionTotals();
}

void ListRowWriter::setCellText(FileListColumn column, const QString& text) {
    // m_row is fixed at construction, so a writer must not be used after a sort or removal has
    // moved its row.
    m_list.SetCellText(m_row, column, text);
}

void ListRowWriter::markUnreadable() {
    m_list.markUnreadable(m_row);
}

void ListRowWriter::showMessage(const QString& text, MessageIcon icon) {
    ShowMessageBox(
        m_list.window(),
        {.icon = icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, .text = text});
}
