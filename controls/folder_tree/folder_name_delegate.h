// The in-place editor for a folder's name. Every key typed there stays in it, so the window's shortcuts
// (Delete, F5...) cannot act on the tree while a name is being typed, and a finished edit is handed to
// the tree, which renames the folder on disk, instead of being written into the model.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

class FolderNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Commit = std::function<void(const QModelIndex& item, const QString& name)>;

    explicit FolderNameDelegate(Commit commit, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    Commit m_commit;
};
