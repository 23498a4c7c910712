/*
 * Words the log lines of a batch and posts them, with their severity, to the observer it is given.
 * A runner calls LogTaskStart and LogTaskEnd around a task, then LogBatchEnd, or LogBatchStopped
 * when a failure ended the batch. Nothing is remembered between calls: start ticks and counts come
 * from the caller, and the seconds of audio done from the ConversionControl.
 */
#include "batch/task_log_lines.h"

#include "engine/pipeline/tick_count.h"

#include <QDir>
#include <algorithm>

namespace tasklog {

// The extern declarations in the header give these constants external linkage; const alone would
// keep them local to this file.
const QString kSeparator(99, u'-');
const QString kNoSampleBuffers = QStringLiteral(
    "No file can be converted: the conversion buffers are switched off for the Korean system locale.");

namespace {

// A task that ends within the tick it started in is timed as one tick, so its speed stays finite.
float Speed(float seconds, float elapsed) {
    return seconds / std::max(elapsed, 0.001f);
}

} // namespace

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

namespace {

// "1:12.000": minutes, seconds and milliseconds of a frame.
QString FrameTime(uint64_t frame, uint32_t sampleRate) {
    // Multiplying first keeps the milliseconds: frame 3,175,200 at 44,100 Hz is 72,000 ms, shown
    // as 1:12.000. Minutes run on past 59, and sampleRate must not be 0.
    const uint64_t milliseconds = frame * 1000 / sampleRate;
    return QString::asprintf("%llu:%02llu.%03llu", static_cast<unsigned long long>(milliseconds / 60000),
                             static_cast<unsigned long long>(milliseconds / 1000 % 60),
                             static_cast<unsigned long long>(milliseconds % 1000));
}

} // namespace

QString ShownSource(const CConversionTask& task) {
    const QString path = Shown(task.sourcePath);
    const uint32_t rate = task.sourceSampleRate;
    const bool ranged = task.sourceStartFrame != 0 || task.sourceFrameCount != 0;
    // A start and a count of 0 mean the whole file. Without a usable rate the range cannot be told
    // as times, and FrameTime would divide by 0, so the path stands alone.
    if (!ranged || rate == 0 || rate == 0xFFFFFFFFu)
        return path;
    // A count of 0 after a nonzero start means the track runs to the end of the file.
    const QString end = task.sourceFrameCount != 0
                            ? FrameTime(task.sourceStartFrame + task.sourceFrameCount, rate)
                            : QStringLiteral("the end");
    // One arg call with all three texts fills the places in a single pass, so a path that contains
    // "%2" is left intact.
    return QStringLiteral("%1, from %2 to %3").arg(path, FrameTime(task.sourceStartFrame, rate), end);
}

float SecondsSince(uint32_t startTick) {
    return static_cast<float>(TickCount() - startTick) / 1000.0f;
}

void LogFolderFailure(const QString& folder, ConversionObserver& log) {
    log.postLog(QStringLiteral("Fail to create folder %1 !").arg(Shown(folder)), LOG_ERROR);
}

QString IncompleteOutputLeftText(const QString& path) {
    return QStringLiteral("Incomplete output left: %1").arg(Shown(path));
}

void LogTaskStart(const CConversionTask& task, ConversionObserver& log) {
    log.postLog(QStringLiteral("Start a new converting task."), LOG_INFO);
    log.postLog(QStringLiteral("Source:  %1.").arg(ShownSource(task)), LOG_INFO);
    log.postLog(QStringLiteral("Destination: %1.").arg(Shown(task.destinationPath)), LOG_INFO);
}

void LogTaskEnd(bool converted, uint32_t taskStart, const ConversionControl& control,
                ConversionObserver& log) {
    if (!converted) {
        log.postLog(QStringLiteral("Converting status: ERROR."), LOG_ERROR);
        return;
    }
    // secondsDoneFile must still hold this task's seconds here, so this has to run before the next
    // task counts into it.
    const float elapsed = SecondsSince(taskStart);
    log.postLog(QString::asprintf("Time elapsed %.2f secs, speed %.2fx.", double(elapsed),
                                  double(Speed(control.secondsDoneFile.load(), elapsed))),
                LOG_INFO);
    log.postLog(QStringLiteral("Converting status: OK."), LOG_INFO);
}

QString SkippedUpToDateText(const QString& output) {
    return QStringLiteral("Skipped, up to date: %1").arg(Shown(output));
}

void LogBatchEnd(size_t taskCount, uint32_t batchStart, const ConversionControl& control, int skipped,
                 const std::vector<QString>& failedSources, ConversionObserver& log) {
    // A single task already has its time and speed from LogTaskEnd. With 10 tasks, 7 skipped and 3
    // failed reach the count of 10, so the total goes out without a speed.
    if (taskCount > 1) {
        const float elapsed = SecondsSince(batchStart);
        log.postLog(kSeparator, LOG_INFO);
        // A batch that converted nothing has no speed to tell.
        if (size_t(skipped) + failedSources.size() >= taskCount)
            log.postLog(QString::asprintf("Total time elapsed %.2f secs.", double(elapsed)), LOG_INFO);
        else
            log.postLog(QString::asprintf("Total time elapsed %.2f secs, overall speed %.2fx.",
                                          double(elapsed),
                                          double(Speed(control.secondsDoneTotal.load(), elapsed))),
                        LOG_INFO);
        if (skipped > 0)
            log.postLog(QStringLiteral("%1 of %2 files skipped, up to date.").arg(skipped).arg(taskCount),
                        LOG_INFO);
    }
    // Failures are listed outside the check above, so a batch of one task reports its failure too.
    if (failedSources.empty())
        return;
    log.postLog(QStringLiteral("%1 of %2 files failed.").arg(failedSources.size()).arg(taskCount), LOG_ERROR);
    // Sources are logged as passed, without Shown, so the caller supplies them in the form the log
    // is to show.
    for (const QString& source : failedSources)
        log.postLog(QStringLiteral("Failed: %1").arg(source), LOG_ERROR);
}

void LogBatchStopped(int converted, size_t taskCount, ConversionObserver& log) {
    log.postLog(QStringLiteral("The batch stopped at a failed file: %1 of %2 files converted.")
                    .arg(converted)
                    .arg(taskCount),
                LOG_ERROR);
}

} // namespace tasklog
