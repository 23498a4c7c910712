#include "engine/pipeline/pipeline.h"

#include "engine/formats/format_table.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/resample_stage.h"
#include "engine/pipeline/source_file.h"
#include "engine/tags/tag_writers.h"

#include <QDir>
#include <exception>

namespace {

// The source must be a regular file that opens for reading before any stage starts; anything else
// ends the task with the system's own description of the failure.
bool CheckSourceReadable(const TaskRun& run) {
    const QString reason = SourceUnreadableReason(run.task.sourcePath);
    if (reason.isEmpty())
        return true;
    run.postError(QStringLiteral("File Error: %1").arg(reason.left(1024)));
    return false;
}

// Waits for a stage thread of the task. One that does not end in time is left to end on its own:
// `running` drops so it stops at its next check, and what it holds stays with it.
// True when it was abandoned.
bool WaitForStage(ConversionControl& control, ThreadSlot& slot, std::chrono::milliseconds limit) {
    std::shared_ptr<StageThread> thread = slot.take();
    if (!thread || thread->waitFor(limit))
        return false;
    control.stop();
    control.postLog(QStringLiteral("A conversion thread did not stop in time and was abandoned."), LOG_ERROR);
    return true;
}

int RunDecoder(TaskRun& run) {
    try {
        if (DecoderFunction decode = DecoderFor(run.task.sourceFormat))
            return decode(run);
    } catch (...) {
    }
    run.control->stop();
    run.postError(QStringLiteral("An error occurred while decoding %1")
                      .arg(QDir::toNativeSeparators(run.task.sourcePath)));
    return 0;
}

} // namespace

std::shared_ptr<StageThread> StartStageThread(ConversionControl& control, std::function<void()> body,
                                              std::function<void()> ended) {
    QString error;
    std::shared_ptr<StageThread> thread = StageThread::start(std::move(body), &error, std::move(ended));
    if (!thread) {
        control.stop();
        control.postLog(QStringLiteral("Could not start a conversion thread: %1").arg(error), LOG_ERROR);
    }
    return thread;
}

bool StartEncoderThread(const std::shared_ptr<TaskRun>& run) {
    std::shared_ptr<StageThread> thread = StartStageThread(*run->control, [run] { RunEncoder(run); });
    run->control->encoderThread.set(thread);
    return thread != nullptr;
}

int ConvertTask(const std::shared_ptr<TaskRun>& run) {
    CConversionTask& task = run->task;
    ConversionControl& control = *run->control;
    control.currentTask.store(&task);
    task.decoderRunning = 1;
    control.resampleThread.set(nullptr);

    if (!CheckSourceReadable(*run)) {
        control.stop();
        task.decoderRunning = 0;
        return 0;
    }

    run->range = SourceRange(task.sourceStartFrame, task.sourceFrameCount, task.sourceChannels);
    bool started = false;
    if (task.needsResampling == 1) {
        task.encoderInput = &run->resampledBuffer();
        std::shared_ptr<StageThread> resampler = StartStageThread(control, [run] { RunResampler(run); });
        control.resampleThread.set(resampler);
        started = resampler != nullptr;
    } else {
        task.encoderInput = &run->decodedBuffer();
        started = StartEncoderThread(run);
    }

    const int result = started ? RunDecoder(*run) : 0;
    task.decoderRunning = 0;
    return result;
}

TaskEnd ConvertTaskAndWait(const std::shared_ptr<TaskRun>& run, std::chrono::milliseconds waitLimit) {
    ConversionControl& control = *run->control;
    TaskEnd end;
    end.decoderResult = ConvertTask(run);
    // A decoder that failed partway (a source cut off or damaged) has passed on what came before the
    // damage, and the encoder still holds much of it in the rings: the stages drain them before the
    // failure stops the task, so the output keeps everything that could be decoded. They end on their
    // own once the rings are empty, since the decoder no longer runs.
    // The resample thread starts the encoder thread, so it is waited for first.
    end.abandoned = WaitForStage(control, control.resampleThread, waitLimit);
    end.abandoned |= WaitForStage(control, control.encoderThread, waitLimit);
    if (end.decoderResult == 0)
        control.stop();
    end.converted = control.isRunning();
    return end;
}

void RunEncoder(const std::shared_ptr<TaskRun>& run) {
    CConversionTask& task = run->task;
    task.encoderRunning = 1;
    bool failed = false;
    try {
        if (EncoderFunction encode = EncoderFor(task.outputFormat)) {
            encode(*run);
            // Whatever the encoder's result, what it wrote gets its tags; an encoder that could not
            // create its output has already said so, and there is nothing to tag.
            if (run->outputCreated)
                WriteOutputTags(*run);
        } else {
            failed = true; // no encoder for this code: the decoder would otherwise wait forever
        }
    } catch (...) {
        failed = true;
    }
    // Held for the tags, and for what follows them when anything does (the runner closes it then).
    if (failed || !run->keepsCreatedOutput())
        ReleaseCreatedOutput(*run);
    if (failed) {
        run->control->stop();
        run->postError(QStringLiteral("An error occurred while encoding %1")
                           .arg(QDir::toNativeSeparators(task.destinationPath)));
    }
    task.encoderRunning = 0;
}
