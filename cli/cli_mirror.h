// A mirror run from the command line: `--mirror --out DIR FOLDER...` keeps DIR in step with the folders,
// and with --dry-run lists what it would do and why.
#pragma once

#include "cli/cli_conversion.h"
#include "cli/command_line.h"

#include <atomic>
#include <memory>

// The exit code: ExitCompleted when every action succeeded, ExitFailed when the mirror was refused or a
// file failed (the others were still done), ExitCancelled when `interrupted` became true.
int RunMirror(const CommandLine& line, const std::shared_ptr<TerminalObserver>& observer,
              SampleBufferOwner& buffers, const std::atomic<bool>& interrupted);
