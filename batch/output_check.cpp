#include "batch/output_check.h"

#include "batch/task_log_lines.h"
#include "batch/up_to_date.h"
#include "engine/formats/format_table.h"
#include "engine/leased_reader_handles.h"
#include "engine/output_file.h"
#include "engine/pipeline.h"
#include "filelist/file_entries.h"
#include "filelist/media_row.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <thread>
#include <vector>

using tasklog::Shown;

namespace {

constexpr uint32_t kBlockSamples = 65536;

struct Outcome {
    enum Kind { Good, Bad, Stopped } kind = Good;
    QString text; // what was found: the good output's figures, or the reason it is bad
};

// The output's stream as the list would show it, read with instances of this check's own: the owner's
// are not for a job thread.
MediaEntry ReadOutput(const QString& path) {
    MediaEntry entry;
    MediaRow row;
    ReadFileIntoRow(entry, row, QFileInfo(path), LeasedReaderHandles().handles());
    return entry;
}

// Runs the output's decoder on a thread and takes its samples here, counting and hashing them.
struct Decoded {
    bool complete = false; // false when the decoder failed (it has logged why) or was stopped
    PcmHash pcm;
};

Decoded DecodeOutput(const std::shared_ptr<TaskRun>& run, const MediaEntry& entry,
                     std::chrono::milliseconds waitLimit) {
    auto check = std::make_shared<TaskRun>();
    CConversionTask& task = check->task;
    task.sourcePath = run->task.destinationPath;
    task.sourceFormat = entry.format;
    task.sourceSampleRate = entry.sampleRate;
    task.sourceChannels = entry.channels;
    task.sourceBitsPerSample = entry.bitsPerSample;
    task.sourceFloatingPoint = entry.floatingPoint;
    task.decoderRunning = 1;
    // A control of its own under the task's, so a decoder that fails stops only the check, while a
    // Pause or Cancel of the task or the batch holds or stops it too.
    check->control = std::make_shared<ConversionControl>();
    check->control->running.store(true);
    check->control->settings = run->control->settings;
    check->control->observer = run->control->observer;
    check->control->batchControl = run->control;
    check->control->buffers = run->control->buffers;
    check->control->buffers->reset();

    auto result = std::make_shared<std::atomic<int>>(0);
    const DecoderFunction decode = DecoderFor(entry.format);
    std::shared_ptr<StageThread> thread = StartStageThread(*check->control, [check, result, decode] {
        try {
            if (decode)
                result->store(decode(*check));
        } catch (...) {
        }
        check->task.decoderRunning = 0;
    });
    if (!thread)
        return {};

    Decoded decoded;
    SampleRingBuffer& ring = check->decodedBuffer();
    std::vector<int32_t> block(kBlockSamples);
    const ConversionControl& control = *check->control;
    for (;;) {
        // The decoder writes its last block before it clears its flag, so the flag is read first.
        const bool decoding = task.decoderRunning == 1;
        const uint32_t n = std::min(ring.Available(), kBlockSamples);
        if (n > 0 && !control.isPaused()) {
            ring.Read(block.data(), n);
            decoded.pcm.add(block.data(), n);
        } else if (!decoding) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The decoder has ended its work; a thread that still does not end keeps what it holds.
    thread->waitFor(waitLimit);
    decoded.complete = result->load() == 1 && control.isRunning();
    return decoded;
}

Outcome Check(const std::shared_ptr<TaskRun>& run, std::chrono::milliseconds waitLimit) {
    const CConversionTask& task = run->task;
    const MediaEntry entry = ReadOutput(task.destinationPath);
    if (entry.unreadable || entry.channels == 0 || entry.sampleRate == 0) {
        if (!entry.unreadableReason.isEmpty())
            return {Outcome::Bad, QStringLiteral("it cannot be read (%1)").arg(entry.unreadableReason)};
        return {Outcome::Bad, QStringLiteral("it cannot be read")};
    }
    const Decoded decoded = DecodeOutput(run, entry, waitLimit);
    if (!run->control->isRunning())
        return {Outcome::Stopped, {}};
    if (!decoded.complete)
        return {Outcome::Bad, QStringLiteral("it does not decode to its end")};

    const double seconds = double(decoded.pcm.count()) / entry.channels / entry.sampleRate;
    if (run->writtenPcmHashed) {
        const PcmHash& written = run->writtenPcm;
        if (decoded.pcm.count() != written.count())
            return {Outcome::Bad, QStringLiteral("it decodes to %1 samples, not the %2 written")
                                      .arg(decoded.pcm.count())
                                      .arg(written.count())};
        if (decoded.pcm != written)
            return {Outcome::Bad, QStringLiteral("its decoded samples differ from those written")};
        return {Outcome::Good, QString::asprintf("decodes to the %llu samples written, exactly",
                                                 static_cast<unsigned long long>(written.count()))};
    }
    const double expected = double(run->control->samplesDoneFile.load()) / double(task.outputChannels) /
                            double(task.outputSampleRate);
    if (!LengthsAgree(seconds, expected, entry.sampleRate))
        return {Outcome::Bad, QString::asprintf("it decodes to %.3f secs, not %.3f secs", seconds, expected)};
    return {Outcome::Good, QString::asprintf("decodes in full, %.3f secs", seconds)};
}

} // namespace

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
    case Outcome::Stopped:
        return false;
    case Outcome::Bad:
        break;
    }
    control.stop();
    if (DestinationIsCreatedOutput(*run) && QFile::remove(output)) {
        control.postLog(QStringLiteral("Output verification failed: %1. The output %2 was removed.")
                            .arg(outcome.text, Shown(output)),
                        LOG_ERROR);
    } else {
        control.postLog(QStringLiteral("Output verification failed: %1.").arg(outcome.text), LOG_ERROR);
    }
    return false;
}
