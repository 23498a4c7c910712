#include "controls/report_list/report_cell_editor.h"

#include <QKeyEvent>

ReportCellEditor::ReportCellEditor(QWidget* parent, KeyHandler keys, FocusHandler focusLost)
    : QLineEdit(parent), m_keys(std::move(keys)), m_focusLost(std::move(focusLost)) {}

bool ReportCellEditor::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepting the override delivers the key to the editor as a plain key press instead of
        // letting a window action with that shortcut run: a Delete typed into a file name must not
        // delete the file, a Ctrl+A must not select every row.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Before QLineEdit sees it: QWidget would spend Tab on moving the focus.
        if (!m_keys(*static_cast<QKeyEvent*>(event)))
            QLineEdit::event(event);
        // Keys the line edit has no use for (Page Down, F2, ...) would travel on to the list.
        event->accept();
        return true;
    default:
        return QLineEdit::event(event);
    }
}

void ReportCellEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    m_focusLost(event->reason());
}
