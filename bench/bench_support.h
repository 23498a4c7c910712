// Helpers shared by the benchmarks: timing a child process and reading its peak memory.
#pragma once

#include <QString>
#include <QStringList>

struct ChildRun {
    bool ok = false;
    double seconds = 0; // wall time
    double peakMiB = 0; // the child's peak resident set
};

// Runs a program with arguments, waits for it, and measures it. Output goes to /dev/null.
ChildRun RunChild(const QString& program, const QStringList& arguments);

// Best of `repeats` runs (the smallest wall time), so a stray load on the machine counts less. `output`
// is removed before each run, since Sonavert never overwrites a file.
ChildRun BestOf(int repeats, const QString& program, const QStringList& arguments, const QString& output);
