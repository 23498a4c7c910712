// Running the independent command-line tools (ffmpeg, sox) that make and check fixtures.
#pragma once

#include <QString>
#include <QStringList>

// Runs a program (found on the PATH when the name has no slash) to completion; true when it exited with 0.
// posix_spawn rather than QProcess: QProcess's vfork-style start leaves ThreadSanitizer believing this
// process forked while threaded, and it then refuses the pipeline's threads.
bool RunTool(const QString& program, const QStringList& arguments);
