// ReportCellEditor: the line edit that the report list opens over a cell to change its text in place.
// Every key typed while it is open stays with it: none fires a shortcut of the window (Delete, Select
// All, Rename, ...) or moves the list behind it. The keys that move or close the edit go to the list
// first, and the list hears when the editor loses the focus.
#pragma once

#include <QLineEdit>
#include <functional>

class ReportCellEditor : public QLineEdit {
    Q_OBJECT
public:
    // Sees each key before the editor; returns true when it used the key.
    using KeyHandler = std::function<bool(const QKeyEvent& key)>;
    using FocusHandler = std::function<void(Qt::FocusReason reason)>;

    ReportCellEditor(QWidget* parent, KeyHandler keys, FocusHandler focusLost);

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    KeyHandler m_keys;
    FocusHandler m_focusLost;
};
