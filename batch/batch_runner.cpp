#include "batch/batch_runner.h"

#include "batch/folder_paths.h"
#include "batch/parallel_runner.h"
#include "batch/task_log_lines.h"
#include "engine/pipeline.h"
#include "engine/tick_count.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <thread>

using namespace tasklog;

namespace {

enum class TaskOutcome { Finished, FolderFailed };

TaskOutcome RunOneTask(ConversionBatch& batch, ConversionControl& control, ConversionObserver& observer) {
    const int32_t index = batch.currentTaskIndex.load();
    observer.postLog(kSeparator, LOG_INFO);
    const uint32_t taskStart = TickCount();
    observer.setTitle(QStringLiteral("Converting %1/%2").arg(index + 1).arg(batch.tasks.size()));

    auto run = std::make_shared<TaskRun>();
    run->task = batch.tasks[static_cast<size_t>(index)];
    run->control = batch.control;
    CConversionTask& task = run->task;

    const QString folder = QFileInfo(task.destinationPath).path();
    if (!QFileInfo(folder).exists() && !CreateFolderPath(folder)) {
        LogFolderFailure(folder, observer);
        control.stop();
        return TaskOutcome::FolderFailed;
    }
    if (PathIsTaken(task.destinationPath))
        task.destinationPath = UniqueDestinationPath(task.destinationPath);

    observer.setSourceText(Shown(task.sourcePath));
    observer.setDestinationText(Shown(task.destinationPath));
    LogTaskStart(task, observer);

    control.samplesDoneFile.store(0);
    control.secondsDoneFile.store(0);
    batch.taskStartTick.store(TickCount());
    control.buffers->reset();
    control.encoderThread.set(nullptr);
    control.resampleThread.set(nullptr);

    LogTaskEnd(ConvertTaskAndWait(run, batch.stageWaitLimit).converted, taskStart, control, observer);
    return TaskOutcome::Finished;
}

} // namespace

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
    if (batch->jobs > 1) {
        RunTasksAtOnce(*batch);
    } else {
        while (batch->currentTaskIndex.load() < taskCount && control.isRunning()) {
            // A task that failed or was cancelled stays the current one, as with several jobs.
            if (RunOneTask(*batch, control, observer) == TaskOutcome::FolderFailed || !control.isRunning())
                break;
            batch->currentTaskIndex.fetch_add(1);
        }
    }

    if (control.isRunning()) {
        LogBatchEnd(batch->tasks.size(), batchStart, control, observer);
        observer.postDone();
    }
    return 0;
}

bool StartBatch(const std::shared_ptr<ConversionBatch>& batch) {
    batch->control->running.store(1);
    std::shared_ptr<StageThread> worker = StartStageThread(*batch->control, [batch] { RunBatch(batch); });
    batch->workerThread.set(worker);
    return worker != nullptr;
}

int JobsFor(int setting) {
    if (setting >= 1 && setting <= kMostJobs)
        return setting;
    const auto cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMostJobs);
}
