/*
 * Carries one batch from the settings to its end on behalf of a front end. SetupFromSettings
 * gathers the options, the constructor moves them with the request's tasks into a ConversionBatch
 * shared with the worker, and start launches it. Ending early takes two steps: cancel or
 * waitForStages notes which threads to wait for, then pollStages is called until it returns true.
 * The state is worked out on request from the cancel flag, the worker thread and `completed`.
 */
#include "batch/batch_session.h"

#include "batch/name_pattern.h"

#include <QRegularExpression>
#include <algorithm>

BatchSession::BatchSession(ConversionRequest request, BatchSetup setup)
    : m_batch(std::make_shared<ConversionBatch>()) {
    m_batch->tasks = std::move(request.tasks);
    m_batch->control->samplesTotal = request.samplesTotal;
    m_batch->control->settings = setup.settings;
    m_batch->control->buffers = std::move(setup.buffers);
    m_batch->control->observer = std::move(setup.observer);
    m_batch->jobs = setup.jobs;
    m_batch->skipUpToDate = setup.skipUpToDate;
    m_batch->copyCovers = setup.copyCovers;
    m_batch->verifyOutputs = setup.verifyOutputs;
    m_batch->keepGoing = setup.keepGoing;
    m_batch->copyAlso = std::move(setup.copyAlso);
    m_batch->writePlaylists = setup.writePlaylists;
    m_batch->portableNames = setup.portableNames;
    m_batch->chunked = setup.chunked;
    // One loudness choice becomes three flags. NormalizeAlbum, for instance, sets normalizeVolume
    // and albumGain but leaves measureLoudness false, so measuring for tags and scaling the
    // samples exclude each other.
    m_batch->measureLoudness = setup.loudness == ConverterSettings::ReplayGainTrack ||
                               setup.loudness == ConverterSettings::ReplayGainAlbum;
    m_batch->normalizeVolume = setup.loudness == ConverterSettings::NormalizeTrack ||
                               setup.loudness == ConverterSettings::NormalizeAlbum;
    m_batch->albumGain = setup.loudness == ConverterSettings::ReplayGainAlbum ||
                         setup.loudness == ConverterSettings::NormalizeAlbum;
    // The window starts the worker once it is on screen, and a terminal has no window to wait for.
    m_batch->startDelay = std::chrono::milliseconds(0);
}

BatchSetup SetupFromSettings(const ConverterSettings& settings, std::shared_ptr<SampleBuffers> buffers,
                             std::shared_ptr<ConversionObserver> observer) {
    // Filled by position, so these values must keep the order of BatchSetup's members; the members
    // after keepGoing are set by name below.
    BatchSetup setup{settings.output,
                     std::move(buffers),
                     JobsFor(settings.jobs),
                     std::move(observer),
                     settings.existingOutputs == ConverterSettings::SkipUpToDate,
                     !settings.sameAsSource && settings.outputLayout != ConverterSettings::Flat,
                     settings.verifyOutputs,
                     settings.loudness,
                     settings.onFailure == ConverterSettings::GoOnWithTheNext};
    setup.chunked = settings.chunked;
    setup.copyAlso = CopyAlsoPatterns(settings.copyAlso);
    setup.writePlaylists = settings.writePlaylists;
    // As the request names the outputs: a folder on FAT or exFAT makes every name portable.
    setup.portableNames =
        settings.portableNames || (!settings.sameAsSource && FolderNeedsPortableNames(settings.OutputFolder));
    return setup;
}

QStringList CopyAlsoPatterns(const QString& text) {
    QStringList patterns;
    // "*.pdf; *.jpg,," splits into four pieces and yields "*.pdf" and "*.jpg".
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;]")))) {
        if (!part.trimmed().isEmpty())
            patterns.append(part.trimmed());
    }
    return patterns;
}

// The batch keeps the options it came with, including its startDelay, which is kBatchStartDelay
// unless its filler changed it.
BatchSession::BatchSession(std::shared_ptr<ConversionBatch> batch) : m_batch(std::move(batch)) {}

void BatchSession::setObserver(std::shared_ptr<ConversionObserver> observer) {
    m_batch->control->observer = std::move(observer);
}

bool BatchSession::start() {
    // Set even if the thread is refused: with no worker and `completed` false, state then gives
    // Failed rather than Ready.
    m_started = true;
    return StartBatch(m_batch);
}

bool BatchSession::isRunning() const {
    return m_batch->control->running.load();
}

bool BatchSession::setPaused(bool paused) {
    return m_batch->control->paused.exchange(paused);
}

bool BatchSession::isPaused() const {
    return m_batch->control->paused.load();
}

void BatchSession::cancel() {
    ConversionControl& control = *m_batch->control;
    // Goes before stop: RunBatch looks at `cancelled` once it sees `running` cleared, and in the
    // other order could log a cancel as a batch stopped by a failure.
    control.cancelled.store(true);
    control.stop();
    waitForStages();
}

void BatchSession::waitForStages() {
    // Stored before the notify, so that the worker finds it set when it wakes.
    m_batch->ownerWaiting.store(true);
    m_batch->control->wake->notify();
    const std::shared_ptr<ConversionControl> task = m_batch->currentTask.get();
    // A snapshot in the order pollStages goes through it. A slot is null when there is no current
    // task or no such thread, and is then passed over.
    m_waitFor = {task ? task->resampleThread.get() : nullptr, task ? task->encoderThread.get() : nullptr,
                 m_batch->workerThread.get()};
    m_waiting = 0;
    m_waitStart = std::chrono::steady_clock::now();
}

// Until waitForStages is called, m_waiting equals the array's size and this returns true at once.
bool BatchSession::pollStages(std::chrono::milliseconds wait) {
    // Each thread gets its time in turn; one that outlives it is left behind, holding what it uses.
    while (m_waiting < m_waitFor.size()) {
        const std::shared_ptr<StageThread>& thread = m_waitFor[m_waiting];
        if (thread) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - m_waitStart);
            const auto left = std::max(kCancelWaitLimit - waited, std::chrono::milliseconds(0));
            // The wait is cut to what is left of the thread's limit: 900 ms into the 1000, a
            // `wait` of 200 blocks for 100. A timeout returns false only while the limit has not
            // passed; after that the loop moves on as if the thread had ended.
            if (!thread->waitFor(std::min(wait, left)) &&
                std::chrono::steady_clock::now() - m_waitStart < kCancelWaitLimit)
                return false;
        }
        ++m_waiting;
        // The clock restarts so that the next thread gets a full kCancelWaitLimit of its own.
        m_waitStart = std::chrono::steady_clock::now();
    }
    return true;
}

bool BatchSession::wait(std::chrono::milliseconds limit) {
    const std::shared_ptr<StageThread> worker = m_batch->workerThread.get();
    return !worker || worker->waitFor(limit);
}

void BatchSession::endRun() {
    // Leaves `cancelled` and `completed` alone, so state still gives Completed afterwards.
    m_batch->control->running.store(false);
}

BatchSession::State BatchSession::state() const {
    if (m_batch->control->cancelled.load())
        return State::Cancelled;
    if (!m_started)
        return State::Ready;
    const std::shared_ptr<StageThread> worker = m_batch->workerThread.get();
    // `completed` is read only once the worker has ended, as the worker sets it near its end and
    // an earlier look could take a batch still converting for a failed one.
    if (worker && !worker->hasEnded())
        return State::Running;
    return m_batch->completed.load() ? State::Completed : State::Failed;
}

bool BatchSession::stagesStillRunning() {
    // Counted for the whole process: a stage abandoned inside a task is recorded in no slot of the batch.
    return StageThread::unfinishedCount() > 0;
}
