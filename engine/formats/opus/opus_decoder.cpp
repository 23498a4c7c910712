#include "engine/ansi_path.h"
#include "engine/formats/opus/opus_channel_order.h"
#include "engine/formats/opus/opus_codec.h"
#include "engine/pipeline/open_failure.h"
#include "engine/pipeline/sample_convert.h"
#include "engine/pipeline/source_damage.h"
#include "engine/pipeline/stage_loops.h"

#include <cstdio>
#include <opus/opusfile.h>
#include <vector>

namespace {

// 120 ms at 48 kHz: the longest Opus packet, so that one read never needs more than a block.
constexpr int kBlockFrames = 5760;
constexpr int kMaxChannels = 8;

// Where a link with another channel count begins, the decode ends: what came before it was passed on.
void PostLayoutChange(const TaskRun& run) {
    run.postError(QStringLiteral("The file changes its channel count after %1.").arg(ReachedTimeText(run)));
}

// The producer loop over an open stream. The channel count is that of the first link: the tasks
// downstream were set up for one layout, so a link with another count ends the decode instead of being
// interleaved into a stream that means something else. Every link decodes at 48 kHz.
int DecodeStream(TaskRun& run, OggOpusFile& opusFile) {
    const int channels = op_channel_count(&opusFile, -1);
    if (channels < 1 || channels > kMaxChannels) {
        run.postError(QStringLiteral("Invalid ogg opus stream"));
        return 0;
    }
    const auto blockSize = static_cast<uint32_t>(channels * kBlockFrames);
    std::vector<float> pcm(blockSize);
    std::vector<int32_t> block(blockSize);
    SampleRingBuffer& output = run.decodedBuffer();

    // A track of an album image is decoded from the start of the stream, and the range drops what
    // comes before it: opusfile seeks to the exact sample, but the samples after a seek, decoded from
    // the pre-roll rather than from the start, differ a little from those of one decode through, so
    // the tracks joined would not be the image decoded whole.
    while (stage::WaitToDecode(run, output, blockSize)) {
        int link = 0;
        const int frames = op_read_float(&opusFile, pcm.data(), static_cast<int>(blockSize), &link);
        // A hole (lost or damaged pages) is reported once and the stream goes on after it, as the
        // other decoders go on after a damaged frame.
        if (frames == OP_HOLE)
            continue;
        if (frames == OP_EBADLINK) {
            PostLayoutChange(run);
            return 0;
        }
        if (frames < 0) {
            PostSourceDamaged(run);
            return 0;
        }
        if (frames == 0)
            return 1;
        if (op_channel_count(&opusFile, link) != channels) {
            PostLayoutChange(run);
            return 0;
        }
        // opusfile delivers three channels and more in the Vorbis order; the pipeline keeps WAVE's.
        const float* in = pcm.data();
        int32_t* out = block.data();
        for (int frame = 0; frame < frames; ++frame, in += channels, out += channels) {
            for (int channel = 0; channel < channels; ++channel)
                out[PipelineChannelOfOpus(channels, channel)] = FloatToSample(in[channel]);
        }
        stage::PassDecoded(run, output, block.data(), static_cast<uint32_t>(frames * channels));
    }
    return 1; // `running` dropped: a cancel or another stage's failure, not ours to report
}

} // namespace

int DecodeOpus(TaskRun& run) {
    OpusFileCallbacks callbacks{};
    void* stream = op_fopen(&callbacks, ToAnsi(run.task.sourcePath).constData(), "rbe");
    if (!stream) {
        run.postError(CouldNotOpenFileText(run.task.sourcePath));
        return 0;
    }

    int error = 0;
    OggOpusFile* opusFile = op_open_callbacks(stream, &callbacks, nullptr, 0, &error);
    if (!opusFile) {
        // opusfile leaves a stream it refused to its caller.
        callbacks.close(stream);
        run.postError(QStringLiteral("Invalid ogg opus stream"));
        return 0;
    }
    const int result = DecodeStream(run, *opusFile);
    op_free(opusFile); // closes the stream too
    return result;
}
