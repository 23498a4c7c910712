// CReportCtrl: the report-view list that shows the file list, over any table model. On top of a plain
// item view it adds a sort order of up to six keys that the model keeps and applies (SortableRows), row
// colours with a highlighted sort column and marked rows, columns the user hides and shows from a
// header menu, moving rows, row filters by state, a hint painted into the empty list, and in-place
// editing of chosen columns (report_edit.cpp).
#pragma once

#include "controls/report_list/report_types.h"
#include "tablemodel/sortable_rows.h"

#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>
#include <memory>

class QLineEdit;
class QMenu;
class ReportCellEditor;

class CReportCtrl : public QTreeView {
    Q_OBJECT
public:
    explicit CReportCtrl(QWidget* parent = nullptr);
    ~CReportCtrl() override;

    // Shows a model. A model that is SortableRows is sorted by header clicks; the columns it already
    // has start visible at the header's default width.
    void setModel(QAbstractItemModel* model) override;
    // Rows whose first cell holds true in this role take the marked background; -1 for none.
    void setMarkerRole(int role) { m_markerRole = role; }
    // Cells that hold true in this role show their text in the given colour; -1 for none.
    void setWarningRole(int role, const QColor& color) {
        m_warningRole = role;
        m_warningColor = color;
    }
    void SetShowHint(bool show);
    bool SetSortable(bool sortable);
    // Image 0 shows no arrow, 1 the ascending and 2 the descending one, at the right of the title.
    void SetHeaderImage(int column, int image);
    int headerImage(int column) const;

    // Columns come from the model. Gives a column its first width; it starts visible.
    void initColumn(int column, int width);
    int GetColumnCount() const;
    bool IsColumnVisible(int column) const { return m_columnStates[column].visible; }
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
    int rowCount() const { return model() ? model()->rowCount() : 0; }
    bool SetCellText(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    // The colours a cell is painted in.
    QColor rowBackground(int row, int column) const;
    QColor cellTextColor(int row, int column) const;

    int GetRowStates(int row) const;
    bool SetRowStates(int row, int flags);
    int SetAllRowStates(int filter, int flags);
    void InvertSelection();
    int CountRows(int filter) const;
    int FindNextRow(int filter, int after) const;
    bool DeleteRow(int row, bool selectNext);
    // Moves a row, keeping its selection, focus, colours, images and data; returns its new index or -1.
    int MoveRow(int from, int to);

    // Sorting and colouring.
    // The model's sort order; empty for a model that does not sort.
    const SortOrder& sortOrder() const;
    void setSortOrder(SortOrder order);
    void SortRows(int first, int last, bool highlight);
    // Whether the primary sort column is highlighted in the row colours.
    void ColorizeRows(bool highlight);
    // True while SortRows runs, so the owner can ignore the selection changes a sort produces.
    bool isSorting() const { return m_sorting; }

    // In-place editing. Editing allowed lets a click open the editor; the host opens it with StartEdit
    // whatever that says. Only the user commits an edit: Enter, Tab, Up/Down, a click on a row or a
    // header, or the focus going elsewhere. Every change of rows, columns, texts or the scroll position
    // made by the program (rows arriving from a load, a sort, a move, a removal) discards it, so a
    // half-typed name is never carried out on disk behind the user's back.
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
    static QString hintText(uint32_t tickMs);
    QColor hintColor() const;

signals:
    // Posted after every SortRows, so it arrives when the sort is over.
    void sorted(int column, bool ascending);
    // Sent synchronously when a committed edit changed a cell's text. The edit is already closed, so
    // the host may set the old text back.
    void edited(int row, int column);
    // The menu key or Shift+F10 on a current row: the owner shows the rows' menu there.
    void keyboardMenuRequested(const QPoint& globalPos);

protected:
    // Called at the end of every SortRows.
    virtual void sortFinished() {}
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool validRow(int row) const { return row >= 0 && row < rowCount(); }
    bool validColumn(int column) const { return column >= 0 && column < GetColumnCount(); }
    QModelIndex cell(int row, int column) const { return model()->index(row, column); }
    void onColumnClicked(int column);
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void paintHint();
    // The keys that move or close a running edit; true when the key was one of them.
    bool editKey(const QKeyEvent& key);
    void editorFocusLost(Qt::FocusReason reason);
    void openClickedCell();
    void cancelClickEdit();

    SortableRows* m_sortable = nullptr; // the model, when it sorts
    std::vector<ColumnState> m_columnStates;
    std::vector<int> m_headerImages;
    int m_markerRole = -1;
    int m_warningRole = -1;
    QColor m_warningColor;
    bool m_highlightSortColumn = false;
    bool m_sorting = false;
    bool m_showHint = false;
    bool m_correctingMove = false;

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
