#include "batch/parallel_runner.h"

#include "batch/album_loudness.h"
#include "batch/folder_covers.h"
#include "batch/folder_paths.h"
#include "batch/incomplete_outputs.h"
#include "batch/job_thread.h"
#include "batch/playlist_rewrite.h"
#include "batch/task_log_lines.h"
#include "batch/up_to_date.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/tick_count.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <climits>
#include <deque>

using namespace tasklog;

namespace {

// How often the current task's figures are reported. The batch worker sleeps between the things it must
// do and is woken by what it waits for (a job thread's end, Cancel, the owner's wait), but never sleeps
// longer than this, so a flag that changes without waking it is still seen in time.
constexpr uint32_t kProgressIntervalMs = 100;
// How many tasks per job have their existing outputs read at once, when up-to-date ones are skipped.
constexpr size_t kCheckAhead = 64;

class TasksAtOnce {
public:
    explicit TasksAtOnce(ConversionBatch& batch)
        : m_batch(batch), m_control(*batch.control), m_observer(*batch.control->observer),
          m_lanes(std::min<size_t>(size_t(std::max(batch.jobs, 1)), batch.tasks.size())),
          m_laneBusy(m_lanes.size(), false), m_budget(std::make_shared<JobBudget>(std::max(batch.jobs, 1))),
          m_albums(batch) {
        // The first lane converts in the batch's own buffers, so a batch of one job needs no others.
        for (size_t lane = 0; lane < m_lanes.size(); ++lane)
            m_lanes[lane] = lane == 0 ? batch.control->buffers : std::make_shared<SampleBuffers>();
    }

    BatchTally run();

private:
    // A failure ends the batch: always, unless it keeps going and was not cancelled.
    bool stopsAtFailure() const { return !m_batch.keepGoing || !m_control.isRunning(); }
    // How long a job thread may outlive a cancel, its own or the batch's.
    uint32_t stopLimit() const { return 2 * uint32_t(m_batch.stageWaitLimit.count()) + 1000; }
    bool ended(const Job& job) const;
    bool isFailure(const Job& job) const { return ended(job) && job.converted.load() != 1; }
    bool laneFree() const {
        return std::find(m_laneBusy.begin(), m_laneBusy.end(), false) != m_laneBusy.end();
    }
    void releaseLanes();
    void releaseLane(Job& job);
    void start(int index);
    void shareIdleJobs(TaskRun& run, int index) const;
    bool skipUpToDate(Job& job);
    void cancelAfter(int index);
    void showCurrent(Job& job);
    void reportProgress(const Job& job, bool final);
    void finish(Job& job);
    void removeIncompleteOutput(Job& job);
    void nameOutputLeft(const Job& job);
    void copyAlso(const QString& sourceFolder, const QString& outputFolder,
                  std::vector<std::pair<QString, LogSeverity>>& lines);
    void notePlaylistFolder(const CConversionTask& task);
    void writePlaylists();
    std::chrono::milliseconds sleepLimit(uint32_t noted) const;

    ConversionBatch& m_batch;
    ConversionControl& m_control;
    ConversionObserver& m_observer;
    // One pair of sample buffers per running task; a pair an abandoned stage may still use is replaced.
    std::vector<std::shared_ptr<SampleBuffers>> m_lanes;
    std::vector<bool> m_laneBusy;
    // The jobs no task holds: each task holds one from its start until its lane is free again, and a
    // task encoding in chunks borrows the others chunk by chunk.
    std::shared_ptr<JobBudget> m_budget;
    std::deque<std::shared_ptr<Job>> m_jobs; // started and not yet logged, in list order
    int m_next = 0;
    int m_failure = INT_MAX; // the first task in list order known to have failed and to end the batch
    BatchTally m_tally;
    int m_current = -1;          // the task shown as the current one
    bool m_batchStopped = false; // Cancel, or a failure, dropped the batch's `running`
    uint32_t m_batchStopTick = 0;
    bool m_ownerWaiting = false;  // the owner began its limited wait for the batch
    QSet<QString> m_coversCopied; // source and output folder pairs whose covers were copied
    // Source and output folder pairs whose playlists are written at the end, in the order they came.
    QSet<QString> m_playlistFolders;
    std::vector<std::pair<QString, QString>> m_folderPairs;
    QSet<QString> m_sources; // the tasks' sources, once copyAlso needs them
    AlbumLoudness m_albums;
    std::vector<char> m_upToDate; // of the tasks checked so far, whether each output is up to date
    std::vector<std::pair<QString, QString>> m_outputs; // source and output of each task done, for playlists
    uint32_t m_ownerWaitTick = 0;
};

bool TasksAtOnce::ended(const Job& job) const {
    if (job.threadEnded())
        return true;
    // A job thread that outlives a cancel by more than its stages may is left to end on its own.
    if (job.stopped && TickCount() - job.stopTick > stopLimit())
        return true;
    if (m_batchStopped && TickCount() - m_batchStopTick > stopLimit())
        return true;
    // The owner goes when its own wait is over, and may end the program: the batch settles what it can
    // and names what it leaves before then.
    return m_ownerWaiting && TickCount() - m_ownerWaitTick > uint32_t(kLeaveBehindLimit.count());
}

// A task's lane is free for the next task once its job thread has ended, also while its lines still
// wait for the tasks before it; its buffers go back to the lane then, unless a stage it abandoned may
// still use them, so memory does not grow with the tasks that wait to be logged.
void TasksAtOnce::releaseLanes() {
    for (const auto& job : m_jobs) {
        if (ended(*job))
            releaseLane(*job);
    }
}

void TasksAtOnce::releaseLane(Job& job) {
    if (!job.holdsLane)
        return;
    m_laneBusy[job.lane] = false;
    job.holdsLane = false;
    m_budget->taskEnded();
    if (job.settled())
        job.run->control->buffers.reset();
    else
        m_lanes[job.lane] = std::make_shared<SampleBuffers>(); // the abandoned stage keeps the old pair
}

void TasksAtOnce::start(int index) {
    auto job = std::make_shared<Job>();
    job->index = index;
    job->startTick = TickCount();
    job->log = std::make_shared<TaskLog>(m_control.observer);
    job->log->postLog(kSeparator, LOG_INFO);

    job->lane = size_t(std::find(m_laneBusy.begin(), m_laneBusy.end(), false) - m_laneBusy.begin());
    m_laneBusy[job->lane] = true;
    job->holdsLane = true;
    m_budget->taskStarted();
    auto control = std::make_shared<ConversionControl>();
    control->running.store(true);
    control->settings = m_control.settings;
    control->samplesTotal.store(m_control.samplesTotal.load());
    control->observer = job->log;
    control->batchControl = m_batch.control;
    control->buffers = m_lanes[job->lane];
    control->buffers->reset();

    job->run = std::make_shared<TaskRun>();
    job->run->task = m_batch.tasks[static_cast<size_t>(index)];
    job->run->control = control;
    job->run->verifyOutput = m_batch.verifyOutputs && !job->run->task.copySource;
    job->run->hashSource = m_batch.hashSources;
    job->afterConversion = m_batch.taskConverted;
    shareIdleJobs(*job->run, index);
    CConversionTask& task = job->run->task;
    // A source copied as it is is neither measured nor given gain tags: its bytes stay the source's.
    const bool copies = task.copySource;
    if (m_batch.measureLoudness && !copies)
        job->run->loudness = std::make_shared<LoudnessMeter>(task.sourceChannels, task.sourceSampleRate);
    // Album gain tags wait for the album; a normalised album's gain was measured before the batch began,
    // and any other normalised source is measured by its job thread first.
    job->run->awaitsAlbumGain = !copies && m_albums.awaitsAlbumGain(size_t(index));
    if (m_batch.normalizeVolume && !copies) {
        if (const std::optional<SourceLevel> level = m_albums.albumLevel(size_t(index)))
            SetLevel(*job, *level);
        else
            job->measureFirst = true;
    }
    m_jobs.push_back(job);

    if (m_batch.writePlaylists && m_batch.copyCovers)
        notePlaylistFolder(task);
    if (m_batch.skipUpToDate && skipUpToDate(*job))
        return;
    const QString folder = QFileInfo(task.destinationPath).path();
    if (!QFileInfo(folder).exists() && !CreateFolderPath(folder)) {
        LogFolderFailure(folder, *job->log);
        job->converted.store(0);
        return;
    }
    if (m_batch.copyCovers) {
        const QString sourceFolder = QFileInfo(task.sourcePath).path();
        if (!m_coversCopied.contains(sourceFolder + u'\n' + folder)) {
            m_coversCopied.insert(sourceFolder + u'\n' + folder);
            CopyFolderCovers(sourceFolder, folder);
            if (!m_batch.copyAlso.isEmpty())
                copyAlso(sourceFolder, folder, job->startLines);
        }
    }
    // Decided here, in list order, and held from now on. A name that cannot be created is left to the
    // encoder, which reports it as it does for a single task.
    job->run->reservedOutput = ReserveDestination(task.destinationPath);
    job->reserved = job->run->reservedOutput >= 0;
    if (job->reserved)
        NoteOutputInDoubt(task.destinationPath);

    const std::chrono::milliseconds waitLimit = m_batch.stageWaitLimit;
    job->thread = StartStageThread(
        *job->run->control, [job, waitLimit] { DriveTask(job, waitLimit); },
        [wake = m_control.wake] { wake->notify(); });
    if (!job->thread)
        job->converted.store(0);
}

// With fewer files left than jobs (a single file, the end of a batch), the jobs that no task will take
// would stay idle: a task that starts now may encode in chunks on every job, as many at a time as the
// budget finds idle, so that it takes over each job another task leaves and gives it back to a task that
// starts. The format decides whether it can (TaskRun::chunkThreads).
void TasksAtOnce::shareIdleJobs(TaskRun& run, int index) const {
    run.chunkThreads = ChunkThreadsFor(m_batch.chunked, m_batch.jobs, int(m_batch.tasks.size()) - index);
    if (run.chunkThreads > 1)
        run.jobBudget = m_budget;
}

// Decided by the output's name before any new name is chosen: a skipped task ends at once, converted as
// far as the batch is concerned, and its samples count as done. The outputs are read a stretch of tasks
// ahead, on as many threads as the batch has jobs, so a library that is mostly up to date goes by at the
// speed of reading, on every core.
bool TasksAtOnce::skipUpToDate(Job& job) {
    const CConversionTask& task = job.run->task;
    const auto index = size_t(job.index);
    if (index >= m_upToDate.size()) {
        const size_t end = std::min(m_batch.tasks.size(), index + kCheckAhead * m_lanes.size());
        const std::span<const CConversionTask> ahead(m_batch.tasks.data() + index, end - index);
        const std::vector<char> found =
            FindUpToDateOutputs(ahead, int(m_lanes.size()), [this] { return m_control.isRunning(); });
        m_upToDate.resize(index);
        m_upToDate.insert(m_upToDate.end(), found.begin(), found.end());
    }
    if (!m_upToDate[index] || !QFileInfo::exists(task.destinationPath))
        return false;
    job.log->postLog(SkippedUpToDateText(task.destinationPath), LOG_INFO);
    m_control.samplesDoneTotal.fetch_add(task.totalOutputSamples, std::memory_order_relaxed);
    m_batch.skippedUpToDate.fetch_add(1);
    job.skipped = true;
    job.converted.store(1);
    return true;
}

void TasksAtOnce::cancelAfter(int index) {
    for (const auto& job : m_jobs) {
        if (job->index > index && !job->stopped && !ended(*job)) {
            job->run->control->stop();
            job->stopped = true;
            job->stopTick = TickCount();
        }
    }
}

void TasksAtOnce::showCurrent(Job& job) {
    if (m_current == job.index)
        return;
    m_current = job.index;
    const CConversionTask& task = job.run->task;
    m_batch.currentTaskIndex.store(job.index);
    m_batch.taskStartTick.store(job.startTick);
    // The owner's cancel waits for its stage threads, as for those of a task converted alone.
    m_batch.currentTask.set(job.run->control);
    m_observer.setTitle(QStringLiteral("Converting %1/%2").arg(job.index + 1).arg(m_batch.tasks.size()));
    m_observer.setSourceText(ShownSource(task));
    m_observer.setDestinationText(Shown(task.destinationPath));
    // The title first: the task's lines held so far, perhaps all of them, come under its own number.
    job.log->passThrough();
}

// The file's figures of the batch follow the current task, so the window and the terminal show it.
void TasksAtOnce::reportProgress(const Job& job, bool final) {
    const ConversionControl& control = *job.run->control;
    m_control.samplesDoneFile.store(control.samplesDoneFile.load());
    m_control.secondsDoneFile.store(control.secondsDoneFile.load());
    m_control.reportProgress(job.run->task, final);
}

void TasksAtOnce::removeIncompleteOutput(Job& job) {
    TaskRun& run = *job.run;
    const QString shownSource = ShownSource(run.task);
    // A task left behind keeps its file: whether it is ours is not settled.
    const bool ours = job.settled() && (run.outputCreated || run.reservedOutput >= 0);
    if (ours && QFile::remove(run.task.destinationPath)) {
        ForgetOutput(run.task.destinationPath);
        m_observer.postLog(QStringLiteral("Cancelled: %1. Its incomplete output %2 was removed.")
                               .arg(shownSource, Shown(run.task.destinationPath)),
                           LOG_ERROR);
    } else {
        m_observer.postLog(QStringLiteral("Cancelled: %1.").arg(shownSource), LOG_ERROR);
        nameOutputLeft(job);
    }
}

// The output of a task that did not convert, where it is still there: one a thread may still write,
// and one that its failed or cancelled task wrote in part, which stays in place. Either is named, and
// stays noted for the program's last lines.
void TasksAtOnce::nameOutputLeft(const Job& job) {
    const TaskRun& run = *job.run;
    const QString& output = run.task.destinationPath;
    // Whether a task left behind created its output is not settled; only a name it reserved is its own.
    const bool ours = job.settled() ? job.reserved || run.outputCreated : job.reserved;
    if (!ours || !QFileInfo::exists(output)) {
        ForgetOutput(output);
        return;
    }
    NoteOutputInDoubt(output);
    m_observer.postLog(IncompleteOutputLeftText(output), LOG_ERROR);
}

// Until the shown task's next progress report, or the first time limit of a task still running, and never
// longer than a progress interval.
std::chrono::milliseconds TasksAtOnce::sleepLimit(uint32_t noted) const {
    const uint32_t now = TickCount();
    uint32_t sleep = kProgressIntervalMs + 1;
    // A limit is over once more than `limit` has passed since `since`, as ended() and run() look.
    const auto over = [&](uint32_t since, uint32_t limit) {
        const uint32_t passed = now - since;
        sleep = std::min(sleep, passed > limit ? 0 : limit + 1 - passed);
    };
    if (!m_jobs.empty() && m_jobs.front()->index <= m_failure)
        over(noted, kProgressIntervalMs);
    for (const auto& job : m_jobs) {
        if (ended(*job))
            continue;
        if (job->stopped)
            over(job->stopTick, stopLimit());
        if (m_batchStopped)
            over(m_batchStopTick, stopLimit());
        if (m_ownerWaiting)
            over(m_ownerWaitTick, uint32_t(kLeaveBehindLimit.count()));
    }
    return std::chrono::milliseconds(sleep);
}

void TasksAtOnce::finish(Job& job) {
    const bool converted = job.converted.load() == 1;
    if (!converted && job.index < m_failure && stopsAtFailure()) {
        m_failure = job.index;
        cancelAfter(m_failure);
    }
    if (job.index > m_failure && !converted) {
        job.log->discard();
        removeIncompleteOutput(job);
        return;
    }
    showCurrent(job);
    reportProgress(job, true);
    // A task that failed before its encoder took the reserved name leaves an empty file of ours.
    TaskRun& run = *job.run;
    if (!converted && job.settled() && run.reservedOutput >= 0)
        QFile::remove(run.task.destinationPath);
    if (converted) {
        ForgetOutput(run.task.destinationPath);
        ++m_tally.converted;
        if (run.task.copySource && !job.skipped)
            m_batch.copiedAsTheyAre.fetch_add(1);
        // A track of an album image is only part of the file a playlist names.
        if (m_batch.writePlaylists && run.task.sourceStartFrame == 0 && run.task.sourceFrameCount == 0)
            m_outputs.emplace_back(QDir::cleanPath(QFileInfo(run.task.sourcePath).absoluteFilePath()),
                                   QFileInfo(run.task.destinationPath).absoluteFilePath());
    } else {
        nameOutputLeft(job);
        ++m_tally.failed;
        m_batch.failedSources.push_back(ShownSource(run.task));
        m_batch.failedTasks.fetch_add(1);
    }
    m_albums.noteLogged(size_t(job.index), job.run, converted && !job.skipped);
    if (m_batch.taskLogged && job.settled())
        m_batch.taskLogged(size_t(job.index), run, converted && !job.skipped);
}

BatchTally TasksAtOnce::run() {
    const auto taskCount = static_cast<int>(m_batch.tasks.size());
    // Normalising by album: every file of an album is measured before any of them converts, except for
    // albums whose every output is up to date and skipped.
    if (m_batch.normalizeVolume && m_batch.albumGain) {
        if (m_batch.skipUpToDate)
            m_upToDate = FindUpToDateOutputs(m_batch.tasks, int(m_lanes.size()),
                                             [this] { return m_control.isRunning(); });
        m_albums.measureAlbums(m_lanes, m_upToDate);
    }
    uint32_t noted = TickCount();
    WakeSignal& wake = *m_control.wake;
    for (;;) {
        // Taken before anything is looked at: whatever changes from here on ends the sleep below at once.
        const uint64_t seen = wake.seen();
        if (!m_batchStopped && !m_control.isRunning()) {
            m_batchStopped = true;
            m_batchStopTick = TickCount();
        }
        if (!m_ownerWaiting && m_batch.ownerWaiting.load()) {
            m_ownerWaiting = true;
            m_ownerWaitTick = TickCount();
        }
        // Lanes first: a task that ended after the look for failures below must not free a lane for
        // the next task before its failure is seen.
        releaseLanes();
        for (const auto& job : m_jobs) {
            if (job->index < m_failure && isFailure(*job) && stopsAtFailure())
                m_failure = job->index;
        }
        if (m_failure != INT_MAX)
            cancelAfter(m_failure);

        // A task that starts or ends lets the loop look again at once: skipped tasks end as they start.
        bool moved = false;
        while (m_control.isRunning() && m_failure == INT_MAX && m_next < taskCount && laneFree()) {
            start(m_next++);
            moved = true;
        }

        // A job that ended since the lanes were released gives its lane back here: once it leaves the
        // queue nothing else would.
        while (!m_jobs.empty() && ended(*m_jobs.front())) {
            releaseLane(*m_jobs.front());
            finish(*m_jobs.front());
            m_jobs.pop_front();
            moved = true;
        }
        if (m_jobs.empty() && (m_next >= taskCount || m_failure != INT_MAX || !m_control.isRunning()))
            break;

        // A task after the first failure is not shown: it is being cancelled, and may be logged with a
        // single line.
        if (!m_jobs.empty() && m_jobs.front()->index <= m_failure) {
            Job& current = *m_jobs.front();
            showCurrent(current);
            if (TickCount() - noted > kProgressIntervalMs) {
                noted = TickCount();
                reportProgress(current, false);
            }
        }
        // Pause asks nothing of the worker: the encoders idle, and the figures are reported as before.
        if (!moved)
            wake.sleep(seen, sleepLimit(noted));
    }
    // The batch ends as a single task's failure ends it; the tasks before the failure have finished.
    if (m_failure != INT_MAX)
        m_control.stop();
    else if (m_batch.writePlaylists && m_control.isRunning())
        writePlaylists();
    return m_tally;
}

// A folder whose outputs are all up to date still gets its playlists.
void TasksAtOnce::notePlaylistFolder(const CConversionTask& task) {
    const QString sourceFolder = QFileInfo(task.sourcePath).path();
    const QString outputFolder = QFileInfo(task.destinationPath).path();
    if (!m_playlistFolders.contains(sourceFolder + u'\n' + outputFolder)) {
        m_playlistFolders.insert(sourceFolder + u'\n' + outputFolder);
        m_folderPairs.emplace_back(sourceFolder, outputFolder);
    }
}

// The batch's own sources are converted, not copied, whatever the patterns say.
void TasksAtOnce::copyAlso(const QString& sourceFolder, const QString& outputFolder,
                           std::vector<std::pair<QString, LogSeverity>>& lines) {
    if (m_sources.isEmpty()) {
        for (const CConversionTask& task : m_batch.tasks)
            m_sources.insert(QDir::cleanPath(QFileInfo(task.sourcePath).absoluteFilePath()));
    }
    const FolderCopies copies = CopyMatchingFiles(
        sourceFolder, outputFolder, m_batch.copyAlso,
        [this](const QString& path) { return m_sources.contains(path); }, m_batch.portableNames);
    for (const QString& copy : copies.copied)
        lines.emplace_back(QStringLiteral("Also copied: %1").arg(Shown(copy)), LOG_INFO);
    for (const QString& occupied : copies.occupied)
        lines.emplace_back(QStringLiteral("Not copied, a file is there: %1").arg(Shown(occupied)), LOG_INFO);
    for (const QString& failed : copies.failed)
        lines.emplace_back(QStringLiteral("Could not copy %1 beside the outputs.").arg(Shown(failed)),
                           LOG_ERROR);
}

// Once every file is done, each source folder's playlists go beside its outputs, pointing at the outputs
// this batch made or found up to date; an entry without one is dropped with a line.
void TasksAtOnce::writePlaylists() {
    QHash<QString, QString> outputOf;
    for (const auto& [source, output] : m_outputs)
        outputOf.insert(source, output);
    const auto log = [this](const QString& line, bool error) {
        m_observer.postLog(line, error ? LOG_ERROR : LOG_INFO);
    };
    for (const auto& [sourceFolder, outputFolder] : m_folderPairs)
        WriteFolderPlaylists(sourceFolder, outputFolder, outputOf, m_batch.portableNames, log);
}

} // namespace

BatchTally RunTasksAtOnce(ConversionBatch& batch) {
    return TasksAtOnce(batch).run();
}

uint32_t ChunkThreadsFor(bool chunked, int jobs, int filesLeft) {
    if (!chunked || jobs < 2 || filesLeft >= jobs)
        return 0;
    return uint32_t(jobs);
}
