// The outputs that this process's batches have left, or may still leave, incomplete on disk, so that the
// program can name them when it ends.
#pragma once

#include <QString>
#include <QStringList>

// A task's output is noted when its batch reserves the name and forgotten once the batch has settled it:
// converted or removed. What stays noted is what a thread may still write (the output of a task whose
// stage was abandoned or that its batch left behind, and of a task whose batch had not got to it yet)
// and what a failed or cancelled task wrote in part and left in place. Written by the batch workers, read by
// the front ends when they end; each call takes a lock of its own.
void NoteOutputInDoubt(const QString& path);
void ForgetOutput(const QString& path);
// The noted outputs that are still there, in the order they were noted.
QStringList OutputsLeftIncomplete();
