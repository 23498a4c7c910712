#include "engine/pipeline/source_file.h"

#include "engine/ansi_path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

QString SystemText(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace

QString SourceUnreadableReason(const QString& path) {
    const int fd = ::open(ToAnsi(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return SystemText(errno);
    struct stat info {};
    const int statResult = ::fstat(fd, &info);
    const int statError = errno;
    ::close(fd);
    if (statResult != 0)
        return SystemText(statError);
    if (S_ISDIR(info.st_mode))
        return SystemText(EISDIR);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("Not a regular file");
    // No format has a file of no bytes; every library would call it a format it does not know.
    if (info.st_size == 0)
        return QStringLiteral("The file is empty");
    return {};
}
