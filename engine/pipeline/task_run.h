// TaskRun: one task in flight, shared by the threads of its pipeline stages.
#pragma once

#include "engine/conversion_task.h"
#include "engine/loudness/loudness_meter.h"
#include "engine/pipeline/conversion_control.h"
#include "engine/pipeline/job_budget.h"
#include "engine/pipeline/pcm_hash.h"
#include "engine/pipeline/source_range.h"

#include <memory>

// The batch runner's copy of the task plus the batch state. Every stage thread holds the run by shared
// pointer, so a stage that outlives the runner's wait still finds its task, buffers and counters.
struct TaskRun {
    CConversionTask task;
    std::shared_ptr<ConversionControl> control;
    // Set by the encoder (on the encoder thread) once it created the destination; the tags are written
    // only into a file the encoder created, never into one that was in the way.
    bool outputCreated = false;
    // The destination that the batch runner already created, empty and exclusively, so that no other
    // task or program takes the name; the encoder writes into it. -1 when the encoder creates the file
    // itself. Handed to the encoder thread before it starts; closed here when no encoder took it.
    int reservedOutput = -1;
    // A descriptor of the file the encoder created, besides the one it writes through (a duplicate of
    // it, or the WMA output taken right after the component made it), kept until the tags are written:
    // the tag writers and the MP3 header rewrite reopen that very file through it (CreatedOutputPath),
    // because by then the destination's name may refer to another file or a symbolic link, put there by
    // anyone who can write to the output folder. -1 when none is kept. Set and closed on the encoder
    // thread; closed here when the encoder thread ended without closing it.
    int createdOutput = -1;
    // Set by the runner before the stages start: the output is decoded in full once written, so the
    // encoder keeps createdOutput open for that check, and a lossless encoder hashes what it writes.
    bool verifyOutput = false;
    // The samples a lossless encoder wrote, as a decoder of the output should give them back; written by
    // the encoder thread, read once it ended. `hashed` stays false for a lossy encoder.
    PcmHash writtenPcm;
    bool writtenPcmHashed = false;
    // Set by the runner before the stages start when loudness is measured: fed with the source's decoded
    // samples by the decoder as it hands them on, read by the tag writer and the runner once it ended.
    std::shared_ptr<LoudnessMeter> loudness;
    // The part of the source the task converts, set from the task before the decoder starts; used by
    // the decoder thread alone.
    SourceRange range;
    // Set by the runner before the stages start when the volume is normalised: the factor the decoder
    // scales its samples by as it hands them on, after the meter (1 leaves them as they are).
    double gain = 1.0;
    // Set by the runner before the stages start when the source's decoded audio is hashed (a mirror
    // records it to tell a tag edit from new audio): fed by the decoder with the samples it hands on,
    // before any gain; read by the runner once the job thread ended.
    bool hashSource = false;
    PcmHash sourcePcm;
    // Set by the batch runner before the stages start: 0 or 1 encodes the output as one stream; 2 or
    // more lets an encoder that can cut its stream into chunks (RunChunkedEncoder) encode that many at
    // once. The batch gives a task the jobs its other running tasks leave unused.
    uint32_t chunkThreads = 0;
    // The batch's idle jobs, set by the runner with chunkThreads: every chunk worker but the first runs a
    // chunk only on a job borrowed here. Null lets all chunkThreads run at once.
    std::shared_ptr<JobBudget> jobBudget;
    // The output gets its album's gain once the album is done: createdOutput stays open until then.
    bool awaitsAlbumGain = false;
    // The encoder leaves createdOutput open after the tags for the check or the album gain.
    bool keepsCreatedOutput() const { return verifyOutput || awaitsAlbumGain; }

    TaskRun() = default;
    TaskRun(const TaskRun&) = delete;
    TaskRun& operator=(const TaskRun&) = delete;
    ~TaskRun();

    SampleRingBuffer& decodedBuffer() const { return control->buffers->decodedBuffer; }
    SampleRingBuffer& resampledBuffer() const { return control->buffers->resampledBuffer; }
    bool isRunning() const { return control->isRunning(); }
    void postError(const QString& line) const { control->postLog(line, LOG_ERROR); }
};
