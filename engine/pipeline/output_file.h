// Creating and writing an encoder's output file: never replacing an existing file, and never reporting
// a file that did not reach the disk as converted.
#pragma once

#include "engine/pipeline/output_names.h"
#include "engine/pipeline/task_run.h"

#include <QByteArray>
#include <cstddef>

// Creates the task's destination exclusively for reading and writing, so that a file that appeared
// after the batch runner picked the name is never replaced; a destination the runner already reserved
// is taken over instead. Returns the descriptor, or -1 with errno set. On success the run records that
// this encoder created the file, only such a file gets tags, and keeps a duplicate of the descriptor in
// createdOutput for writing them.
int CreateOutputFile(TaskRun& run);

// How an encoder ends when its output cannot be created: the line goes to the log (the open failure's,
// unless the encoder has always written one of its own) and the batch stops. Returns the encoder's
// result, 0.
int FailOutputCreation(TaskRun& run);
int FailOutputCreation(TaskRun& run, const QString& line);

// Closes and removes the name the runner reserved for the task, if it reserved one.
void GiveBackReservation(TaskRun& run);

// For a library that creates its output exclusively by name: the name the runner reserved is claimed,
// given back, and `create` runs while no other task of this program can reserve it; the claim goes once
// `create` returned, the file then being there (or refused by the library). No lock is held while
// `create` runs. Returns what `create` does.
template <typename Create> auto CreateInPlaceOfReservation(TaskRun& run, Create create) {
    const NameClaim claim = NameClaim::forHandOver(run.task.destinationPath);
    GiveBackReservation(run);
    return create();
}

// For an output that a library created by name, right after it did: keeps a descriptor of the file the
// name refers to now, but only when that is what the library has just made, a regular file of this
// user with no other name, never one reached through a symbolic link. False, keeping nothing, otherwise.
bool KeepCreatedOutput(TaskRun& run);

// The name that reopens the kept file whatever its own name refers to by now ("/proc/self/fd/N"), for
// the libraries that take a file name; empty when no descriptor is kept.
QByteArray CreatedOutputPath(const TaskRun& run);

// The destination's name still refers to the kept file (not a link), so it may be read or removed by
// name. False when no descriptor is kept.
bool DestinationIsCreatedOutput(const TaskRun& run);

// Closes the kept descriptor once the tags are written, or when the task ends without them.
void ReleaseCreatedOutput(TaskRun& run);

// Writes every byte, going on after interrupted and partial writes. False on any failure (a full disk,
// a file-size limit, an I/O error).
bool WriteAll(int fd, const void* data, size_t size);

// The first failed write of an output posts "Output file write error" and stops the batch; later
// failures of the same output add nothing. The encoder then finishes its stream with what it has.
class OutputWriteCheck {
public:
    explicit OutputWriteCheck(TaskRun& run) : m_run(run) {}

    void fail();
    // Takes the result of a write (or of the closing of the file) and fails on false.
    bool check(bool succeeded) {
        if (!succeeded)
            fail();
        return succeeded;
    }
    bool failed() const { return m_failed; }

private:
    TaskRun& m_run;
    bool m_failed = false;
};
