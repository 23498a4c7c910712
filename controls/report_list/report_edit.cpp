// The report list's in-place editing: opening the editor over a cell, the keys that move it between
// cells, closing it with or without the typed text, and the clicks that open it.
#include "controls/report_list/report_cell_editor.h"
#include "controls/report_list/report_ctrl.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QStyleOptionViewItem>
#include <algorithm>

namespace {
// The part of a name that a user renaming it means to change: everything before the extension. A
// leading "." marks a hidden file, not an extension, so such a name is taken whole.
int NameLength(const QString& text) {
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : int(text.size());
}
} // namespace

void CReportCtrl::SetEditable(bool editable) {
    if (!editable) {
        cancelClickEdit();
        EndEdit(true);
    }
    m_editingAllowed = editable;
}

bool CReportCtrl::AddEditableColumn(int column) {
    if (!validColumn(column) || IsColumnEditable(column))
        return false;
    m_editableColumns.push_back(column);
    return true;
}

bool CReportCtrl::IsColumnEditable(int column) const {
    return std::find(m_editableColumns.begin(), m_editableColumns.end(), column) != m_editableColumns.end();
}

QLineEdit* CReportCtrl::cellEditor() const {
    return m_editor;
}

bool CReportCtrl::StartEdit(int row, int column) {
    if (!validRow(row) || !validColumn(column))
        return false;
    if (row == m_editRow && column == m_editColumn)
        return true;
    cancelClickEdit();
    EndEdit(true);
    // The host may have changed the rows on hearing of the committed edit.
    if (!validRow(row))
        return false;

    // Selecting and scrolling come first: once the edit is open, scrolling discards it.
    const QModelIndex cell = this->cell(row, column);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(cell);
    EnsureColumnVisible(column, false);

    if (!m_editor) {
        m_editor = new ReportCellEditor(
            viewport(), [this](const QKeyEvent& key) { return editKey(key); },
            [this](Qt::FocusReason reason) { editorFocusLost(reason); });
        m_editor->hide();
    }
    m_editRow = row;
    m_editColumn = column;

    // The editor lines its text up as the column's header does: centred, right or else left.
    const Qt::Alignment headerAlignment =
        isHeaderHidden()
            ? Qt::AlignLeft
            : model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask;
    m_editorAlignment = headerAlignment & (Qt::AlignHCenter | Qt::AlignRight);
    if (!m_editorAlignment)
        m_editorAlignment = Qt::AlignLeft;
    m_editor->setAlignment(m_editorAlignment | Qt::AlignVCenter);
    m_editor->setFont(font());

    // The editor covers the cell's text, not its icon, as the delegate would place its own editor.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(cell);
    itemDelegateForIndex(cell)->updateEditorGeometry(m_editor, option, cell);

    const QString text = cellText(row, column);
    m_editor->setText(text);
    m_editor->show();
    m_editor->raise();
    m_editor->setSelection(0, NameLength(text));
    m_editor->setFocus(Qt::OtherFocusReason);
    // The name as it is stored: the editor shows it as the list does, control characters escaped.
    if (column == 0)
        m_editStartName = model()->data(cell, Qt::EditRole).toString();
    return true;
}

bool CReportCtrl::EndEdit(bool commit) {
    if (!IsEditing())
        return false;
    const int row = std::exchange(m_editRow, -1);
    const int column = std::exchange(m_editColumn, -1);
    const QString text = m_editor->text();
    // The edit is closed before the host hears of it, so the host may change the list, even set the
    // old text back, without running into it. The keyboard goes back to the list.
    if (window()->focusWidget() == m_editor)
        setFocus(Qt::OtherFocusReason);
    m_editor->hide();

    if (!commit || !validRow(row) || !validColumn(column) || text == cellText(row, column))
        return false;
    model()->setData(this->cell(row, column), text);
    emit edited(row, column);
    return true;
}

bool CReportCtrl::editKey(const QKeyEvent& key) {
    const int row = m_editRow;
    const int column = m_editColumn;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EndEdit(true);
        return true;
    case Qt::Key_Escape:
        EndEdit(false);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // The next (Shift: previous) editable column, wrapping around. A column that is not in the
        // list, which only the host can have opened, keeps its edit where it is.
        int next = column;
        const auto at = std::find(m_editableColumns.begin(), m_editableColumns.end(), column);
        if (at != m_editableColumns.end()) {
            const int count = int(m_editableColumns.size());
            const int step =
                key.key() == Qt::Key_Backtab || (key.modifiers() & Qt::ShiftModifier) ? count - 1 : 1;
            next = m_editableColumns[(int(at - m_editableColumns.begin()) + step) % count];
        }
        EndEdit(true);
        EnsureColumnVisible(next, false);
        StartEdit(row, next);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int count = rowCount();
        const int next =
            key.key() == Qt::Key_Up ? (row > 0 ? row - 1 : count - 1) : (row + 1 < count ? row + 1 : 0);
        EndEdit(true);
        if (validRow(next))
            scrollTo(cell(next, column));
        StartEdit(next, column);
        return true;
    }
    default:
        return false;
    }
}

void CReportCtrl::editorFocusLost(Qt::FocusReason reason) {
    if (!IsEditing())
        return;
    // Another window or a menu (the editor's own context menu) took the focus for a while: the edit
    // waits for the user to come back.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (reason == Qt::MouseFocusReason && QApplication::focusWidget() == this) {
        // A click into the list itself. A click on a row closes the edit in mousePressEvent; the
        // header and the scroll bars only pass the focus on to the list and close the edit by what
        // they do (a sort commits, resizing, dragging and scrolling discard), so until then the
        // editor keeps the focus.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (IsEditing() && QApplication::focusWidget() == this)
                    m_editor->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
        return;
    }
    EndEdit(true);
}

void CReportCtrl::mousePressEvent(QMouseEvent* event) {
    cancelClickEdit();
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool wasEditing = IsEditing();
    const int states = index.isValid() ? GetRowStates(index.row()) : 0;
    const bool selectedAndFocused = (states & ROW_SELECTED) && (states & ROW_FOCUSED);
    EndEdit(true);
    QTreeView::mousePressEvent(event);
    // The first click on a row selects it; a plain click on the row that already was the selected,
    // focused one opens its editor, unless it only closed a running edit.
    if (event->button() == Qt::LeftButton &&
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && m_editingAllowed &&
        !wasEditing && selectedAndFocused && IsColumnEditable(index.column()))
        m_clickedCell = index;
}

void CReportCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    QTreeView::mouseReleaseEvent(event);
    // Not at once: the click may be the first half of a double click, which converts the file.
    if (m_clickedCell.isValid() && event->button() == Qt::LeftButton && m_clickedCell == index)
        m_clickEditTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    else
        m_clickedCell = QPersistentModelIndex();
}

void CReportCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    cancelClickEdit();
    EndEdit(true);
    QTreeView::mouseDoubleClickEvent(event);
}

void CReportCtrl::openClickedCell() {
    const QPersistentModelIndex cell = std::exchange(m_clickedCell, QPersistentModelIndex());
    if (!cell.isValid() || !m_editingAllowed || IsEditing() || !IsColumnEditable(cell.column()))
        return;
    // The keyboard or the host may have moved the selection or the focus meanwhile.
    const int states = GetRowStates(cell.row());
    if ((states & ROW_SELECTED) && (states & ROW_FOCUSED))
        StartEdit(cell.row(), cell.column());
}

void CReportCtrl::cancelClickEdit() {
    m_clickEditTimer.stop();
    m_clickedCell = QPersistentModelIndex();
}

void CReportCtrl::scrollContentsBy(int dx, int dy) {
    // The editor does not travel with the cells.
    EndEdit(false);
    QTreeView::scrollContentsBy(dx, dy);
}
