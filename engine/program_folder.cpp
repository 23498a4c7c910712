/*
 * Answers where the program's folder is from one mutex-guarded state, in which a chosen folder
 * takes precedence over the executable's.
 */
#include "engine/program_folder.h"

#include <QCoreApplication>
#include <mutex>

namespace {

struct FolderState {
    std::mutex mutex;
    QString chosen;
    QString executable; // looked up once: QCoreApplication caches it without a lock of its own
};

FolderState& State() {
    static FolderState state;
    return state;
}

} // namespace

QString ProgramFolder() {
    FolderState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.chosen.isEmpty())
        return state.chosen;
    // Looked up only when no folder is chosen. An empty answer is not treated as cached, so the
    // next call asks again.
    if (state.executable.isEmpty())
        state.executable = QCoreApplication::applicationDirPath();
    return state.executable;
}

void SetProgramFolder(const QString& folder) {
    FolderState& state = State();
    std::lock_guard lock(state.mutex);
    state.chosen = folder;
}
