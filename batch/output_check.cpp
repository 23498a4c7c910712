/*
 * Verifies a converted file by reading it back from disk. Check reads its stream's properties,
 * decodes it to the end and compares the samples with the hash taken while writing or, when there
 * is none, the length with what the run counted. CheckWrittenOutput acts on the outcome: a bad
 * output stops the run's control and is removed if its name still refers to the file written,
 * while a stopped check leaves it in place.
 */
#include "batch/output_check.h"

#include "batch/full_decode.h"
#include "batch/task_log_lines.h"
#include "batch/up_to_date.h"
#include "engine/pipeline/output_file.h"
#include "filelist/file_entries.h"
#include "filelist/media_row.h"

#include <QFile>
#include <QFileInfo>

using tasklog::Shown;

namespace {

// Stopped is kept apart from Bad because only Bad leads to a removal and an error line.
struct Outcome {
    enum Kind { Good, Bad, Stopped } kind = Good;
    QString text; // what was found: the good output's figures, or the reason it is bad
};

// The output's stream as the list would show it, read with reading contexts of this check's own: the
// owner's are not for a job thread.
MediaEntry ReadOutput(const QString& path) {
    MediaEntry entry;
    MediaRow row;
    ReadingContexts contexts;
    ReadFileIntoRow(entry, row, QFileInfo(path), contexts);
    return entry;
}

// Decodes the output in the run's buffers, counting and hashing its samples.
struct Decoded {
    bool complete = false; // false when the decoder failed (it has logged why) or was stopped
    PcmHash pcm;
};

Decoded DecodeOutput(const std::shared_ptr<TaskRun>& run, const MediaEntry& entry,
                     std::chrono::milliseconds waitLimit) {
    // The values are given by position and must follow the field order of StreamToDecode. They
    // come from the file as read back, not from the task, so the decode relies on what the output
    // says of itself. No start or length is given.
    const StreamToDecode stream{run->task.destinationPath, entry.format,
                                entry.sampleRate,          entry.channels,
                                entry.bitsPerSample,       entry.floatingPoint};
    Decoded decoded;
    decoded.complete =
        DecodeInFull(run->control, stream, nullptr, waitLimit,
                     [&](const int32_t* samples, uint32_t count) { decoded.pcm.add(samples, count); });
    return decoded;
}

Outcome Check(const std::shared_ptr<TaskRun>& run, std::chrono::milliseconds waitLimit) {
    const CConversionTask& task = run->task;
    const MediaEntry entry = ReadOutput(task.destinationPath);
    // Zero channels or a zero rate also count as unreadable, since both divide the sample count
    // further down.
    if (entry.unreadable || entry.channels == 0 || entry.sampleRate == 0) {
        if (!entry.unreadableReason.isEmpty())
            return {Outcome::Bad, QStringLiteral("it cannot be read (%1)").arg(entry.unreadableReason)};
        return {Outcome::Bad, QStringLiteral("it cannot be read")};
    }
    const Decoded decoded = DecodeOutput(run, entry, waitLimit);
    // Must come before the test of `complete`: a stopped decode is incomplete too, and would
    // otherwise be called bad and the file removed.
    if (!run->control->isRunning())
        return {Outcome::Stopped, {}};
    if (!decoded.complete)
        return {Outcome::Bad, QStringLiteral("it does not decode to its end")};

    // The count covers all channels together: 88200 samples in 2 channels at 44100 Hz make 1
    // second.
    const double seconds = double(decoded.pcm.count()) / entry.channels / entry.sampleRate;
    if (run->writtenPcmHashed) {
        const PcmHash& written = run->writtenPcm;
        // The counts are compared first so that a cut or padded output gets a message with both
        // figures; the hash then finds changed samples in an output of the right length.
        if (decoded.pcm.count() != written.count())
            return {Outcome::Bad, QStringLiteral("it decodes to %1 samples, not the %2 written")
                                      .arg(decoded.pcm.count())
                                      .arg(written.count())};
        if (decoded.pcm != written)
            return {Outcome::Bad, QStringLiteral("its decoded samples differ from those written")};
        return {Outcome::Good, QString::asprintf("decodes to the %llu samples written, exactly",
                                                 static_cast<unsigned long long>(written.count()))};
    }
    // No hash was taken of what was written, so only the length can be compared. The expected one
    // uses the task's output channels and rate, in doubles so that fractions of a second are kept.
    const double expected = double(run->control->samplesDoneFile.load()) / double(task.outputChannels) /
                            double(task.outputSampleRate);
    if (!LengthsAgree(seconds, expected, entry.sampleRate))
        return {Outcome::Bad, QString::asprintf("it decodes to %.3f secs, not %.3f secs", seconds, expected)};
    return {Outcome::Good, QString::asprintf("decodes in full, %.3f secs", seconds)};
}

} // namespace

// True only for a good output. False stands for both a bad output and a stopped check; the two
// differ in the log and in whether the control is stopped here.
bool CheckWrittenOutput(const std::shared_ptr<TaskRun>& run, std::chrono::milliseconds waitLimit) {
    ConversionControl& control = *run->control;
    const QString& output = run->task.destinationPath;
    // Read and removed by name only while the name still refers to the file written.
    const Outcome outcome =
        DestinationIsCreatedOutput(*run)
            ? Check(run, waitLimit)
            : Outcome{Outcome::Bad, QStringLiteral("its name now refers to another file")};
    switch (outcome.kind) {
    case Outcome::Good:
        control.postLog(QStringLiteral("Output verified: %1.").arg(outcome.text), LOG_INFO);
        return true;
    // A stop says nothing about the file, so it is neither removed nor logged as a failure.
    case Outcome::Stopped:
        return false;
    case Outcome::Bad:
        break;
    }
    // Comes after Check has returned, because Check takes a control that is no longer running as a
    // stop.
    control.stop();
    // The name is tested again because a full decode takes time, during which another file may
    // have taken it. The removal is reported only when it succeeded.
    if (DestinationIsCreatedOutput(*run) && QFile::remove(output)) {
        control.postLog(QStringLiteral("Output verification failed: %1. The output %2 was removed.")
                            .arg(outcome.text, Shown(output)),
                        LOG_ERROR);
    } else {
        // Reached when the name refers to another file, which is left alone, or when the removal
        // failed and the bad output is still there.
        control.postLog(QStringLiteral("Output verification failed: %1.").arg(outcome.text), LOG_ERROR);
    }
    return false;
}
