/*
 * Runs a whole batch on a worker thread. StartBatch raises `running` and launches RunBatch, which
 * stamps the batch clock, hands the tasks to RunTasksAtOnce and then reports the outcome. That
 * outcome is read back from the control: still running means completed, cleared without a cancel
 * means a failure stopped the batch.
 */
#include "batch/batch_runner.h"

#include "batch/parallel_runner.h"
#include "batch/source_copy.h"
#include "batch/task_log_lines.h"
#include "engine/pipeline/tick_count.h"

#include <algorithm>
#include <thread>

using namespace tasklog;

int RunBatch(const std::shared_ptr<ConversionBatch>& batch) {
    ConversionControl& control = *batch->control;
    ConversionObserver& observer = *control.observer;

    std::this_thread::sleep_for(batch->startDelay);
    const uint32_t batchStart = TickCount();
    batch->batchStartTick.store(batchStart);
    batch->currentTaskIndex.store(0);

    const auto taskCount = static_cast<int32_t>(batch->tasks.size());
    if (!control.buffers && taskCount > 0) {
        // The owner released the sample buffers at start-up (on a Korean system locale); no task can run.
        observer.postLog(kNoSampleBuffers, LOG_ERROR);
        control.stop();
        return 0;
    }
    // One job is a batch of one lane: every batch names, logs and ends its tasks by the same rules.
    const BatchTally tally = RunTasksAtOnce(*batch);

    if (control.isRunning()) {
        LogBatchEnd(batch->tasks.size(), batchStart, control, batch->skippedUpToDate.load(),
                    batch->failedSources, observer);
        if (batch->copiedAsTheyAre.load() > 0)
            observer.postLog(CopiedAsTheyAreText(batch->copiedAsTheyAre.load(), batch->tasks.size()),
                             LOG_INFO);
        // Set before postDone, so an owner reacting to that report already finds the batch
        // completed.
        batch->completed.store(true);
        observer.postDone();
    } else if (!control.cancelled.load() && tally.failed > 0 && batch->tasks.size() > 1) {
        LogBatchStopped(tally.converted, batch->tasks.size(), observer);
    }
    return 0;
}

bool StartBatch(const std::shared_ptr<ConversionBatch>& batch) {
    // Raised before the thread exists: the worker may reach its isRunning check before
    // StartStageThread returns here.
    batch->control->running.store(true);
    std::shared_ptr<StageThread> worker = StartStageThread(*batch->control, [batch] { RunBatch(batch); });
    batch->workerThread.set(worker);
    return worker != nullptr;
}

int JobsFor(int setting) {
    if (setting >= 1 && setting <= kMostJobs)
        return setting;
    // hardware_concurrency may return 0 when the count is unknown; the clamp's lower bound makes
    // that one job.
    const auto cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMostJobs);
}
