/*
 * Keeps one process-wide path behind both functions, built on first use, so Qt is not asked for
 * the folder earlier.
 */
#include "engine/program_folder.h"

#include "platform/overridable_path.h"

#include <QCoreApplication>

namespace {

OverridablePath& Folder() {
    static OverridablePath folder([] { return QCoreApplication::applicationDirPath(); });
    return folder;
}

} // namespace

QString ProgramFolder() {
    return Folder().path();
}

void SetProgramFolder(const QString& folder) {
    Folder().choose(folder);
}
