#include "filelist/view/file_list_view.h"

#include "controls/text/message_box.h"
#include "filelist/file_list_columns.h"

namespace {
struct ColumnLook {
    int width;
    bool right;
};

constexpr ColumnLook kColumnLooks[kFileListColumnCount] = {
    {150, false}, {150, false}, {65, true},   {100, true}, {110, false}, {110, false},
    {110, false}, {85, true},   {150, false}, {70, false}, {65, true},   {110, false},
    {85, true},   {120, true},  {88, true},   {96, true},  {88, true},   {88, true},
};

template <class T> int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The numeric columns compare the entries' values; the others their texts.
std::optional<int> CompareEntries(const ReportRow& rowA, const ReportRow& rowB, int column) {
    const auto* a = std::any_cast<MediaEntry>(&rowA.userData);
    const auto* b = std::any_cast<MediaEntry>(&rowB.userData);
    if (!a || !b)
        return std::nullopt;
    switch (column) {
    case ColumnTrack:
        if (const int byNumber = Compare(a->trackNumber, b->trackNumber))
            return byNumber;
        return Compare(a->trackTotal, b->trackTotal);
    case ColumnSize:
        return Compare(a->sizeMB, b->sizeMB);
    case ColumnFrequency:
        return Compare(a->sampleRate, b->sampleRate);
    case ColumnChannel:
        return Compare(a->channels, b->channels);
    case ColumnBitrate:
        return Compare(uint32_t(a->bitrate), uint32_t(b->bitrate));
    default:
        return std::nullopt;
    }
}

const QColor kUnreadableText = Qt::red;
} // namespace

FileListView::FileListView(QWidget* parent) : CReportCtrl(parent) {
    SetComparer(CompareEntries);
    SetMarker([](const ReportRow& row) {
        const auto* entry = std::any_cast<MediaEntry>(&row.userData);
        return entry && entry->unreadable;
    });
    setDragEnabled(true);
    m_statusTimer.setSingleShot(true);
    connect(&m_statusTimer, &QTimer::timeout, this,
            [this] { emit paneTextChanged(0, ListTotalsText(m_totals), true); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileListView::onSelectionChanged);
    // Every sort, a header click's too, leaves the arrow at the column it sorted by.
    connect(this, &CReportCtrl::sorted, this, &FileListView::showSortArrow);
}

int FileListView::defaultColumnWidth(int column) {
    return kColumnLooks[column].width;
}

Qt::Alignment FileListView::columnAlignment(int column) {
    return kColumnLooks[column].right ? Qt::AlignRight : Qt::AlignLeft;
}

void FileListView::restoreLayout(const std::optional<QByteArray>& columnValue,
                                 const std::optional<QByteArray>& sortValue) {
    const auto stored = columnValue ? ColumnsFromBytes(*columnValue, kFileListColumnCount) : std::nullopt;
    for (int column = 0; column < kFileListColumnCount; ++column)
        InsertReportColumn(column, FileListColumnTitles()[column], columnAlignment(column),
                           stored ? (*stored)[column].width : defaultColumnWidth(column));
    if (stored)
        for (int column = 0; column < kFileListColumnCount; ++column)
            if (!(*stored)[column].visible)
                ShowColumn(column, false);
    SetSortable(true);
    const auto order = sortValue ? SortOrderFromBytes(*sortValue, kFileListColumnCount) : std::nullopt;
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

int FileListView::AddRow() {
    return InsertReportItem(rowCount(), QString(), MediaEntry{});
}

void FileListView::AppendRow(const MediaRow& read, const QIcon& icon) {
    std::vector<QString> texts(read.cells.begin(), read.cells.end());
    const int row = insertRowWithTexts(rowCount(), std::move(texts), read.entry, icon);
    if (read.typeInRed)
        SetCellTextColor(row, ColumnType, kUnreadableText);
    ++m_totals.fileCount;
    m_totals.totalSizeMB += read.entry.sizeMB;
    m_totals.totalDuration += read.entry.duration;
}

void FileListView::markUnreadable(int row) {
    SetCellText(row, ColumnType, QStringLiteral("Unknown"));
    if (row >= 0 && row < rowCount())
        SetCellTextColor(row, ColumnType, kUnreadableText);
}

QString FileListView::rowPath(int row) const {
    return cellText(row, ColumnPath) + cellText(row, ColumnName);
}

void FileListView::RemoveListRow(int row) {
    const MediaEntry* removed = entry(row);
    if (!removed)
        return;
    --m_totals.fileCount;
    m_totals.totalSizeMB -= removed->sizeMB;
    m_totals.totalDuration -= removed->duration;
    DeleteRow(row, false);
}

void FileListView::ClearList() {
    DeleteRows(ROW_ALL);
    m_totals = {};
    emit paneTextChanged(0, QStringLiteral("No file"), true);
}

void FileListView::RefreshTotals() {
    const QString text = ListTotalsText(m_totals);
    ColorizeRows(false);
    emit paneTextChanged(0, text, true);
    ShowSelectionTotals();
}

void FileListView::ShowSelectionTotals() {
    ListTotals selected;
    for (int row = FindNextRow(ROW_SELECTED, -1); row != -1; row = FindNextRow(ROW_SELECTED, row)) {
        const MediaEntry* picked = entry(row);
        ++selected.fileCount;
        if (picked) {
            selected.totalSizeMB += picked->sizeMB;
            selected.totalDuration += picked->duration;
        }
    }
    emit paneTextChanged(1, SelectionTotalsText(selected), false);
}

void FileListView::ShowLoadedTotals() {
    emit paneTextChanged(0, ListTotalsText(m_totals), true);
    emit paneTextChanged(1, QStringLiteral(" No file selected"), false);
    emit paneTooltipChanged(1, QStringLiteral("No file selected"));
}

void FileListView::ShowSortArrows() {
    const ColumnSortInfo primary = sortOrder().empty() ? ColumnSortInfo{-1, 1} : sortOrder().front();
    showSortArrow(primary.column, primary.ascending != 0);
}

void FileListView::showSortArrow(int sortColumn, bool ascending) {
    for (int column = 0; column < GetColumnCount(); ++column)
        SetHeaderImage(column, column == sortColumn ? (ascending ? 1 : 2) : 0);
}

void FileListView::StartStatusTimer() {
    m_statusTimer.start(100);
}

void FileListView::startDrag(Qt::DropActions) {
    if (m_dragHandler)
        m_dragHandler();
}

void FileListView::onSelectionChanged() {
    if (ListBusyFlag || BusyFlag || m_selectionCommandRunning)
        return;
    ShowSelectionTotals();
}

void ListRowWriter::setCellText(FileListColumn column, const QString& text) {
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
