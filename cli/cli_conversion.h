// A conversion run from the command line: the rows become tasks and one batch runs them, as the
// progress window runs them, with Ctrl-C as its confirmed Cancel.
#pragma once

#include "cli/terminal_observer.h"
#include "engine/pipeline/sample_buffers.h"
#include "filelist/file_list_model.h"
#include "settings/settings_store.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

enum CliExitCode : int { ExitCompleted = 0, ExitFailed = 1, ExitUsage = 2, ExitCancelled = 130 };

// A stage that did not stop within its wait (after a cancel, or a task that hung) may still run when
// this returns, using the buffers, the observer and the codec libraries: main ends through EndProgram.
struct ConversionOutcome {
    int exitCode = ExitFailed;
};

// Converts the readable rows; unreadable ones are named and skipped. The exit code is ExitCompleted
// when every row was converted, ExitCancelled when `interrupted` became true and the batch was
// cancelled, and ExitFailed otherwise: a row was skipped (after the others were converted), there was
// nothing to convert, or a task failed.
ConversionOutcome ConvertRows(const FileListModel& rows, const ConverterSettings& settings,
                              const std::shared_ptr<TerminalObserver>& observer, SampleBufferOwner& buffers,
                              const std::atomic<bool>& interrupted);

// What ConvertRows would write, written nowhere: one "SOURCE -> OUTPUT" line per readable row on
// `out`, each output under the name the batch would give it (a taken name, on disk or by an earlier
// row, gets the next free "name (N).ext"), or " (up to date)" after an output the batch would skip;
// unreadable rows are named as ConvertRows names them. The exit code is ConvertRows' for a batch that
// converts everything.
int PrintDryRun(const FileListModel& rows, const ConverterSettings& settings, TerminalObserver& observer,
                FILE* out);
