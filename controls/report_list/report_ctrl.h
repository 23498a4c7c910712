// CReportCtrl: the report-view list that shows the file list. On top of a plain item view it adds a
// record per row (the caller's data and per-cell colours), a sort order of up to six keys with its own
// comparison, row colours with a highlighted sort column, columns the user hides and shows from a
// header menu, moving rows, row filters by state, a hint painted into the empty list, and in-place
// editing of chosen columns (report_edit.cpp).
#pragma once

#include "controls/report_list/report_model.h"
#include "controls/report_list/sort_order.h"

#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QMenu;
class ReportCellEditor;

class CReportCtrl : public QTreeView {
    Q_OBJECT
public:
    // Compares two rows in one column: -1, 0 or 1, or nothing to have the cell texts compared.
    using RowComparer = std::function<std::optional<int>(const ReportRow& a, const ReportRow& b, int column)>;
    // Whether a row takes the marked (unreadable) background colour.
    using RowMarker = std::function<bool(const ReportRow& row)>;

    explicit CReportCtrl(QWidget* parent = nullptr);
    ~CReportCtrl() override;

    void SetComparer(RowComparer comparer) { m_comparer = std::move(comparer); }
    void SetMarker(RowMarker marker) { m_marker = std::move(marker); }
    void SetShowHint(bool show);
    bool SetSortable(bool sortable);
    // Image 0 shows no arrow, 1 the ascending and 2 the descending one, at the right of the title.
    void SetHeaderImage(int column, int image);
    int headerImage(int column) const;

    // Columns.
    int InsertReportColumn(int index, const QString& title, Qt::Alignment alignment, int width);
    int GetColumnCount() const;
    bool IsColumnVisible(int column) const { return m_columnStates[column].visible; }
    const ColumnState& GetColumnState(int column) const { return m_columnStates[column]; }
    bool ShowColumn(int column, bool show);
    // The width for the stored column layout: the current one when visible, else the saved one.
    int storedColumnWidth(int column) const;
    // Fits a column (every column for -1) to its contents.
    void AutoSizeColumn(int column);
    // Scrolls sideways until the column is in view; with partialOk a column partly in view is enough.
    void EnsureColumnVisible(int column, bool partialOk);
    // The header's context menu: one checkable item per column, the first two greyed, separators
    // before the third and the twelfth. Toggling an item shows or hides its column.
    std::unique_ptr<QMenu> createHeaderMenu();

    // Rows.
    int rowCount() const { return m_model->rowCount(); }
    int InsertReportItem(int index, const QString& text, std::any userData = {});
    // Inserts a whole row at once: its cell texts in column order, its data and the first cell's image.
    // Cheaper than filling a new row cell by cell: the view hears of the row once.
    int insertRowWithTexts(int index, std::vector<QString> texts, std::any userData, QIcon firstImage = {});
    bool SetCellText(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    bool SetCellNumber(int row, int column, double value, int decimals);
    bool SetCellImage(int row, int column, const QIcon& image);
    // Null when the row does not exist or holds no data of type T.
    template <class T> T* rowData(int row) {
        return validRow(row) ? std::any_cast<T>(&m_model->row(row).userData) : nullptr;
    }
    const ReportRow* reportRow(int row) const { return validRow(row) ? &m_model->row(row) : nullptr; }
    // An invalid colour is the default. A row or column out of range stands for every row or column.
    void SetCellTextColor(int row, int column, const QColor& color);
    void SetCellBkColor(int row, int column, const QColor& color);

    int GetRowStates(int row) const;
    bool SetRowStates(int row, int flags);
    int SetAllRowStates(int filter, int flags);
    void InvertSelection();
    int CountRows(int filter) const;
    int FindNextRow(int filter, int after) const;
    bool DeleteRow(int row, bool selectNext);
    int DeleteRows(int filter);
    // Moves a row, keeping its selection, focus, colours, images and data; returns its new index or -1.
    int MoveRow(int from, int to);

    // Sorting and colouring.
    const SortOrder& sortOrder() const { return m_sortOrder; }
    void setSortOrder(SortOrder order) { m_sortOrder = std::move(order); }
    void SortRows(int first, int last, bool highlight);
    void ColorizeRows(bool highlight);
    int CompareRows(int rowA, int rowB, int column, int depth) const;

    // In-place editing. Editing allowed lets a click open the editor; the host opens it with StartEdit
    // whatever that says. Every operation that changes rows, columns, texts or the scroll position
    // closes a running edit first: committing it for content changes, row moves and clicks,
    // discarding it for scrolling, header tracking and dragging and DeleteRows.
    void SetEditable(bool editable);
    bool AddEditableColumn(int column);
    bool IsColumnEditable(int column) const;
    // Opens the editor on a cell with the text up to its last "." selected; true when that cell is
    // being edited afterwards.
    bool StartEdit(int row, int column);
    // Closes a running edit; true when it was committed with a changed text.
    bool EndEdit(bool commit);
    bool IsEditing() const { return m_editRow >= 0 && m_editColumn >= 0; }
    // The first-column text of the row when an edit of column 0 began: the old name for a rename.
    const QString& EditStartName() const { return m_editStartName; }
    // The line edit over the edited cell; null until the first edit.
    QLineEdit* cellEditor() const;

    // The hint for a tick count: it changes every six seconds, ten texts in turn.
    static QString HintText(uint32_t tickMs);
    static QColor HintColor();

signals:
    // Posted after every SortRows, so it arrives when the sort is over.
    void sorted(int column, bool ascending);
    // Sent synchronously when a committed edit changed a cell's text. The edit is already closed, so
    // the host may set the old text back.
    void edited(int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool validRow(int row) const { return row >= 0 && row < m_model->rowCount(); }
    bool validColumn(int column) const { return column >= 0 && column < m_model->columnCount(); }
    // Tells the view of a change to one cell, or to a whole row or column for an index out of range.
    void cellsChanged(int row, int column);
    void onColumnClicked(int column);
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void paintHint();
    // The keys that move or close a running edit; true when the key was one of them.
    bool editKey(const QKeyEvent& key);
    void editorFocusLost(Qt::FocusReason reason);
    void openClickedCell();
    void cancelClickEdit();

    ReportModel* m_model;
    SortOrder m_sortOrder;
    std::vector<ColumnState> m_columnStates;
    std::vector<int> m_headerImages;
    RowComparer m_comparer;
    RowMarker m_marker;
    bool m_showHint = false;
    bool m_correctingMove = false;
    // The encoded cell texts of the columns being compared, built once per sort.
    mutable std::vector<std::vector<QByteArray>> m_sortTexts;

    std::vector<int> m_editableColumns; // in the order they were added: Tab walks them
    QString m_editStartName;
    ReportCellEditor* m_editor = nullptr; // a child of the viewport, made on first use
    bool m_editingAllowed = false;
    int m_editRow = -1;
    int m_editColumn = -1;
    Qt::Alignment m_editorAlignment;
    // A click on a row that was already selected and focused opens the editor only once the time for
    // a double click has passed: a double click belongs to the host.
    QTimer m_clickEditTimer;
    QPersistentModelIndex m_clickedCell;
};
