// The folder tree's commands on one item: open, properties, rename, delete and new folder, each through
// the desktop's shell services or the folder operations, each failure told in a message box.
#include "controls/folder_tree/file_tree_ctrl.h"
#include "controls/folder_tree/folder_operations.h"
#include "controls/folder_tree/folder_tree_model.h"
#include "controls/folder_tree/tree_paths.h"
#include "controls/text/message_box.h"
#include "platform/shell/shell_services.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QUrl>
#include <cerrno>

bool CFileTreeCtrl::OpenItem(const QModelIndex& item) {
    const QString path = ItemPath(item);
    if (!m_allowed.testFlag(TreeOperation::Open) || path.isEmpty())
        return false;
    return Shell().open(QUrl::fromLocalFile(path));
}

bool CFileTreeCtrl::ShowItemProperties(const QModelIndex& item) {
    const QString path = ItemPath(item);
    if (!m_allowed.testFlag(TreeOperation::Properties) || path.isEmpty())
        return false;
    Shell().showProperties(path, this);
    return true;
}

bool CFileTreeCtrl::RenameItem(const QModelIndex& item) {
    if (!m_allowed.testFlag(TreeOperation::Rename) || m_model->type(item) != TIT_FOLDER)
        return false;
    scrollTo(item);
    return edit(item, QAbstractItemView::AllEditTriggers, nullptr);
}

void CFileTreeCtrl::commitRename(const QModelIndex& item, const QString& name) {
    const QString oldName = m_model->name(item);
    if (name == oldName)
        return;
    const QString oldPath = m_model->path(item);
    const QString newPath = childPath(QFileInfo(oldPath).path(), name);
    // A name that would lead out of the folder is refused the way the system refuses a bad name.
    const FolderResult result = isValidFolderName(name) ? renameFolder(oldPath, newPath)
                                                        : FolderResult{false, qt_error_string(EINVAL)};
    if (!result.ok) {
        showFailure(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3").arg(oldName, name, result.error));
        return;
    }
    m_model->renameItem(item, newPath);
    if (isComponentPrefix(oldPath, m_currentKey, Qt::CaseSensitive))
        m_currentKey = newPath + m_currentKey.mid(oldPath.size());
}

bool CFileTreeCtrl::DeleteTreeItem(const QModelIndex& item, bool permanent) {
    if (!m_allowed.testFlag(TreeOperation::Delete) || m_model->type(item) != TIT_FOLDER)
        return false;
    // The question runs an event loop, in which an Expand Folder walk may change the rows.
    const QPersistentModelIndex doomed(item);
    const QString path = m_model->path(item);
    const QString name = m_model->name(item);
    if (permanent) {
        const auto answer = ShowMessageBox(
            this,
            {.icon = QMessageBox::Question,
             .text = QStringLiteral("Permanently delete the folder \"%1\" and everything in it?").arg(name),
             .buttons = QMessageBox::Yes | QMessageBox::No,
             .defaultButton = QMessageBox::No});
        if (answer != QMessageBox::Yes || !doomed.isValid())
            return false;
    }
    FolderResult result;
    if (permanent)
        result = deleteFolderPermanently(path);
    else
        result.ok = Shell().moveToTrash(path, result.error);
    if (!result.ok) {
        showFailure(QStringLiteral("Cannot delete \"%1\": %2").arg(name, result.error));
        return false;
    }
    const QModelIndex parent = doomed.parent();
    const int row = doomed.row();
    const QPersistentModelIndex next = row > 0                               ? doomed.sibling(row - 1, 0)
                                       : row + 1 < m_model->rowCount(parent) ? doomed.sibling(row + 1, 0)
                                                                             : parent;
    {
        const QScopedValueRollback quiet(m_quietSelection, true);
        m_model->removeItem(doomed);
        setCurrentIndex(next);
    }
    scrollTo(next);
    handleSelection(next);
    return true;
}

QModelIndex CFileTreeCtrl::CreateFolder(const QModelIndex& item, const QString& name) {
    const QString parentPath = ItemPath(item);
    if (!m_allowed.testFlag(TreeOperation::CreateFolder) || m_model->type(item) == TIT_NETWORK ||
        parentPath.isEmpty())
        return {};
    QString path = NewFolderName(parentPath);
    if (!name.isEmpty()) {
        if (!isValidFolderName(name)) {
            showFailure(
                QStringLiteral("Cannot create the folder \"%1\": %2").arg(name, qt_error_string(EINVAL)));
            return {};
        }
        path = childPath(parentPath, name);
    }
    if (const FolderResult result = createFolder(path); !result.ok) {
        showFailure(QStringLiteral("Cannot create the folder \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path), result.error));
        return {};
    }
    const QPersistentModelIndex parent(item);
    if (!expandItem(parent))
        return {};
    // Children read before the folder existed do not hold it yet.
    QModelIndex created = m_model->findChild(parent, QFileInfo(path).fileName(), Qt::CaseSensitive);
    if (!created.isValid())
        created = m_model->insertFolder(parent, path);
    expand(parent);
    setCurrentIndex(created);
    scrollTo(created);
    RenameItem(created);
    return created;
}
