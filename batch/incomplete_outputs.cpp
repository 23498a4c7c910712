#include "batch/incomplete_outputs.h"

#include <QFileInfo>
#include <mutex>

namespace {

// Lives for the whole process: a stage left behind by one batch may still write while the next runs.
std::mutex g_mutex;
QStringList g_inDoubt; // guarded by g_mutex

} // namespace

void NoteOutputInDoubt(const QString& path) {
    std::lock_guard lock(g_mutex);
    // A name can come back in a later batch once its file is gone; it is noted once.
    g_inDoubt.removeAll(path);
    g_inDoubt.append(path);
}

void ForgetOutput(const QString& path) {
    std::lock_guard lock(g_mutex);
    g_inDoubt.removeAll(path);
}

QStringList OutputsLeftIncomplete() {
    QStringList noted;
    {
        std::lock_guard lock(g_mutex);
        noted = g_inDoubt;
    }
    QStringList left;
    for (const QString& path : std::as_const(noted)) {
        if (QFileInfo::exists(path))
            left.append(path);
    }
    return left;
}
