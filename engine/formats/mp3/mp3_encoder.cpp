#include "engine/formats/mp3/lame_library.h"
#include "engine/formats/mp3/mp3_chunked_encoder.h"
#include "engine/formats/mp3/mp3_codec.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/stage_loops.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace lame_enc;

// The library takes floats at 16-bit scale; the pipeline's samples are full-scale 32-bit.
constexpr float kToSixteenBitScale = 1.0f / 65536.0f;

// The log line first, then the box, which blocks this thread until the user has closed it.
void ReportWithBox(const TaskRun& run, const QString& line, const QString& box) {
    run.postError(line);
    if (run.control->observer)
        run.control->observer->showErrorBox(box);
    run.control->stop();
}

} // namespace

int EncodeMp3(TaskRun& run) {
    CConversionTask& task = run.task;

    QLibrary library;
    if (!LoadLameLibrary(library)) {
        ReportWithBox(run, QStringLiteral("Error loading lame_enc.dll"),
                      QStringLiteral("Error Loading Lame_enc.dll"));
        return 0;
    }
    const LameEntryPoints lame = ResolveLameEntryPoints(library);
    if (!lame.hasRequired()) {
        ReportWithBox(run, QStringLiteral("Unable to get LAME interfaces"),
                      QStringLiteral("Unable to Get LAME Interfaces"));
        return 0;
    }

    const LameConfig config = MakeLameConfig(run);
    // Chunks only for a stream expected to be longer than one (shorter, one LAME stream does the same
    // work, and the file stays the same whatever the jobs), and only where LAME keeps the rate: its
    // resampler would not start again on the frame grid.
    const uint64_t channels = static_cast<uint64_t>(std::max(task.outputChannels, 1));
    if (run.chunkThreads > 1 && task.totalOutputSamples > uint64_t(mp3::kChunkFrames) * channels) {
        if (const std::optional<mp3::StreamShape> shape = mp3::ProbeStream(lame, config))
            return EncodeMp3Chunked(run, lame, config, *shape);
    }

    const int fd = CreateOutputFile(run);
    if (fd < 0)
        return FailOutputCreation(
            run,
            QStringLiteral("Error creating file %1").arg(QDir::toNativeSeparators(task.destinationPath)));

    uint32_t chunkSize = 0;
    uint32_t outputSize = 0;
    StreamHandle stream = 0;
    const uint32_t opened = OpenLameStream(lame, config, chunkSize, outputSize, stream);
    if (opened != kOk) {
        run.postError(QStringLiteral("Error opening encoding stream (%1)").arg(opened));
        run.control->stop();
        lame.closeStream(stream);
        ::close(fd);
        return 0;
    }

    const bool stereo = task.outputChannels != 1;
    std::vector<uint8_t> output(outputSize);
    std::vector<int32_t> chunk(chunkSize);
    std::vector<float> left(stereo ? chunkSize / 2 : chunkSize);
    std::vector<float> right(stereo ? chunkSize / 2 : 0);

    // The stream goes on to a normal finish after a failed write; the loop ends at its next test.
    OutputWriteCheck writes(run);
    auto writeOutput = [&](uint32_t bytes) {
        if (!writes.failed())
            writes.check(WriteAll(fd, output.data(), std::min<size_t>(bytes, output.size())));
    };

    const bool completed =
        stage::RunEncoderLoop(run, chunkSize, chunk.data(), [&](const int32_t* samples, uint32_t n) {
            uint32_t frames = n;
            if (stereo) {
                frames = n / 2;
                for (uint32_t i = 0; i < frames; ++i) {
                    left[i] = static_cast<float>(samples[2 * i]) * kToSixteenBitScale;
                    right[i] = static_cast<float>(samples[2 * i + 1]) * kToSixteenBitScale;
                }
            } else {
                for (uint32_t i = 0; i < n; ++i)
                    left[i] = static_cast<float>(samples[i]) * kToSixteenBitScale;
            }
            uint32_t bytes = 0;
            // The last chunk may be empty; it still goes to the library, with 0 frames.
            const uint32_t result = lame.encodeChunk(stream, frames, left.data(),
                                                     stereo ? right.data() : nullptr, output.data(), &bytes);
            if (result != kOk) {
                lame.closeStream(stream);
                run.postError(QStringLiteral("beEncodeChunk() failed (%1)").arg(result));
                run.control->stop();
                return false;
            }
            writeOutput(bytes);
            return true;
        });
    if (!completed) {
        ::close(fd);
        return 0;
    }

    uint32_t lastBytes = 0;
    const uint32_t finished = lame.deinitStream(stream, output.data(), &lastBytes);
    if (finished != kOk) {
        lame.closeStream(stream);
        run.postError(QStringLiteral("beExitStream failed (%1)").arg(finished));
        run.control->stop();
        ::close(fd);
        return 0;
    }
    if (lastBytes != 0)
        writeOutput(lastBytes);

    lame.closeStream(stream);
    // A deferred write error (a network file system) can surface only here.
    writes.check(::close(fd) == 0);

    // The library rewrites the header frame of the closed file with the final counts. It takes a file
    // name, and is given the one that reaches the file created above through the descriptor kept since:
    // the destination's name may refer to another file by now. Without a kept descriptor the header
    // stays as it is, and the tag writer reports the file.
    if (const QByteArray name = CreatedOutputPath(run); !name.isEmpty()) {
        if (lame.writeInfoTag)
            lame.writeInfoTag(stream, name.constData());
        else
            lame.writeVbrHeader(name.constData());
    }

    run.control->reportProgress(task, true);
    return writes.failed() ? 0 : 1;
}
