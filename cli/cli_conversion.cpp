/*
 * Runs one conversion batch for the command line, or prints the outputs it would write. Both ways
 * turn the file list's rows into conversion rows, build a request from them and the settings, and
 * stop with an error when the request is refused or holds no tasks. The real run then hands the
 * request to a BatchSession and polls it together with the interrupt flag, while the dry run works
 * out each output name itself and starts no session.
 */
#include "cli/cli_conversion.h"

#include "batch/batch_session.h"
#include "batch/conversion_request.h"
#include "batch/folder_paths.h"
#include "batch/progress_texts.h"
#include "batch/task_log_lines.h"
#include "batch/up_to_date.h"
#include "engine/visible_text.h"

#include <QDir>
#include <QSet>

namespace {

// About the longest a Ctrl-C waits to be noticed, since the flag is read between two waits of this
// length.
constexpr std::chrono::milliseconds kPollInterval{50};

// Stops the batch the way the progress window's confirmed Cancel does, waiting in the same steps.
void CancelBatch(BatchSession& session, TerminalObserver& observer) {
    session.cancel();
    observer.printError(AbortingText());
    while (!session.pollStages(kPollInterval)) {
    }
}

} // namespace

namespace {

// The rows as the request builder takes them; unreadable ones are named on the way.
std::vector<ConversionRow> RequestRows(const FileListModel& rows, TerminalObserver& observer, bool& skipped) {
    std::vector<ConversionRow> conversionRows;
    for (int index = 0; index < rows.rowCount(); ++index) {
        const FileListRow& row = rows.row(index);
        if (row.entry.unreadable) {
            skipped = true;
            observer.printError(QStringLiteral("Skipped, not a readable audio file: %1")
                                    .arg(VisibleText(QDir::toNativeSeparators(row.path()))));
        }
        // An unreadable row is passed on too, with its entry's flag set. Only a pointer to the
        // entry goes along, so the model must stay unchanged while the request is built.
        conversionRows.push_back({row.name, row.folder, &row.entry});
    }
    return conversionRows;
}

} // namespace

int PrintDryRun(const FileListModel& rows, const ConverterSettings& settings, TerminalObserver& observer,
                FILE* out) {
    bool skipped = false;
    const std::vector<ConversionRow> conversionRows = RequestRows(rows, observer, skipped);
    const ConversionRequest request = BuildConversionRequest(conversionRows, settings, false);
    if (!request.refusal.isEmpty()) {
        observer.printError(request.refusal);
        return ExitFailed;
    }
    if (request.tasks.empty()) {
        observer.printError(QStringLiteral("Nothing to convert."));
        return ExitFailed;
    }
    // Destinations given to earlier rows, which the disk may not show yet. When two rows want
    // a.mp3 and none exists, the first takes it and the second finds it here and gets another
    // name.
    QSet<QString> planned;
    ReadingContexts contexts; // for reading outputs that are there, as the batch reads them
    for (const CConversionTask& task : request.tasks) {
        QString destination = task.destinationPath;
        QString note;
        // The up-to-date test comes before the taken-name test, since an output that can be
        // skipped is also a file that exists. A name an earlier row holds is not tested, so one
        // existing output answers for one row at most.
        if (settings.existingOutputs == ConverterSettings::SkipUpToDate && !planned.contains(destination) &&
            TaskOutputIsUpToDate(task, contexts))
            note = QStringLiteral(" (up to date)");
        else if (PathIsTaken(destination) || planned.contains(destination))
            destination =
                UniqueDestinationPath(destination, [&](const QString& p) { return planned.contains(p); });
        if (task.copySource && note.isEmpty())
            note = QStringLiteral(" (copied as it is)");
        planned.insert(destination);
        const QString line = QStringLiteral("%1 -> %2%3\n")
                                 .arg(VisibleText(tasklog::ShownSource(task)),
                                      VisibleText(QDir::toNativeSeparators(destination)), note);
        std::fputs(line.toLocal8Bit().constData(), out);
    }
    return skipped ? ExitFailed : ExitCompleted;
}

ConversionOutcome ConvertRows(const FileListModel& rows, const ConverterSettings& settings,
                              const std::shared_ptr<TerminalObserver>& observer, SampleBufferOwner& buffers,
                              const std::atomic<bool>& interrupted) {
    bool skipped = false;
    const std::vector<ConversionRow> conversionRows = RequestRows(rows, *observer, skipped);
    ConversionRequest request = BuildConversionRequest(conversionRows, settings);
    if (!request.refusal.isEmpty()) {
        observer->printError(request.refusal);
        return {ExitFailed};
    }
    if (request.tasks.empty()) {
        observer->printError(QStringLiteral("Nothing to convert."));
        return {};
    }

    BatchSession session(std::move(request), SetupFromSettings(settings, buffers.buffers(), observer));
    observer->watch(session.batch());

    if (!session.start())
        return {};
    while (!session.wait(kPollInterval)) {
        // Read only after a wait that ran out: a batch that ends first keeps its own result even
        // if Ctrl-C came meanwhile.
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
        // A completed batch can still hold failed tasks, so its state alone does not decide the
        // exit code.
        return {skipped || session.batch()->failedTasks.load() > 0 ? ExitFailed : ExitCompleted};
    default:
        return {ExitFailed};
    }
}
