#include "engine/formats/mp3/mp3_chunked_encoder.h"

#include "engine/formats/mp3/mp3_chunk_joiner.h"
#include "engine/pipeline/chunked_encoding.h"
#include "engine/pipeline/output_file.h"

#include <QDir>
#include <atomic>
#include <unistd.h>

int EncodeMp3Chunked(TaskRun& run, const LameEntryPoints& lame, const lame_enc::LameConfig& config,
                     const mp3::StreamShape& shape) {
    const int fd = CreateOutputFile(run);
    if (fd < 0)
        return FailOutputCreation(
            run,
            QStringLiteral("Error creating file %1").arg(QDir::toNativeSeparators(run.task.destinationPath)));

    OutputWriteCheck writes(run);
    mp3::ChunkJoiner joiner(
        shape, [&](const uint8_t* data, size_t size) { return writes.check(WriteAll(fd, data, size)); });
    // Set by a chunk's worker thread when its encoding failed, read by this thread once the workers ended;
    // the line goes to the log from here.
    std::atomic<bool> chunkFailed{false};
    bool joinFailed = false;

    // `lame`, `config` and `shape` are read by every chunk's worker thread and written by nobody while
    // they run; the joiner and the output belong to this thread.
    bool completed = joiner.begin();
    if (completed) {
        completed = RunChunkedEncoder<mp3::CodedChunk>(
            run, mp3::kChunkFrames, mp3::kPrerollFrames, run.chunkThreads,
            [&](const AudioChunk& chunk) -> std::optional<mp3::CodedChunk> {
                const mp3::ChunkPlace place{chunk.firstFrame, chunk.prerollFrames, chunk.bodyFrames(),
                                            chunk.last};
                std::optional<mp3::CodedChunk> coded =
                    run.isRunning() ? mp3::EncodeChunk(lame, config, shape, place, chunk.samples.data())
                                    : std::nullopt;
                if (!coded && run.isRunning())
                    chunkFailed = true;
                return coded;
            },
            [&](mp3::CodedChunk&& coded, const AudioChunk& chunk) {
                const mp3::ChunkPlace place{chunk.firstFrame, chunk.prerollFrames, chunk.bodyFrames(),
                                            chunk.last};
                if (joiner.add(coded, place))
                    return true;
                joinFailed = !writes.failed();
                return false;
            });
    }
    std::optional<std::vector<uint8_t>> header;
    if (completed) {
        header = joiner.finish();
        joinFailed = !header && !writes.failed();
    }
    if (chunkFailed || joinFailed) {
        run.postError(chunkFailed
                          ? QStringLiteral("beEncodeChunk() failed (%1)").arg(lame_enc::kEncoderFailure)
                          : QStringLiteral("Error joining the MP3 chunks"));
        run.control->stop();
    }
    if (!header) {
        ::close(fd);
        return 0;
    }
    // The header frame was written first with the library's counts, which are not the joined stream's.
    writes.check(::pwrite(fd, header->data(), header->size(), 0) == static_cast<ssize_t>(header->size()));
    // A deferred write error (a network file system) can surface only here.
    writes.check(::close(fd) == 0);
    run.control->reportProgress(run.task, true);
    return writes.failed() ? 0 : 1;
}
