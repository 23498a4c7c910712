// The chunked path of the Opus encoder stage: the chunks coded on the run's chunk threads, joined into
// the created output on the encoder thread.
#include "engine/formats/opus/ogg_opus_joiner.h"
#include "engine/formats/opus/opus_chunks.h"
#include "engine/formats/opus/opus_codec.h"
#include "engine/pipeline/chunked_encoding.h"
#include "engine/pipeline/output_file.h"

#include <QRandomGenerator>
#include <unistd.h>

int EncodeOpusInChunks(TaskRun& run, const OpusChunkPlan& plan) {
    const int fd = CreateOutputFile(run);
    if (fd < 0)
        return FailOutputCreation(run);
    OutputWriteCheck writes(run);
    // A serial drawn per stream, as the single-stream encoder draws one.
    const auto serial = static_cast<int32_t>(QRandomGenerator::system()->generate() & 0x7fffffff);
    OggOpusJoiner joiner(fd, plan, serial);
    bool chunkFailed = false;
    if (writes.check(joiner.writeHeaders())) {
        const bool encoded = RunChunkedEncoder<OpusChunkPackets>(
            run, plan.chunkFrames(), plan.prerollFrames(), run.chunkThreads,
            [&plan](const AudioChunk& chunk) { return EncodeOpusChunk(plan, chunk); },
            [&](OpusChunkPackets&& packets, const AudioChunk&) { return writes.check(joiner.add(packets)); });
        // A chunk that libopus failed to code stops the batch as a refused set-up does; a stopped run
        // ends its stream with what was joined, as the single stream does.
        if (!encoded && run.isRunning() && !writes.failed()) {
            run.postError(QStringLiteral("Invalid Ogg Opus format."));
            run.control->stop();
            chunkFailed = true;
        }
        if (!writes.failed() && !chunkFailed)
            writes.check(joiner.finish());
    }
    // A failing close can be the first report of a write that did not reach the disk.
    writes.check(::close(fd) == 0);
    run.control->reportProgress(run.task, true);
    return writes.failed() || chunkFailed ? 0 : 1;
}
