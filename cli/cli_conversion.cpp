#include "cli/cli_conversion.h"

#include "batch/batch_session.h"
#include "batch/conversion_request.h"
#include "batch/progress_texts.h"
#include "engine/visible_text.h"

#include <QDir>

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

// Stops the batch the way the progress window's confirmed Cancel does, waiting in the same steps.
void CancelBatch(BatchSession& session, TerminalObserver& observer) {
    session.cancel();
    observer.printError(AbortingText());
    while (!session.pollStages(kPollInterval)) {
    }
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

    BatchSession session(std::move(request),
                         BatchSetup{settings.output, buffers.buffers(), JobsFor(settings.jobs), observer});
    observer->watch(session.batch());

    if (!session.start())
        return {};
    while (!session.wait(kPollInterval)) {
        if (interrupted.load()) {
            CancelBatch(session, *observer);
            break; // a stage that does not stop is left behind; the process ends anyway
        }
    }
    observer->finishProgress();
    switch (session.state()) {
    case BatchSession::State::Cancelled:
        return {ExitCancelled};
    case BatchSession::State::Completed:
        return {skipped ? ExitFailed : ExitCompleted};
    default:
        return {ExitFailed};
    }
}
