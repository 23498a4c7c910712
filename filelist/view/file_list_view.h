// FileListView: the file list of the main window. One row per audio file, carrying its MediaEntry; the
// eighteen columns, the comparison of the numeric columns, the unreadable-row colours, the totals and
// the status texts that show them.
#pragma once

#include "controls/report_list/report_ctrl.h"
#include "filelist/list_totals.h"
#include "filelist/media_entry.h"
#include "filelist/media_row.h"

#include <QTimer>
#include <atomic>
#include <functional>
#include <optional>

// Set while a loading thread runs and, around their work, by the commands that remove rows. While it
// is set, selection changes are not counted and the commands that change rows do nothing. Written by
// the user-interface thread; read by it and by the loading thread.
inline std::atomic<bool> BusyFlag{false};

// Every drag that starts in the file list carries this type, and the list refuses drops that carry
// it, so rows are never dropped onto their own list.
inline const QString DragMarkerFormat = QStringLiteral("application/x-sonavert-list-rows");

class FileListView : public CReportCtrl {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    // Creates the columns with the stored widths and visibility and the stored sort order; a missing or
    // malformed value gives the defaults.
    void restoreLayout(const std::optional<QByteArray>& columnValue,
                       const std::optional<QByteArray>& sortValue);
    // The stored forms of the column layout ("Column") and of the sort order ("SortEx").
    QByteArray columnValue() const;
    QByteArray sortValue() const;

    static int defaultColumnWidth(int column);
    static Qt::Alignment columnAlignment(int column);

    // Appends an empty row with a fresh entry and returns its index; the loader fills it.
    int AddRow();
    MediaEntry* entry(int row) { return rowData<MediaEntry>(row); }
    // Appends a row that was read elsewhere, with the icon of its file, and counts it in the totals.
    void AppendRow(const MediaRow& row, const QIcon& icon = {});
    // Shows "Unknown" in red in the Type cell.
    void markUnreadable(int row);

    ListTotals& totals() { return m_totals; }
    const ListTotals& totals() const { return m_totals; }

    void RemoveListRow(int row);
    void ClearList();
    void RefreshTotals();
    void ShowSelectionTotals();
    // The loader's epilogue: rewrites the totals pane after 100 ms.
    void StartStatusTimer();
    // After a load: the totals in pane 0, " No file selected" in pane 1.
    void ShowLoadedTotals();
    // The header arrow at the primary sort column, pointing its way.
    void ShowSortArrows();
    // While a selection command of the list runs, its selection changes are not counted one by one.
    void setSelectionCommandRunning(bool running) { m_selectionCommandRunning = running; }
    // The full path of a row: its Path cell followed by its Name cell.
    QString rowPath(int row) const;
    // Who carries out a drag of rows out of the list (the drag-out command).
    void setDragHandler(std::function<void()> handler) { m_dragHandler = std::move(handler); }

signals:
    // A status pane's new text; the tooltip follows it when alsoTooltip is set.
    void paneTextChanged(int pane, const QString& text, bool alsoTooltip);
    void paneTooltipChanged(int pane, const QString& tooltip);

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void onSelectionChanged();
    void showSortArrow(int sortColumn, bool ascending);

    ListTotals m_totals;
    QTimer m_statusTimer;
    bool m_selectionCommandRunning = false;
    std::function<void()> m_dragHandler;
};

// Writes what the media information reader finds into one row of the list.
class ListRowWriter : public MediaRowWriter {
public:
    ListRowWriter(FileListView& list, int row) : m_list(list), m_row(row) {}

    void setCellText(FileListColumn column, const QString& text) override;
    void markUnreadable() override;
    void showMessage(const QString& text, MessageIcon icon) override;

private:
    FileListView& m_list;
    int m_row;
};
