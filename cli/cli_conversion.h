// A conversion run from the command line: the rows become tasks and one batch runs them, as the
// progress window runs them, with Ctrl-C as its confirmed Cancel.
#pragma once

#include "media_row.h"
#include "sample_buffers.h"
#include "settings_store.h"
#include "terminal_observer.h"

#include <atomic>
#include <memory>
#include <vector>

enum CliExitCode : int { ExitCompleted = 0, ExitFailed = 1, ExitUsage = 2, ExitCancelled = 130 };

// Converts the readable rows; unreadable ones are named and skipped. Returns ExitCompleted when the
// batch completed, ExitCancelled when `interrupted` became true and the batch was cancelled, and
// ExitFailed otherwise (nothing to convert, or a task failed).
int ConvertRows(const std::vector<MediaRow>& rows, const ConverterSettings& settings,
                const std::shared_ptr<TerminalObserver>& observer, SampleBufferOwner& buffers,
                const std::atomic<bool>& interrupted);
