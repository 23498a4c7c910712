/*
 * Carries out one mirror run: it copies the command line into a request, plans, then either lists
 * the actions or applies them and converts what is left in a batch session. A watcher thread lives
 * only during planning; after that the calling thread polls the interrupt flag itself. The file
 * actions come before the conversion, and finish comes last, once the session's worker is done.
 */
#include "cli/cli_mirror.h"

#include "batch/batch_runner.h"
#include "batch/mirror/mirror_run.h"
#include "batch/progress_texts.h"

#include <thread>

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

} // namespace

int RunMirror(const CommandLine& line, const std::shared_ptr<TerminalObserver>& observer,
              SampleBufferOwner& buffers, const std::atomic<bool>& interrupted) {
    MirrorRequest request;
    request.root = line.settings.OutputFolder;
    request.sources = line.paths;
    request.settings = line.settings;
    request.adopt = line.adopt;
    request.deleteRemoved =
        line.deleteRemoved || line.settings.mirrorRemoved == ConverterSettings::MirrorDeletes;
    request.create = line.createMirror;
    request.dryRun = line.dryRun;
    MirrorRun run(request, observer);

    // The planning decodes changed sources; Ctrl-C stops it as it stops a batch.
    std::atomic<bool> planned{false};
    // prepare blocks this thread, so a second one reads the interrupt flag and cancels the run. It
    // holds references to locals, so it must be joined before any return; storing planned lets it
    // leave after about one 50 ms sleep at most.
    std::thread watcher([&] {
        while (!planned.load()) {
            if (interrupted.load()) {
                run.cancel();
                return;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
    });
    const QString refusal = run.prepare();
    planned.store(true);
    watcher.join();
    // Checked before the refusal, so an interrupted planning counts as cancelled and prints no
    // refusal.
    if (interrupted.load())
        return ExitCancelled;
    if (!refusal.isEmpty()) {
        observer->printError(refusal);
        return ExitFailed;
    }
    if (line.dryRun) {
        run.listActions(true, true);
        return run.anyFailed() ? ExitFailed : ExitCompleted;
    }
    run.listActions(false, false);
    run.applyFileActions();

    bool cancelled = false;
    const std::shared_ptr<BatchSession> session =
        run.conversionSession(SetupFromSettings(line.settings, buffers.buffers(), observer));
    // A null session skips the conversion, and finish still runs with cancelled false.
    if (session) {
        observer->watch(session->batch());
        if (session->start()) {
            while (!session->wait(kPollInterval)) {
                if (interrupted.load()) {
                    session->cancel();
                    observer->printError(AbortingText());
                    while (!session->pollStages(kPollInterval)) {
                    }
                    break;
                }
            }
        }
        observer->finishProgress();
        cancelled = session->state() == BatchSession::State::Cancelled;
        // A stage left behind may still use the batch: the record is written by the worker only.
        if (!session->wait(std::chrono::milliseconds(0)))
            return ExitCancelled;
    }
    run.finish(cancelled);
    if (cancelled)
        return ExitCancelled;
    return run.anyFailed() ? ExitFailed : ExitCompleted;
}
