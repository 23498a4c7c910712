#include "cli/cli_conversion.h"

#include "batch/batch_runner.h"
#include "batch/conversion_request.h"
#include "cli/terminal_text.h"

#include <QDir>

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};
// How long a confirmed Cancel waits for each thread of the batch, as the progress window does.
constexpr std::chrono::milliseconds kCancelWaitLimit{1000};

void WaitAtMost(const std::shared_ptr<StageThread>& thread) {
    if (thread)
        thread->waitFor(kCancelWaitLimit);
}

// Stops the batch the way the progress window's confirmed Cancel does.
void CancelBatch(ConversionBatch& batch, TerminalObserver& observer) {
    ConversionControl& control = *batch.control;
    control.cancelled.store(1);
    control.stop();
    observer.printError(QStringLiteral("Aborting, Please Wait..."));
    WaitAtMost(control.resampleThread.get());
    WaitAtMost(control.encoderThread.get());
    WaitAtMost(batch.workerThread.get());
}

} // namespace

ConversionOutcome ConvertRows(const FileListModel& rows, const ConverterSettings& settings,
                              const std::shared_ptr<TerminalObserver>& observer, SampleBufferOwner& buffers,
                              const std::atomic<bool>& interrupted) {
    std::vector<ConversionRow> conversionRows;
    bool skipped = false;
    for (int index = 0; index < rows.rowCount(); ++index) {
        const FileListRow& row = rows.row(index);
        if (row.entry.unreadable) {
            skipped = true;
            observer->printError(QStringLiteral("Skipped, not a readable audio file: %1")
                                     .arg(VisibleText(QDir::toNativeSeparators(row.path()))));
        }
        conversionRows.push_back({row.name, row.folder, &row.entry});
    }
    ConversionRequest request = BuildConversionRequest(conversionRows, settings);
    if (request.tasks.empty()) {
        observer->printError(QStringLiteral("Nothing to convert."));
        return {};
    }

    auto batch = std::make_shared<ConversionBatch>();
    batch->tasks = std::move(request.tasks);
    batch->control->samplesTotal = request.samplesTotal;
    batch->control->settings = settings.output;
    batch->control->buffers = buffers.buffers();
    batch->control->observer = observer;
    batch->jobs = JobsFor(settings.jobs);
    batch->startDelay = std::chrono::milliseconds(0);
    observer->watch(batch);

    if (!StartBatch(batch))
        return {};
    const std::shared_ptr<StageThread> worker = batch->workerThread.get();
    bool cancelled = false;
    while (!worker->waitFor(kPollInterval)) {
        if (interrupted.load()) {
            cancelled = true;
            CancelBatch(*batch, *observer);
            break; // a stage that does not stop is left behind; the process ends anyway
        }
    }
    observer->finishProgress();
    // A stage abandoned after its wait, in this batch's cancel or earlier in a task that hung.
    const bool stagesStillRunning = StageThread::unfinishedCount() > 0;
    if (cancelled)
        return {ExitCancelled, stagesStillRunning};
    return {observer->done() && !skipped ? ExitCompleted : ExitFailed, stagesStillRunning};
}
