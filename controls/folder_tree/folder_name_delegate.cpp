/*
 * Builds a frameless line edit that claims shortcut keys as typing, and passes the text of a
 * finished edit to the callback given at construction, leaving the model untouched.
 */
#include "controls/folder_tree/folder_name_delegate.h"

#include <QEvent>
#include <QLineEdit>

namespace {

class FolderNameEditor : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* event) override {
        // Accepting this event makes Qt send the key on as an ordinary key press instead of firing
        // a matching shortcut.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }
};

} // namespace

FolderNameDelegate::FolderNameDelegate(Commit commit, QObject* parent)
    : QStyledItemDelegate(parent), m_commit(std::move(commit)) {}

QWidget* FolderNameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex&) const {
    auto* editor = new FolderNameEditor(parent);
    editor->setFrame(false);
    return editor;
}

void FolderNameDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    if (m_commit)
        m_commit(index, static_cast<QLineEdit*>(editor)->text());
}
