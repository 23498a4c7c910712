// Converting several tasks of a batch at the same time.
#pragma once

#include "batch/batch_runner.h"

// Runs the batch's tasks, up to `batch.jobs` at once, on the calling thread (the batch worker) and a
// job thread per running task. Each running task has its own control under the batch's (its `running`,
// counters, stage threads and sample buffers) and its own codec instances. What the user sees stays as
// if the tasks ran one after another:
//  - each task's lines appear as one block, in list order; a task's lines are held until the tasks
//    before it have been logged;
//  - the oldest running task is the current one: the title, source and destination, the task clock
//    and the file's counters follow it, and its percentage is reported;
//  - names are decided in list order and each is reserved by creating the file exclusively when its
//    task starts, so two tasks never share a name and no file is overwritten;
//  - the first failure in list order ends the batch: no further task starts, the tasks after it that
//    still run are cancelled, and their incomplete outputs, which this run created, are removed, each
//    with one line saying so. Cancel stops every running task under the same rules; Pause holds them.
//    A batch that keeps going logs a failed task as it does a converted one and goes on; only Cancel
//    stops it;
//  - the output a failed task leaves incomplete is named ("Incomplete output left: …") and stays noted
//    for the program's last lines.
// One job is one lane: the tasks run one after another under the same rules. The first lane converts in
// the batch's own sample buffers, and the current task's control is recorded in the batch (currentTask),
// where a cancel finds the stage threads to wait for.
// The worker sleeps between the things it must do: a job thread's end, Cancel and the owner's wait wake
// it, and it wakes on its own for the current task's progress and for the time limits of tasks that do
// not end.
// How many tasks were converted (or skipped as up to date) and how many failed.
struct BatchTally {
    int converted = 0;
    int failed = 0;
};
// Leaves `running` cleared when a task failed and the batch does not keep going.
BatchTally RunTasksAtOnce(ConversionBatch& batch);

// The chunk threads of a task that starts with `filesLeft` files of the batch not yet started (itself
// included): with fewer files left than jobs, the jobs no other task will take would stay idle, so the
// task may encode in chunks on every job, each chunk beyond its first on a job it borrows from the
// batch's idle ones (JobBudget) as it goes; 0 otherwise, and when chunking is off.
uint32_t ChunkThreadsFor(bool chunked, int jobs, int filesLeft);
