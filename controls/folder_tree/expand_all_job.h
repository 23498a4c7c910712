// Opening a folder and everything below it without freezing the window: a few dozen folders are opened
// per turn of the event loop, depth first, until the folders run out or the job is stopped. Links to
// folders are shown but never opened, so a link back to an ancestor cannot make the walk endless.
#pragma once

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>
#include <functional>

class FolderTreeModel;

class ExpandAllJob : public QObject {
    Q_OBJECT
public:
    // Opens one item, reading its children; false when the item turned out to be gone.
    using Expander = std::function<bool(const QModelIndex& item)>;

    static constexpr int kFoldersPerSlice = 32;

    ExpandAllJob(const FolderTreeModel* model, Expander expand, QObject* parent = nullptr);

    // False, and nothing changes, while a walk is already running.
    bool start(const QModelIndex& item);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

signals:
    void finished();

private:
    void runSlice();

    const FolderTreeModel* m_model;
    Expander m_expand;
    // Persistent, because the user may close or the tree may drop items between two slices.
    QList<QPersistentModelIndex> m_pending;
    QTimer m_timer;
};
