#include "batch_runner.h"

#include "folder_paths.h"
#include "pipeline.h"
#include "tick_count.h"

#include <QDir>
#include <QFileInfo>
#include <thread>

namespace {

const QString kSeparator(99, u'-');

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Seconds between two ticks; the difference is unsigned, so a wrap of the counter is harmless.
float SecondsSince(uint32_t startTick) {
    return static_cast<float>(TickCount() - startTick) / 1000.0f;
}

// A task that ends within the tick it started in is timed as one tick, so its speed stays finite.
float Speed(float seconds, float elapsed) {
    return seconds / std::max(elapsed, 0.001f);
}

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
        observer.postLog(QStringLiteral("Fail to create folder %1 !").arg(Shown(folder)), LOG_ERROR);
        control.stop();
        return TaskOutcome::FolderFailed;
    }
    if (PathIsTaken(task.destinationPath))
        task.destinationPath = UniqueDestinationPath(task.destinationPath);

    observer.setSourceText(Shown(task.sourcePath));
    observer.setDestinationText(Shown(task.destinationPath));
    observer.postLog(QStringLiteral("Start a new converting task."), LOG_INFO);
    observer.postLog(QStringLiteral("Source:  %1.").arg(Shown(task.sourcePath)), LOG_INFO);
    observer.postLog(QStringLiteral("Destination: %1.").arg(Shown(task.destinationPath)), LOG_INFO);

    control.samplesDoneFile.store(0);
    control.secondsDoneFile.store(0);
    batch.taskStartTick.store(TickCount());
    control.buffers->reset();
    control.encoderThread.set(nullptr);
    control.resampleThread.set(nullptr);

    if (ConvertTaskAndWait(run, batch.stageWaitLimit).converted) {
        const float elapsed = SecondsSince(taskStart);
        observer.postLog(QString::asprintf("Time elapsed %.2f secs, speed %.2fx.", double(elapsed),
                                           double(Speed(control.secondsDoneFile.load(), elapsed))),
                         LOG_INFO);
        observer.postLog(QStringLiteral("Converting status: OK."), LOG_INFO);
    } else {
        observer.postLog(QStringLiteral("Converting status: ERROR."), LOG_ERROR);
    }
    return TaskOutcome::Finished;
}

} // namespace

int RunBatch(const std::shared_ptr<ConversionBatch>& batch) {
    ConversionControl& control = *batch->control;
    ConversionObserver& observer = *control.observer;

    std::this_thread::sleep_for(kBatchStartDelay);
    const uint32_t batchStart = TickCount();
    batch->batchStartTick.store(batchStart);
    batch->currentTaskIndex.store(0);

    const auto taskCount = static_cast<int32_t>(batch->tasks.size());
    while (batch->currentTaskIndex.load() < taskCount && control.isRunning()) {
        if (RunOneTask(*batch, control, observer) == TaskOutcome::FolderFailed)
            break;
        batch->currentTaskIndex.fetch_add(1);
    }

    if (control.isRunning()) {
        if (taskCount > 1) {
            const float elapsed = SecondsSince(batchStart);
            observer.postLog(kSeparator, LOG_INFO);
            observer.postLog(QString::asprintf("Total time elapsed %.2f secs, overall speed %.2fx.",
                                               double(elapsed),
                                               double(Speed(control.secondsDoneTotal.load(), elapsed))),
                             LOG_INFO);
        }
        observer.postDone();
    }
    return 0;
}

bool StartBatch(const std::shared_ptr<ConversionBatch>& batch) {
    ConversionControl& control = *batch->control;
    control.running.store(1);
    QString error;
    std::shared_ptr<StageThread> worker = StageThread::start([batch] { RunBatch(batch); }, &error);
    if (!worker) {
        control.stop();
        control.postLog(QStringLiteral("Could not start a conversion thread: %1").arg(error), LOG_ERROR);
        return false;
    }
    batch->workerThread.set(std::move(worker));
    return true;
}
