#include "output_file.h"

#include "ansi_path.h"

#include <fcntl.h>

int CreateOutputFile(TaskRun& run) {
    const int fd =
        ::open(ToAnsi(run.task.destinationPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
        run.outputCreated = true;
    return fd;
}
