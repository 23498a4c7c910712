/*
 * Opens an encoder's output exclusively, or takes over the descriptor the runner reserved, and
 * keeps a second descriptor of the same file in createdOutput. Tags are written later through that
 * one, and device and inode numbers tell whether the destination's name still refers to it. In
 * both descriptor fields -1 means none, and TaskRun's destructor closes whichever is still open.
 */
#include "engine/pipeline/output_file.h"

#include "engine/ansi_path.h"
#include "engine/pipeline/open_failure.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

TaskRun::~TaskRun() {
    if (reservedOutput >= 0)
        ::close(reservedOutput);
    ReleaseCreatedOutput(*this);
}

namespace {

// The duplicate stays open after the encoder closed its own descriptor, until the tags are written.
void KeepDuplicate(TaskRun& run, int fd) {
    ReleaseCreatedOutput(run);
    // The duplicate shares its file offset with fd. If duplicating fails, createdOutput is -1,
    // which reads as nothing kept, and the creation still succeeds.
    run.createdOutput = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

} // namespace

int CreateOutputFile(TaskRun& run) {
    if (run.reservedOutput >= 0) {
        run.outputCreated = true;
        // Ownership moves to the caller: with -1 left behind, neither the destructor nor
        // GiveBackReservation closes this descriptor or unlinks the file being written.
        const int fd = std::exchange(run.reservedOutput, -1);
        KeepDuplicate(run, fd);
        return fd;
    }
    const int fd =
        ::open(ToAnsi(run.task.destinationPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        run.outputCreated = true;
        KeepDuplicate(run, fd);
    }
    return fd;
}

int FailOutputCreation(TaskRun& run) {
    return FailOutputCreation(run, CouldNotOpenFileText(run.task.destinationPath));
}

int FailOutputCreation(TaskRun& run, const QString& line) {
    run.postError(line);
    run.control->stop();
    return 0;
}

void GiveBackReservation(TaskRun& run) {
    if (run.reservedOutput < 0)
        return;
    ::close(std::exchange(run.reservedOutput, -1));
    ::unlink(ToAnsi(run.task.destinationPath).constData());
}

bool KeepCreatedOutput(TaskRun& run) {
    ReleaseCreatedOutput(run);
    // Read-only and non-blocking, so that whatever took the name (a FIFO, a device) is only looked at.
    const int fd = ::open(ToAnsi(run.task.destinationPath).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // Asked of the descriptor, not the name, so the answers hold for the file opened even if the
    // name changes meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        info.st_nlink != 1) {
        ::close(fd);
        return false;
    }
    run.createdOutput = fd;
    return true;
}

QByteArray CreatedOutputPath(const TaskRun& run) {
    if (run.createdOutput < 0)
        return {};
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(run.createdOutput);
}

bool DestinationIsCreatedOutput(const TaskRun& run) {
    struct stat kept {};
    struct stat named {};
    return run.createdOutput >= 0 && ::fstat(run.createdOutput, &kept) == 0 &&
           ::lstat(ToAnsi(run.task.destinationPath).constData(), &named) == 0 && S_ISREG(named.st_mode) &&
           named.st_dev == kept.st_dev && named.st_ino == kept.st_ino;
}

void ReleaseCreatedOutput(TaskRun& run) {
    if (run.createdOutput >= 0)
        ::close(std::exchange(run.createdOutput, -1));
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // If 4 of 10 bytes are taken, the next pass starts at byte 4 with 6 left.
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes fails too, as retrying it might never end.
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void OutputWriteCheck::fail() {
    if (!m_failed)
        m_run.postError(QStringLiteral("Output file write error"));
    m_failed = true;
    m_run.control->stop();
}
