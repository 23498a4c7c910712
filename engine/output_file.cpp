/*
 * Gives a run its output descriptor, writes whole buffers to a descriptor, and stops the run when
 * a write has failed.
 */
#include "engine/output_file.h"

#include "engine/ansi_path.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

TaskRun::~TaskRun() {
    if (reservedOutput >= 0)
        ::close(reservedOutput);
}

int CreateOutputFile(TaskRun& run) {
    if (run.reservedOutput >= 0) {
        run.outputCreated = true;
        // Ownership passes to the caller; the -1 left behind keeps ~TaskRun from closing the
        // descriptor as well.
        return std::exchange(run.reservedOutput, -1);
    }
    // O_EXCL makes this fail when the path already exists, so no existing file is overwritten.
    const int fd =
        ::open(ToAnsi(run.task.destinationPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
        run.outputCreated = true;
    return fd;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // A write may be partial: 4096 of 10000 bytes leaves 5904 for the next round.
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
