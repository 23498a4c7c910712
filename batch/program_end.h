// How Sonavert and sonavert-cli end once their last batch is over: what a batch left incomplete is
// named, and a stage thread that still runs never sees what it uses destroyed.
#pragma once

#include <QStringList>
#include <functional>

// Names the outputs that a batch of this process left incomplete and that are still there: one `say`
// call with a line for each ("Incomplete output left: <path>"), none when there are none. Then, while a stage
// thread of this process still runs (stuck in a library, abandoned after its wait), ends the process at once
// with `exitCode`, after flushing the settings store and the standard streams: no destructor runs, neither
// main's objects (the engine's libraries, instances and buffers) nor the static ones, which that thread may
// still use. Otherwise returns `exitCode`, for main to return. Called on the main thread, with no batch
// running.
int EndProgram(int exitCode, const std::function<void(const QStringList& lines)>& say);
