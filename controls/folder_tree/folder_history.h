// The folder tree's back and forward history. Entries are item keys (a folder's path, or the name of a
// special item that has none), never items: collapsing a folder or rebuilding the tree drops its items,
// while a path can always be looked up again.
#pragma once

#include <QStringList>

class FolderHistory {
public:
    explicit FolderHistory(int size = 20) : m_size(size) {}

    // An ordinary selection: the item left behind goes to the back list. The forward list stays.
    void pushBack(const QString& key) { push(m_back, key); }
    void pushForward(const QString& key) { push(m_forward, key); }

    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }
    QString takeBack() { return m_back.takeLast(); }
    QString takeForward() { return m_forward.takeLast(); }

    const QStringList& backEntries() const { return m_back; }

private:
    void push(QStringList& list, const QString& key);

    int m_size;
    QStringList m_back;
    QStringList m_forward;
};
