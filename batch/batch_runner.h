// The batch runner: converts a batch's tasks on the batch's worker thread, one or several at a time.
#pragma once

#include "engine/conversion_task.h"
#include "engine/pipeline/conversion_control.h"
#include "engine/pipeline/pipeline.h"
#include "settings/settings_store.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Lets the progress window appear before the first log line arrives.
inline constexpr std::chrono::milliseconds kBatchStartDelay{500};

// The control of a batch's current task, where the owner's cancel finds the stage threads to wait for, as
// it would for those of a task converted alone. Written by the worker as the current task changes, read by
// the owner.
class CurrentTaskControl {
public:
    void set(std::shared_ptr<ConversionControl> control) {
        std::lock_guard lock(m_mutex);
        m_control = std::move(control);
    }
    std::shared_ptr<ConversionControl> get() const {
        std::lock_guard lock(m_mutex);
        return m_control;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<ConversionControl> m_control;
};

// What one batch owns besides the engine's shared state. Held by shared pointer by its owner (the
// progress window or a headless driver) and by the worker thread.
struct ConversionBatch {
    std::vector<CConversionTask> tasks; // filled before the worker starts, unchanged while it runs
    std::shared_ptr<ConversionControl> control = std::make_shared<ConversionControl>();
    ThreadSlot workerThread;

    // Written by the worker, read by the progress window for its clocks. With several jobs they follow
    // the current task, the oldest one running; a batch that stopped early keeps the task it stopped on, as
    // do the control's file counters, the observer's title, source and destination, and the file percentage
    // it is given.
    std::atomic<int32_t> currentTaskIndex{0};
    std::atomic<uint32_t> batchStartTick{0};
    std::atomic<uint32_t> taskStartTick{0};
    CurrentTaskControl currentTask;
    // Written by the worker just before it reports that every task was converted; read by the owner.
    std::atomic<bool> completed{false};
    // Set by the owner when it begins its limited wait for the batch's threads (a cancel, or its window
    // closing), waking the worker through the control's `wake`; read by the worker, which from then on
    // leaves behind a task that does not end within kLeaveBehindLimit.
    std::atomic<bool> ownerWaiting{false};

    // How long the runner waits for each stage thread of a task before it abandons it.
    std::chrono::milliseconds stageWaitLimit = kStageWaitLimit;
    // How many tasks convert at the same time; 1 converts one after another.
    int jobs = 1;
    // Lets the progress window appear before the first log line arrives; a terminal has no window to
    // wait for.
    std::chrono::milliseconds startDelay = kBatchStartDelay;

    // A task whose output already exists, complete and no older than its source, is skipped rather
    // than converted under a new name.
    bool skipUpToDate = false;
    // Outputs go into folders of their own (the folder tree kept, or names from tags): the cover images
    // beside each source are copied into its output's folder once.
    bool copyCovers = false;
    // Each output is decoded in full once written; one that fails the check fails its task.
    bool verifyOutputs = false;
    // Each source's loudness is measured as it converts, logged, and written as its output's ReplayGain
    // tags; with albumGain also per album, once the album's last file of the batch is done.
    bool measureLoudness = false;
    bool albumGain = false;
    // Each source is measured before it converts and its samples scaled to -18 LUFS (with albumGain, all
    // files of an album by the album's loudness, measured before any of them converts), its true peak
    // kept at or under -1 dBTP; no gain tags are written.
    bool normalizeVolume = false;
    // A task that fails does not end the batch: the tasks after it still convert, and the batch ends
    // completed, naming the tasks that failed.
    bool keepGoing = false;
    // Each source's decoded audio is hashed as it converts (TaskRun::sourcePcm).
    bool hashSources = false;
    // Called on the worker thread for each task as it is logged, in list order, with whether it
    // converted (and passed its check); the run's job thread has ended. Set by the owner before the
    // worker starts; whatever it touches is the worker's until the batch has ended.
    std::function<void(size_t index, TaskRun& run, bool converted)> taskLogged;
    // Called on a task's job thread once it converted (and passed its check), before it is logged: the
    // owner's work on each output that may run for several tasks at once. Set before the worker starts;
    // it may touch only what belongs to that task.
    std::function<void(size_t index, TaskRun& run)> taskConverted;
    // Where outputs go into folders of their own (copyCovers): the other files of each source folder
    // whose names match one of these patterns ("*.pdf") are copied beside its outputs too, never over a
    // file that is there, and, with writePlaylists, its .m3u and .m3u8 playlists are written there once
    // the batch's files are done, each entry pointing at its output (portable names where portableNames).
    QStringList copyAlso;
    bool writePlaylists = false;
    bool portableNames = false;
    // While fewer files are left than jobs, a task whose format encodes in chunks uses the jobs no other
    // task uses (TaskRun::chunkThreads).
    bool chunked = true;
    // Written by the worker: the tasks skipped as up to date, and those whose source was copied as it is.
    std::atomic<int> skippedUpToDate{0};
    std::atomic<int> copiedAsTheyAre{0};
    // Written by the worker as it logs each failed task, in list order; read by the owner once the worker
    // has ended (or, for the count, at any time).
    std::atomic<int> failedTasks{0};
    std::vector<QString> failedSources;
};

// Once the owner waits for the batch, how long the worker still waits for a task's thread before it
// leaves the task behind, keeping and naming its output. Well within the owner's wait for the worker, so
// the batch has settled every other task and said what it left before its owner may go.
inline constexpr std::chrono::milliseconds kLeaveBehindLimit{500};

// The number of jobs for a setting: 1 to kMostJobs as they are; 0 (automatic) and anything out of
// range, the number of cores, at most kMostJobs.
int JobsFor(int setting);

// The worker routine. Ends in one of three states: completed (`completed` set, postDone was called; with
// keepGoing some tasks may have failed), stopped by a failure, or cancelled; the last two leave `running`
// cleared. Runs the tasks as
// RunTasksAtOnce does, one job being a single lane; the log reads as if they had run one after another.
int RunBatch(const std::shared_ptr<ConversionBatch>& batch);

// Sets `running`, then starts RunBatch on a new thread recorded as the batch's workerThread. False when
// the system refused the thread: the error is logged, `running` is cleared again and no worker is recorded.
bool StartBatch(const std::shared_ptr<ConversionBatch>& batch);
