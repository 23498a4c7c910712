// FileListView: the file list of the main window, the report list over the FileListModel: the
// columns' widths, the unreadable-row colours, the list's busy state, and the status texts that show
// the totals.
#pragma once

#include "controls/report_list/report_ctrl.h"
#include "filelist/file_list_model.h"

#include <QIcon>
#include <QTimer>
#include <functional>
#include <optional>

// What the list is doing beyond showing its rows. Kept and read on the user-interface thread only.
enum class FileListState {
    Idle,
    Loading,    // a load adds rows
    Cancelling, // the user cancelled a load whose last rows are still arriving
    Removing,   // a command takes rows out
    Closing,    // the window is closing
};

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

    FileListModel& listModel() { return m_model; }
    const FileListModel& listModel() const { return m_model; }

    // The list's state. While it is busy (loading, removing or closing), the commands that change rows
    // do nothing; while it is anything but idle, or sorting, selection changes are not counted, and
    // conversions and drops are refused.
    FileListState state() const { return m_state; }
    void setState(FileListState state) { m_state = state; }
    bool isBusy() const {
        return m_state == FileListState::Loading || m_state == FileListState::Removing ||
               m_state == FileListState::Closing;
    }
    bool isIdle() const { return m_state == FileListState::Idle && !isSorting(); }

    // Appends an empty row with a fresh entry and returns its index; the loader fills it.
    int addRow();
    MediaEntry* entry(int row) { return m_model.entry(row); }
    // Appends a row that was read elsewhere, with the icon of its file, and counts it in the totals.
    void appendRow(const MediaRow& row, const QIcon& icon = {});
    // Shows "Unknown" in red in the Type cell.
    void markUnreadable(int row);

    const ListTotals& totals() const { return m_model.totals(); }

    void RemoveListRow(int row);
    // Takes several rows out at once, closing a running edit as removing the first of them would.
    void removeListRows(const std::vector<int>& rows);
    void ClearList();
    void RefreshTotals();
    void ShowSelectionTotals();
    // The loader's epilogue: rewrites the totals pane after 100 ms.
    void startStatusTimer();
    // After a load: the totals in pane 0, " No file selected" in pane 1.
    void showLoadedTotals();
    // The header arrow at the primary sort column, pointing its way.
    void showSortArrows();
    // While a selection command of the list runs, its selection changes are not counted one by one.
    void setSelectionCommandRunning(bool running) { m_selectionCommandRunning = running; }
    // The full path of a row: its folder followed by its name.
    QString rowPath(int row) const;
    // Who carries out a drag of rows out of the list (the drag-out command).
    void setDragHandler(std::function<void()> handler) { m_dragHandler = std::move(handler); }

signals:
    // A status pane's new text; the tooltip follows it when alsoTooltip is set.
    void paneTextChanged(int pane, const QString& text, bool alsoTooltip);
    void paneTooltipChanged(int pane, const QString& tooltip);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    // A sort ends a cancelled load's state, as it always has.
    void sortFinished() override;

private:
    void onSelectionChanged();
    void showSortArrow(int sortColumn, bool ascending);

    FileListModel m_model;
    FileListState m_state = FileListState::Idle;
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
