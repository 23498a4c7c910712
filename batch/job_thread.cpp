#include "batch/job_thread.h"

#include "batch/loudness_pass.h"
#include "batch/output_check.h"
#include "batch/source_copy.h"
#include "batch/task_log_lines.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/pipeline.h"

#include <cmath>

using namespace tasklog;

void SetLevel(Job& job, const SourceLevel& level) {
    job.level = level;
    job.run->gain = std::pow(10.0, level.gainDb / 20);
}

namespace {

// "Loudness: -14.2 LUFS, peak -0.3 dBTP, gain -3.8 dB", or why there is no gain.
void LogLoudness(const TaskRun& run, ConversionObserver& log) {
    if (!run.loudness)
        return;
    const LoudnessFigures figures = run.loudness->figures();
    if (!figures.measured) {
        log.postLog(QStringLiteral("Loudness: too quiet or too short to measure, no gain written."),
                    LOG_INFO);
        return;
    }
    log.postLog(QString::asprintf("Loudness: %.1f LUFS, peak %.1f dBTP, gain %.1f dB", figures.integrated,
                                  figures.truePeakDb(), ReplayGainOf(figures)),
                LOG_INFO);
}

// The same line for a normalised source, with the gain applied to it.
void LogLevel(const Job& job) {
    const LoudnessFigures& figures = job.level->figures;
    if (!figures.measured) {
        job.log->postLog(QStringLiteral("Loudness: too quiet or too short to measure, volume left as it is."),
                         LOG_INFO);
        return;
    }
    job.log->postLog(QString::asprintf("Loudness: %.1f LUFS, peak %.1f dBTP, gain %.1f dB",
                                       figures.integrated, figures.truePeakDb(), job.level->gainDb),
                     LOG_INFO);
}

// Measures the source before it converts, in the task's buffers, and sets the gain from it.
bool MeasureFirst(Job& job, std::chrono::milliseconds waitLimit) {
    TaskRun& run = *job.run;
    const std::shared_ptr<LoudnessMeter> meter = MeasureSource(run.task, run.control, waitLimit);
    if (!meter || !run.isRunning())
        return false;
    const LoudnessFigures figures = meter->figures();
    SetLevel(job, SourceLevel{figures, figures.measured ? NormalizingGainOf(figures) : 0.0});
    return true;
}

} // namespace

void DriveTask(const std::shared_ptr<Job>& job, std::chrono::milliseconds waitLimit) {
    TaskRun& run = *job->run;
    LogTaskStart(run.task, *job->log);
    for (const auto& [line, severity] : job->startLines)
        job->log->postLog(line, severity);
    if (job->measureFirst && !MeasureFirst(*job, waitLimit)) {
        // A source that does not decode has said why; the task fails as its conversion would have.
        run.control->stop();
        LogTaskEnd(false, job->startTick, *run.control, *job->log);
        job->converted.store(0);
        return;
    }
    if (run.task.copySource) {
        const bool copied = CopySourceAsItIs(run);
        ReleaseCreatedOutput(run);
        if (copied && job->afterConversion)
            job->afterConversion(size_t(job->index), run);
        LogTaskEnd(copied, job->startTick, *run.control, *job->log);
        job->converted.store(copied ? 1 : 0);
        return;
    }
    TaskEnd end = ConvertTaskAndWait(job->run, waitLimit);
    if (end.converted && run.verifyOutput)
        end.converted = CheckWrittenOutput(job->run, waitLimit);
    if (end.converted && job->afterConversion)
        job->afterConversion(size_t(job->index), run);
    if (end.converted && job->level)
        LogLevel(*job);
    else if (end.converted)
        LogLoudness(run, *job->log);
    // An abandoned encoder may still use the descriptor; the run closes it when the last holder goes.
    if (!end.abandoned && !(end.converted && run.awaitsAlbumGain))
        ReleaseCreatedOutput(run);
    LogTaskEnd(end.converted, job->startTick, *run.control, *job->log);
    job->abandoned.store(end.abandoned);
    job->converted.store(end.converted ? 1 : 0);
}
