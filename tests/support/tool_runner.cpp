/*
 * Starts an external program with the caller's environment, waits for it to end and reduces the
 * outcome to true or false.
 */
#include "tests/support/tool_runner.h"

#include <QFile>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

bool RunTool(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR repeats it.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A child killed by a signal has no exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
