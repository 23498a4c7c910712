// ConversionControl: the state that the stage threads share with the batch runner and the progress window.
#pragma once

#include "engine/output_settings.h"
#include "engine/pipeline/conversion_observer.h"
#include "engine/pipeline/sample_buffers.h"
#include "engine/pipeline/stage_thread.h"
#include "engine/pipeline/wake_signal.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct CConversionTask;

// One per batch, owned by shared pointer by the progress window (or a headless driver) and by every
// stage thread of the batch, so a stage that outlives its wait never touches freed state. A batch that
// runs several tasks at once gives each running task a control of its own (its `running`, counters,
// thread slots and buffers) under the batch's: the task runs while both run, pauses with the batch,
// and adds what it converts to the batch's totals.
struct ConversionControl {
    // running: set only by the owner before the worker starts; cleared by Cancel, by any stage on
    // failure and by the batch runner. Every stage loop stops once it is cleared.
    std::atomic<bool> running{false};
    std::atomic<bool> cancelled{false}; // written by the owner after a confirmed Cancel
    std::atomic<bool> paused{false};    // written by the owner; encoders idle while it is set

    // Written by the encoder thread of the running task; the runner resets the file counters between
    // tasks, when no stage runs. A batch running several tasks at once gets its totals from every
    // task's encoder and its file counters from the runner, copied from the current task. Before any
    // task converts, a batch that measures its albums first has its worker write the seconds read so
    // far, and set them back to 0 when the pass ends. Readers on other threads read each counter as one
    // atomic value.
    std::atomic<uint64_t> samplesDoneTotal{0};
    std::atomic<uint64_t> samplesDoneFile{0};
    std::atomic<uint64_t> samplesTotal{0}; // set by the task builder before the batch
    std::atomic<float> secondsDoneTotal{0};
    std::atomic<float> secondsDoneFile{0};

    ThreadSlot encoderThread;  // written by the per-task driver or the resample thread
    ThreadSlot resampleThread; // written by the per-task driver

    // The task being converted; the resample stage reads its decoderRunning through it.
    std::atomic<const CConversionTask*> currentTask{nullptr};

    // The encoder settings of this batch, taken from the process-wide settings when the batch is built;
    // encoders read their choices here when they start.
    OutputSettings settings;

    std::shared_ptr<SampleBuffers> buffers;
    std::shared_ptr<ConversionObserver> observer;
    // A batch's worker sleeps on its batch's `wake` between the things it must do. Notified by stop(),
    // by the owner when it begins its wait for the batch, and by each job thread of the batch once it has
    // ended; shared with a job thread's end, which may come after the batch is gone.
    const std::shared_ptr<WakeSignal> wake = std::make_shared<WakeSignal>();
    // The batch's control when this one serves a single task of a batch that runs several at once;
    // set before the task starts, unchanged afterwards.
    std::shared_ptr<ConversionControl> batchControl;

    bool isRunning() const {
        return running.load(std::memory_order_acquire) && (!batchControl || batchControl->isRunning());
    }
    bool isPaused() const {
        return batchControl ? batchControl->isPaused() : paused.load(std::memory_order_acquire);
    }
    // Counts what an encoder converted, here and in the batch's totals.
    void countDone(uint64_t samples, float seconds) {
        samplesDoneFile.fetch_add(samples, std::memory_order_relaxed);
        samplesDoneTotal.fetch_add(samples, std::memory_order_relaxed);
        secondsDoneFile.fetch_add(seconds, std::memory_order_relaxed);
        secondsDoneTotal.fetch_add(seconds, std::memory_order_relaxed);
        if (batchControl) {
            batchControl->samplesDoneTotal.fetch_add(samples, std::memory_order_relaxed);
            batchControl->secondsDoneTotal.fetch_add(seconds, std::memory_order_relaxed);
        }
    }
    // A stage only ever clears `running`, never sets it. A batch's worker sleeping on `wake` sees it at
    // once.
    void stop() {
        running.store(false, std::memory_order_release);
        wake->notify();
    }

    void postLog(const QString& line, LogSeverity severity) const;
    // Percentages from the counters at this moment, each at most 100.
    void reportProgress(const CConversionTask& task, bool final) const;
};
