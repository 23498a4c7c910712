#include "pipeline.h"

#include "codec_table.h"
#include "resample_stage.h"
#include "tag_writers.h"

#include <QDir>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

// The source must open for reading before any stage starts; a missing or unreadable file ends the
// task with the system's own description of the failure.
bool CheckSourceReadable(const TaskRun& run) {
    const int fd = ::open(QFile::encodeName(run.task.sourcePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    const QString reason = QString::fromStdString(std::generic_category().message(errno)).left(1024);
    run.postError(QStringLiteral("File Error: %1").arg(reason));
    return false;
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

void StartEncoderThread(const std::shared_ptr<TaskRun>& run) {
    run->control->encoderThread.set(StageThread::start([run] { RunEncoder(run); }));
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

    if (task.needsResampling == 1) {
        task.encoderInput = &run->resampledBuffer();
        control.resampleThread.set(StageThread::start([run] { RunResampler(run); }));
    } else {
        task.encoderInput = &run->decodedBuffer();
        StartEncoderThread(run);
    }

    const int result = RunDecoder(*run);
    task.decoderRunning = 0;
    return result;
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
    if (failed) {
        run->control->stop();
        run->postError(QStringLiteral("An error occurred while encoding %1")
                           .arg(QDir::toNativeSeparators(task.destinationPath)));
    }
    task.encoderRunning = 0;
}
