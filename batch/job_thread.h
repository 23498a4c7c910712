// One task of a batch that runs several at once, as its batch worker and its job thread share it, and
// the job thread's body: the task's lines, its measuring first when normalised, its conversion and check.
#pragma once

#include "batch/album_loudness.h"
#include "batch/task_log.h"
#include "engine/pipeline/stage_thread.h"
#include "engine/pipeline/task_run.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A task started by the runner and not yet logged, owned by the batch worker. The worker fills in every
// field before the job thread starts, except `thread`, which it sets as the start returns and alone reads,
// and writes the fields without a comment of their own; it reads the run once the job thread has ended.
// The job thread writes `converted` and `abandoned` as it ends, and `level` (and the run's gain) when it
// measures the source first; the worker reads `level` no more once the job thread runs.
struct Job {
    int index = 0;
    std::shared_ptr<TaskRun> run;
    std::shared_ptr<TaskLog> log;
    std::shared_ptr<StageThread> thread; // null when the task ended before converting (no folder)
    // 1 converted, 0 not; -1 until the task ended. Written by the job thread as it ends, or by the worker
    // for a task that ends without one (skipped as up to date, no folder, no thread).
    std::atomic<int> converted{-1};
    std::atomic<bool> abandoned{false}; // written by the job thread: a stage may still use the run
    uint32_t startTick = 0;
    bool stopped = false;  // cancelled by the runner
    bool reserved = false; // the runner created the output, so it is this run's
    bool skipped = false;  // its complete output was already there
    uint32_t stopTick = 0;
    size_t lane = 0;
    bool holdsLane = false;
    // Normalising: the job thread measures the source before converting it, unless its album's gain
    // is already known; either way `level` holds the source's figures and the gain in dB.
    bool measureFirst = false;
    // The batch's taskConverted, run on the job thread once the task converted; empty for none.
    std::function<void(size_t index, TaskRun& run)> afterConversion;
    std::optional<SourceLevel> level;
    // Lines of what the worker did for the task before it started (the files copied beside its output),
    // logged after the task's first lines.
    std::vector<std::pair<QString, LogSeverity>> startLines;

    bool threadEnded() const { return !thread || thread->hasEnded(); }
    // The run's state (its output, its reservation) is settled: no thread of the task can still
    // change it.
    bool settled() const { return threadEnded() && !abandoned.load(); }
};

// Sets the level a normalised source is scaled by, and the run's gain from it.
void SetLevel(Job& job, const SourceLevel& level);

// The job thread: converts one task and logs it into the task's own log, each stage waited for at most
// `waitLimit`.
void DriveTask(const std::shared_ptr<Job>& job, std::chrono::milliseconds waitLimit);
