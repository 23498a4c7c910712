// Helpers shared by the benchmarks: timing a child process and reading its peak memory, the generated
// source, and one conversion run through the pipeline in the child.
#pragma once

#include "engine/conversion_task.h"
#include "engine/output_settings.h"
#include "engine/pipeline/conversion_observer.h"

#include <QString>
#include <QStringList>

struct ChildRun {
    bool ok = false;
    double seconds = 0;    // wall time
    double cpuSeconds = 0; // user and system time of all the child's threads
    double peakMiB = 0;    // the child's peak resident set
};

// Runs a program with arguments, waits for it, and measures it. Output goes to /dev/null.
ChildRun RunChild(const QString& program, const QStringList& arguments);

// Best of `repeats` runs (the smallest wall time), so a stray load on the machine counts less. `output`
// (a file, or a folder with everything in it) is removed before each run, since Sonavert never
// overwrites a file.
ChildRun BestOf(int repeats, const QString& program, const QStringList& arguments, const QString& output);

// One program and its peer, each run `repeats` times taking turns rather than all of one side's runs
// first, so that a load that comes and goes on the machine weighs on both sides alike; the best run of
// each. Stops at the first failed run.
struct SideBySide {
    ChildRun ours;
    ChildRun peer;
    bool ok() const { return ours.ok && peer.ok; }
};
struct Command {
    QString program;
    QStringList arguments;
    QString output; // a file or folder removed before each run; empty for a command that writes none
};
SideBySide BestOfInTurns(int repeats, const Command& ours, const Command& peer);

// Writes `minutes` of a stereo 16-bit WAV at `rate`: a steady tone on each channel (440 Hz left,
// 554.37 Hz right), the same material for every tool that is measured.
bool WriteToneWav(const QString& path, int minutes, int rate);

// A benchmark has nobody to show progress to; only errors reach stderr, so a failed child says why.
class SilentObserver : public ConversionObserver {
public:
    void postLog(const QString& line, LogSeverity severity) override;
    void ReportProgress(float, float, bool) override {}
    void setTitle(const QString&) override {}
    void setSourceText(const QString&) override {}
    void setDestinationText(const QString&) override {}
    void postDone() override {}
    void showErrorBox(const QString& text) override;
};

// Converts one task whose source and output fields are set, as the batch runner would, and waits for
// every stage thread. Returns the child's exit status: 0 when the conversion completed.
int RunConversion(const CConversionTask& task, const OutputSettings& settings);

// A folder of `count` short tagged files, alternately 2 s MP3 at 128 kbit/s (lame) and 2 s Ogg Vorbis
// q3 (oggenc), named 0000.mp3, 0001.ogg, ...; the templates are made in `work`.
bool MakeTaggedFolder(const QString& work, const QString& folder, int count);

// A folder of `count` short tagged files in every format the list reads, in turn WAV, MP3, Ogg Vorbis,
// FLAC, Opus, M4A (AAC) and WMA, 2 s each, named 00000.wav, 00001.mp3, ...; the templates are made in
// `work`.
bool MakeEveryFormatFolder(const QString& work, const QString& folder, int count);

// This process's resident memory now, from /proc; 0 when it cannot be read.
double ResidentMiB();
