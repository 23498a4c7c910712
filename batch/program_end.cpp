#include "batch/program_end.h"

#include "batch/batch_session.h"
#include "batch/incomplete_outputs.h"
#include "batch/task_log_lines.h"

#include <QSettings>
#include <cstdio>
#include <cstdlib>

int EndProgram(int exitCode, const std::function<void(const QStringList& lines)>& say) {
    QStringList lines;
    for (const QString& path : OutputsLeftIncomplete())
        lines << tasklog::IncompleteOutputLeftText(path);
    if (!lines.isEmpty())
        say(lines);
    if (!BatchSession::stagesStillRunning())
        return exitCode;
    // The window placements are written as they change; a QSettings write still held in memory goes
    // to disk here, since no destructor will write it.
    QSettings().sync();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}
