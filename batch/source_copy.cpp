/*
 * Copies a task's source byte for byte into its output and decides whether the copy is complete.
 * CopySourceAsItIs opens the source before it asks for the output, so an unreadable source stops
 * the run first. Its loop then moves one block at a time and counts a matching share of the
 * samples; the checks after it tell a stopped run from a failed copy.
 */
#include "batch/source_copy.h"

#include "batch/task_log_lines.h"
#include "engine/pipeline/open_failure.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/stage_loops.h"

#include <QFile>
#include <algorithm>
#include <unistd.h>

namespace {

constexpr qint64 kBlockBytes = qint64(1) << 20;

} // namespace

QString CopiedAsItIsText(const QString& destination) {
    return QStringLiteral("Copied as it is (lossy source): %1").arg(tasklog::Shown(destination));
}

QString CopiedAsTheyAreText(int copied, size_t taskCount) {
    return QStringLiteral("%1 of %2 files copied as they are (lossy sources).").arg(copied).arg(taskCount);
}

bool CopySourceAsItIs(TaskRun& run) {
    const CConversionTask& task = run.task;
    QFile source(task.sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        run.postError(CouldNotOpenFileText(task.sourcePath));
        run.control->stop();
        return false;
    }
    const int fd = CreateOutputFile(run);
    if (fd < 0) {
        FailOutputCreation(run);
        return false;
    }
    const qint64 size = source.size();
    // totalOutputSamples covers all channels together: 8,820,000 samples in 2 channels at 44,100
    // Hz are 100 seconds.
    const double seconds = task.outputSampleRate > 0 && task.outputChannels > 0
                               ? double(task.totalOutputSamples) / task.outputChannels / task.outputSampleRate
                               : 0.0;
    qint64 copied = 0;
    uint64_t counted = 0;
    bool written = true;
    while (written && run.isRunning()) {
        // Pause holds a copy as it holds an encoder.
        if (run.control->isPaused()) {
            stage::SleepMs(100);
            continue;
        }
        const QByteArray block = source.read(kBlockBytes);
        // The end of the file and a read error both give an empty block; source.error() separates
        // them below.
        if (block.isEmpty())
            break;
        written = WriteAll(fd, block.constData(), size_t(block.size()));
        copied += block.size();
        // The file's share of its samples, so the progress moves as the bytes do.
        const double part = size > 0 ? std::min(1.0, double(copied) / double(size)) : 1.0;
        // Rounding the running total keeps the sum exact: 1,000 samples over three equal blocks
        // count as 333, 333 and 334.
        const auto share = uint64_t(double(task.totalOutputSamples) * part);
        run.control->countDone(share - counted, float(seconds * double(share - counted) /
                                                      std::max(1.0, double(task.totalOutputSamples))));
        counted = share;
    }
    // close stands first so that it runs even after a failed write; its own failure also fails the
    // copy.
    written = ::close(fd) == 0 && written;
    if (!run.isRunning())
        return false;
    // size dates from before the loop, so a source that grew or shrank meanwhile fails here too.
    if (!written || copied != size || source.error() != QFileDevice::NoError) {
        run.postError(QStringLiteral("The copy of %1 could not be written completely.")
                          .arg(tasklog::Shown(task.sourcePath)));
        run.control->stop();
        return false;
    }
    run.control->postLog(CopiedAsItIsText(task.destinationPath), LOG_INFO);
    return true;
}
