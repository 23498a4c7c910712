#include "batch/parallel_runner.h"

#include "batch/folder_covers.h"
#include "batch/folder_paths.h"
#include "batch/incomplete_outputs.h"
#include "batch/loudness_pass.h"
#include "batch/output_check.h"
#include "batch/task_log.h"
#include "batch/task_log_lines.h"
#include "batch/up_to_date.h"
#include "engine/output_file.h"
#include "engine/replay_gain_tags.h"
#include "engine/tick_count.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <thread>
#include <unistd.h>

using namespace tasklog;

namespace {

// How often the batch worker looks at its jobs; short against any task, long enough to cost nothing.
constexpr std::chrono::milliseconds kPollInterval{2};
constexpr uint32_t kProgressIntervalMs = 100;
// How many tasks per job have their existing outputs read at once, when up-to-date ones are skipped.
constexpr size_t kCheckAhead = 64;

// One task started by this runner and not yet logged. Owned by the batch worker; the job thread
// writes only `converted`.
struct Job {
    int index = 0;
    std::shared_ptr<TaskRun> run;
    std::shared_ptr<TaskLog> log;
    std::shared_ptr<StageThread> thread; // null when the task ended before converting (no folder)
    std::atomic<int> converted{-1};      // written by the job thread when it ends: 1 converted, 0 not
    std::atomic<bool> abandoned{false};  // written by the job thread: a stage may still use the run
    uint32_t startTick = 0;
    bool stopped = false;  // cancelled by the runner
    bool reserved = false; // the runner created the output, so it is this run's
    bool skipped = false;  // its complete output was already there
    uint32_t stopTick = 0;
    size_t lane = 0;
    bool holdsLane = false;
    // Normalising: the job thread measures the source before converting it, unless its album's gain
    // is already known; either way `level` holds the source's figures and `levelGain` the gain in dB.
    bool measureFirst = false;
    std::optional<LoudnessFigures> level;
    double levelGain = 0;

    bool threadEnded() const { return !thread || thread->hasEnded(); }
    // The run's state (its output, its reservation) is settled: no thread of the task can still
    // change it.
    bool settled() const { return threadEnded() && !abandoned.load(); }
};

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
    if (!job.level->measured) {
        job.log->postLog(QStringLiteral("Loudness: too quiet or too short to measure, volume left as it is."),
                         LOG_INFO);
        return;
    }
    job.log->postLog(QString::asprintf("Loudness: %.1f LUFS, peak %.1f dBTP, gain %.1f dB",
                                       job.level->integrated, job.level->truePeakDb(), job.levelGain),
                     LOG_INFO);
}

// A normalised source's figures for the log, and the gain in dB its decoder applies.
void SetLevel(Job& job, const LoudnessFigures& figures, double gainDb) {
    job.level = figures;
    job.levelGain = gainDb;
    job.run->gain = std::pow(10.0, gainDb / 20);
}

// Measures the source before it converts, in the task's buffers, and sets the gain from it.
bool MeasureFirst(Job& job, std::chrono::milliseconds waitLimit) {
    TaskRun& run = *job.run;
    const std::shared_ptr<LoudnessMeter> meter = MeasureSource(run.task, run.control, waitLimit);
    if (!meter || !run.isRunning())
        return false;
    const LoudnessFigures figures = meter->figures();
    SetLevel(job, figures, figures.measured ? NormalizingGainOf(figures) : 0.0);
    return true;
}

// The job thread: converts one task and logs it into the task's own log.
void DriveTask(const std::shared_ptr<Job>& job, std::chrono::milliseconds waitLimit) {
    TaskRun& run = *job->run;
    LogTaskStart(run.task, *job->log);
    if (job->measureFirst && !MeasureFirst(*job, waitLimit)) {
        // A source that does not decode has said why; the task fails as its conversion would have.
        run.control->stop();
        LogTaskEnd(false, job->startTick, *run.control, *job->log);
        job->converted.store(0);
        return;
    }
    TaskEnd end = ConvertTaskAndWait(job->run, waitLimit);
    if (end.converted && run.verifyOutput)
        end.converted = CheckWrittenOutput(job->run, waitLimit);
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

class TasksAtOnce {
public:
    explicit TasksAtOnce(ConversionBatch& batch)
        : m_batch(batch), m_control(*batch.control), m_observer(*batch.control->observer),
          m_lanes(std::min<size_t>(size_t(std::max(batch.jobs, 1)), batch.tasks.size())),
          m_laneBusy(m_lanes.size(), false), m_albumOf(batch.tasks.size()) {
        // The first lane converts in the batch's own buffers, so a batch of one job needs no others.
        for (size_t lane = 0; lane < m_lanes.size(); ++lane)
            m_lanes[lane] = lane == 0 ? batch.control->buffers : std::make_shared<SampleBuffers>();
        if (batch.albumGain) {
            for (size_t i = 0; i < batch.tasks.size(); ++i) {
                const CConversionTask& task = batch.tasks[i];
                if (task.album.isEmpty())
                    continue;
                m_albumOf[i] =
                    (task.albumArtist.isEmpty() ? task.artist : task.albumArtist) + u'\n' + task.album;
                ++m_albums[m_albumOf[i]].remaining;
            }
        }
    }

    BatchTally run();

private:
    // A failure ends the batch: always, unless it keeps going and was not cancelled.
    bool stopsAtFailure() const { return !m_batch.keepGoing || !m_control.isRunning(); }
    bool ended(const Job& job) const;
    bool isFailure(const Job& job) const { return ended(job) && job.converted.load() != 1; }
    bool laneFree() const {
        return std::find(m_laneBusy.begin(), m_laneBusy.end(), false) != m_laneBusy.end();
    }
    void releaseLanes();
    void releaseLane(Job& job);
    void start(int index);
    bool skipUpToDate(Job& job);
    void levelFromAlbum(Job& job);
    void measureAlbums();
    void cancelAfter(int index);
    void showCurrent(Job& job);
    void reportProgress(const Job& job, bool final);
    void finish(Job& job);
    void removeIncompleteOutput(Job& job);
    void nameOutputLeft(const Job& job);

    ConversionBatch& m_batch;
    ConversionControl& m_control;
    ConversionObserver& m_observer;
    // One pair of sample buffers per running task; a pair an abandoned stage may still use is replaced.
    std::vector<std::shared_ptr<SampleBuffers>> m_lanes;
    std::vector<bool> m_laneBusy;
    std::deque<std::shared_ptr<Job>> m_jobs; // started and not yet logged, in list order
    int m_next = 0;
    int m_failure = INT_MAX; // the first task in list order known to have failed and to end the batch
    BatchTally m_tally;
    int m_current = -1;          // the task shown as the current one
    bool m_batchStopped = false; // Cancel, or a failure, dropped the batch's `running`
    uint32_t m_batchStopTick = 0;
    bool m_ownerWaiting = false;  // the owner began its limited wait for the batch
    QSet<QString> m_coversCopied; // source and output folder pairs whose covers were copied
    // With album gain: each task's album ("album artist, or artist" and album; empty for none), and the
    // albums still waiting for files.
    struct Album {
        int remaining = 0;
        bool complete = true; // every file of it converted and measured
        bool anyConverted = false;
        std::vector<std::shared_ptr<TaskRun>> runs;
    };
    std::vector<QString> m_albumOf;
    QHash<QString, Album> m_albums;
    void noteAlbumFile(Job& job, bool converted);
    std::vector<char> m_upToDate; // of the tasks checked so far, whether each output is up to date
    // Normalising by album: each source measured up front (null when not), and each album's gain in dB.
    std::vector<std::shared_ptr<LoudnessMeter>> m_sourceLevels;
    QHash<QString, double> m_albumLevels;
    uint32_t m_ownerWaitTick = 0;
};

bool TasksAtOnce::ended(const Job& job) const {
    if (job.threadEnded())
        return true;
    // A job thread that outlives a cancel by more than its stages may is left to end on its own.
    const auto limit = 2 * uint32_t(m_batch.stageWaitLimit.count()) + 1000;
    if (job.stopped && TickCount() - job.stopTick > limit)
        return true;
    if (m_batchStopped && TickCount() - m_batchStopTick > limit)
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
    job->run->verifyOutput = m_batch.verifyOutputs;
    CConversionTask& task = job->run->task;
    if (m_batch.measureLoudness)
        job->run->loudness = std::make_shared<LoudnessMeter>(task.sourceChannels, task.sourceSampleRate);
    // Album gain tags wait for the album; a normalised album's gain was measured before the batch began.
    job->run->awaitsAlbumGain = m_batch.measureLoudness && !m_albumOf[size_t(index)].isEmpty();
    if (m_batch.normalizeVolume)
        levelFromAlbum(*job);
    m_jobs.push_back(job);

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
        }
    }
    // Decided here, in list order, and held from now on. A name that cannot be created is left to the
    // encoder, which reports it as it does for a single task.
    job->run->reservedOutput = ReserveDestination(task.destinationPath);
    job->reserved = job->run->reservedOutput >= 0;
    if (job->reserved)
        NoteOutputInDoubt(task.destinationPath);

    const std::chrono::milliseconds waitLimit = m_batch.stageWaitLimit;
    job->thread = StartStageThread(*job->run->control, [job, waitLimit] { DriveTask(job, waitLimit); });
    if (!job->thread)
        job->converted.store(0);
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

// A normalised task of an album measured up front gets the album's gain; any other is measured by its
// job thread first.
void TasksAtOnce::levelFromAlbum(Job& job) {
    const auto index = size_t(job.index);
    const QString& key = m_albumOf[index];
    const auto album = m_albumLevels.constFind(key);
    if (key.isEmpty() || album == m_albumLevels.cend() || index >= m_sourceLevels.size() ||
        !m_sourceLevels[index]) {
        job.measureFirst = true;
        return;
    }
    SetLevel(job, m_sourceLevels[index]->figures(), *album);
}

// Normalising by album: every file of an album is measured before any of them converts, on as many
// threads as the batch has jobs; each album's gain is the one that levels all its files together.
// Albums whose every output is up to date and skipped are not read.
void TasksAtOnce::measureAlbums() {
    std::vector<const CConversionTask*> tasks;
    std::vector<size_t> indexes;
    if (m_batch.skipUpToDate)
        m_upToDate =
            FindUpToDateOutputs(m_batch.tasks, int(m_lanes.size()), [this] { return m_control.isRunning(); });
    QHash<QString, bool> needed;
    for (size_t i = 0; i < m_batch.tasks.size(); ++i) {
        if (!m_albumOf[i].isEmpty() && (i >= m_upToDate.size() || !m_upToDate[i]))
            needed[m_albumOf[i]] = true;
    }
    for (size_t i = 0; i < m_batch.tasks.size(); ++i) {
        if (needed.contains(m_albumOf[i])) {
            tasks.push_back(&m_batch.tasks[i]);
            indexes.push_back(i);
        }
    }
    if (tasks.empty())
        return;
    std::vector<std::shared_ptr<LoudnessMeter>> meters =
        MeasureSources(tasks, m_lanes, m_batch.control, m_batch.stageWaitLimit, [&](size_t at) {
            m_observer.setTitle(QStringLiteral("Measuring loudness %1/%2").arg(at + 1).arg(tasks.size()));
            m_observer.setSourceText(ShownSource(*tasks[at]));
            m_observer.setDestinationText(QString());
        });
    m_sourceLevels.resize(m_batch.tasks.size());
    QHash<QString, std::vector<const LoudnessMeter*>> albums;
    for (size_t at = 0; at < tasks.size(); ++at) {
        m_sourceLevels[indexes[at]] = meters[at];
        if (meters[at])
            albums[m_albumOf[indexes[at]]].push_back(meters[at].get());
    }
    for (auto album = albums.cbegin(); album != albums.cend(); ++album) {
        const LoudnessFigures figures = LoudnessMeter::together(album.value());
        if (figures.measured)
            m_albumLevels.insert(album.key(), NormalizingGainOf(figures));
    }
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

// Called in list order as each task of an album is logged. Once the album's last file is done, the
// album's loudness over all its files goes into each of their outputs, after that file's lines and
// before the batch's end. An album with a file that was not converted and measured (a failure, a skip
// as up to date, silence) gets no album gain: it would stand for only part of the album.
void TasksAtOnce::noteAlbumFile(Job& job, bool converted) {
    const QString& key = m_albumOf[size_t(job.index)];
    if (key.isEmpty() || !m_batch.measureLoudness)
        return;
    Album& album = m_albums[key];
    album.anyConverted = album.anyConverted || (converted && !job.skipped);
    if (converted && !job.skipped && TrackLoudnessOf(*job.run))
        album.runs.push_back(job.run);
    else
        album.complete = false;
    if (--album.remaining > 0)
        return;
    const QString name = key.section(u'\n', 1);
    if (album.complete) {
        std::vector<const LoudnessMeter*> meters;
        for (const auto& run : album.runs)
            meters.push_back(run->loudness.get());
        const LoudnessFigures figures = LoudnessMeter::together(meters);
        int written = 0;
        for (const auto& run : album.runs) {
            if (WriteAlbumGainTags(*run, figures))
                ++written;
            else
                m_observer.postLog(QStringLiteral("Could not write the album gain into %1.")
                                       .arg(Shown(run->task.destinationPath)),
                                   LOG_ERROR);
        }
        m_observer.postLog(QString::asprintf("Album gain of \"%s\": %.1f LUFS, peak %.1f dBTP, gain %.1f dB, "
                                             "written to %d of %d files.",
                                             qUtf8Printable(name), figures.integrated, figures.truePeakDb(),
                                             ReplayGainOf(figures), written, int(album.runs.size())),
                           LOG_INFO);
    } else if (album.anyConverted) {
        // An album none of whose files converted in this batch (all up to date, say) keeps what it had.
        m_observer.postLog(QStringLiteral("No album gain for \"%1\": not all of its files were converted "
                                          "and measured in this batch.")
                               .arg(name),
                           LOG_INFO);
    }
    for (const auto& run : album.runs)
        ReleaseCreatedOutput(*run);
    m_albums.remove(key);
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
    } else {
        nameOutputLeft(job);
        ++m_tally.failed;
        m_batch.failedSources.push_back(ShownSource(run.task));
        m_batch.failedTasks.fetch_add(1);
    }
    noteAlbumFile(job, converted);
}

BatchTally TasksAtOnce::run() {
    const auto taskCount = static_cast<int>(m_batch.tasks.size());
    if (m_batch.normalizeVolume && m_batch.albumGain)
        measureAlbums();
    uint32_t noted = TickCount();
    for (;;) {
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
            // The owner's cancel waits for these, as for the stages of a task converted alone.
            m_control.encoderThread.set(current.run->control->encoderThread.get());
            m_control.resampleThread.set(current.run->control->resampleThread.get());
            if (TickCount() - noted > kProgressIntervalMs) {
                noted = TickCount();
                reportProgress(current, false);
            }
        }
        if (!moved)
            std::this_thread::sleep_for(kPollInterval);
    }
    // The batch ends as a single task's failure ends it; the tasks before the failure have finished.
    if (m_failure != INT_MAX)
        m_control.stop();
    return m_tally;
}

} // namespace

BatchTally RunTasksAtOnce(ConversionBatch& batch) {
    return TasksAtOnce(batch).run();
}
