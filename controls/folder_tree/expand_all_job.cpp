/*
 * Walks a folder tree depth first from a stack of persistent indexes. A zero-interval timer drives
 * it, so the event loop gets a turn between slices. The walk ends in stop, called from outside or
 * once the stack is empty, and that is where finished is emitted.
 */
#include "controls/folder_tree/expand_all_job.h"

#include "controls/folder_tree/folder_tree_model.h"

ExpandAllJob::ExpandAllJob(const FolderTreeModel* model, Expander expand, QObject* parent)
    : QObject(parent), m_model(model), m_expand(std::move(expand)) {
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ExpandAllJob::runSlice);
}

bool ExpandAllJob::start(const QModelIndex& item) {
    if (isRunning() || !item.isValid() || !m_model->hasChildren(item))
        return false;
    m_pending = {QPersistentModelIndex(item)};
    m_timer.start();
    return true;
}

void ExpandAllJob::stop() {
    if (!isRunning())
        return;
    m_timer.stop();
    m_pending.clear();
    emit finished();
}

void ExpandAllJob::runSlice() {
    for (int opened = 0; opened < kFoldersPerSlice && !m_pending.isEmpty();) {
        const QPersistentModelIndex item = m_pending.takeLast();
        // Entries that vanished or have no children are skipped without counting towards the
        // slice.
        if (!item.isValid() || !m_model->hasChildren(item) || !m_expand(item))
            continue;
        ++opened;
        // Pushed last to first, so that the first child is opened next.
        for (int row = m_model->rowCount(item) - 1; row >= 0; --row) {
            const QModelIndex child = m_model->index(row, 0, item);
            if (m_model->hasChildren(child) && !m_model->isSymLink(child))
                m_pending.append(QPersistentModelIndex(child));
        }
    }
    if (m_pending.isEmpty())
        stop();
}
