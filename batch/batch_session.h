// BatchSession: one batch from its request to its end, without a window. The progress window drives it
// from its timers and sonavert-cli from its loop; both only show what it reports.
#pragma once

#include "batch/batch_runner.h"
#include "batch/conversion_request.h"

#include <array>
#include <chrono>
#include <memory>

// What a batch needs besides its tasks.
struct BatchSetup {
    OutputSettings settings;
    // Null when the owner released them: the batch then logs why and converts nothing.
    std::shared_ptr<SampleBuffers> buffers;
    int jobs = 1;
    // May also be given later, before the batch starts (the window makes its own).
    std::shared_ptr<ConversionObserver> observer;
    bool skipUpToDate = false;
    bool copyCovers = false;
    bool verifyOutputs = false; // see ConversionBatch
    int32_t loudness = 0;       // ConverterSettings::Loudness
    bool keepGoing = false;     // see ConversionBatch
    QStringList copyAlso = {};  // see ConversionBatch
    bool writePlaylists = false;
    bool portableNames = false;
    bool chunked = true; // see ConversionBatch
};

// The setup a front end's batch gets from the settings.
BatchSetup SetupFromSettings(const ConverterSettings& settings, std::shared_ptr<SampleBuffers> buffers,
                             std::shared_ptr<ConversionObserver> observer);

// The name patterns of a "CopyAlso" text: separated by commas or semicolons, each trimmed, the empty
// ones left out.
QStringList CopyAlsoPatterns(const QString& text);

// How long a cancel or a close waits for each thread of the batch (resample, encoder, worker) before it
// leaves that thread behind.
inline constexpr std::chrono::milliseconds kCancelWaitLimit{1000};
// The worker has said what it left by the time the owner stops waiting for it.
static_assert(kLeaveBehindLimit < kCancelWaitLimit);

// Lives on its owner's thread (the user-interface thread, or the terminal's main thread) and is used
// from there only; the batch it drives is shared with the worker and the stage threads.
class BatchSession {
public:
    enum class State { Ready, Running, Completed, Failed, Cancelled };

    // A front end's batch: it starts as soon as the session is told to, without a further delay.
    BatchSession(ConversionRequest request, BatchSetup setup);
    // Drives a batch that was filled elsewhere (tests and benchmarks fill theirs task by task).
    explicit BatchSession(std::shared_ptr<ConversionBatch> batch);

    // The tasks, clocks and counters the front ends show.
    const std::shared_ptr<ConversionBatch>& batch() const { return m_batch; }
    void setObserver(std::shared_ptr<ConversionObserver> observer);

    // Starts the worker. False when the system refused the thread: that is logged and the batch failed.
    bool start();
    // `running` is still 1: no failure, no cancel, and no end taken in by endRun.
    bool isRunning() const;
    // The encoders idle while paused; the worker and the clocks go on. Returns whether it was paused.
    bool setPaused(bool paused);
    bool isPaused() const;

    // Marks the batch cancelled, stops it and begins waiting for its threads (see pollStages).
    void cancel();
    // Begins waiting for the threads of the batch as they are now: the current task's resample and
    // encoder threads, then the worker. The worker leaves behind a task that does not end soon (see
    // kLeaveBehindLimit), so it ends within the wait with every output settled or named.
    void waitForStages();
    // One step of that wait, blocking at most `wait`: true once every thread ended or had its
    // kCancelWaitLimit, so the window's timer and the terminal's loop both drive it.
    bool pollStages(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Waits at most `limit` for the worker; true when it has ended (or never started).
    bool wait(std::chrono::milliseconds limit);
    // The owner took in the end of a completed batch: `running` drops, and reports still on their way
    // are late.
    void endRun();

    // Running until the worker ends; then how the batch ended. A cancel counts from the moment it is
    // made.
    State state() const;
    // A stage thread of this process is still running (left behind by a cancel, or abandoned in a task
    // that hung): what its body uses must not be destroyed.
    static bool stagesStillRunning();

private:
    std::shared_ptr<ConversionBatch> m_batch;
    bool m_started = false;
    std::array<std::shared_ptr<StageThread>, 3> m_waitFor;
    size_t m_waiting = m_waitFor.size();
    std::chrono::steady_clock::time_point m_waitStart;
};
