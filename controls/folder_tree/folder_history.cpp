#include "controls/folder_tree/folder_history.h"

void FolderHistory::push(QStringList& list, const QString& key) {
    // The oldest entry goes only once the list holds more than the size, so a full list keeps size + 1.
    if (list.size() > m_size)
        list.removeFirst();
    list.append(key);
}
