#include "engine/formats/opus/opus_channel_order.h"
#include "engine/formats/opus/opus_chunks.h"
#include "engine/formats/opus/opus_codec.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/stage_loops.h"

#include <QRandomGenerator>
#include <algorithm>
#include <memory>
#include <opus/opusenc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kChunkFrames = 4096;
// The largest layout of mapping family 1, the last one with defined speaker positions.
constexpr int kMaxChannels = 8;
constexpr float kSampleScale = 1.0f / 2147483648.0f;

// Where libopusenc's pages go: the created output. After the first failed write nothing more is
// written; libopusenc does not always pass a write failure on, so it is kept here.
struct PageSink {
    int fd = -1;
    bool failed = false;
};

int WritePage(void* data, const unsigned char* bytes, opus_int32 length) {
    auto* sink = static_cast<PageSink*>(data);
    if (!sink->failed)
        sink->failed = sink->fd < 0 || !WriteAll(sink->fd, bytes, static_cast<size_t>(length));
    return sink->failed ? 1 : 0;
}

// The descriptor stays the encoder stage's, which closes it and checks that close.
int KeepOpen(void*) {
    return 0;
}

struct EncoderDeleter {
    void operator()(OggOpusEnc* encoder) const { ope_encoder_destroy(encoder); }
};
struct CommentsDeleter {
    void operator()(OggOpusComments* comments) const { ope_comments_destroy(comments); }
};
using EncoderPointer = std::unique_ptr<OggOpusEnc, EncoderDeleter>;

// The encoder for the task's output rate and channels at the bit rate and mode of the settings; null
// when libopusenc refuses any of them.
EncoderPointer CreateEncoder(const TaskRun& run, PageSink& sink) {
    const CConversionTask& task = run.task;
    const int channels = task.outputChannels;
    if (channels < 1 || channels > kMaxChannels || task.outputSampleRate < 1)
        return nullptr;
    static const OpusEncCallbacks callbacks = {WritePage, KeepOpen};
    // The comment header is written empty but for libopusenc's vendor text; the tag writer fills it.
    const std::unique_ptr<OggOpusComments, CommentsDeleter> comments(ope_comments_create());
    if (!comments)
        return nullptr;
    int error = OPE_OK;
    EncoderPointer encoder(ope_encoder_create_callbacks(&callbacks, &sink, comments.get(),
                                                        static_cast<opus_int32>(task.outputSampleRate),
                                                        channels, OpusMappingFamily(channels), &error));
    if (!encoder || error != OPE_OK)
        return nullptr;

    const OutputSettings& settings = run.control->settings;
    // The setting is per stereo pair, so that one value sounds alike for any channel count.
    const auto bitrate = static_cast<opus_int32>(settings.opusBitrate * 1000 * channels / 2);
    // A serial drawn per stream, so that outputs of the same second can be chained or multiplexed.
    const auto serial = static_cast<opus_int32>(QRandomGenerator::system()->generate() & 0x7fffffff);
    if (ope_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(bitrate)) != OPE_OK ||
        ope_encoder_ctl(encoder.get(), OPUS_SET_VBR(settings.opusVbr != 0 ? 1 : 0)) != OPE_OK ||
        ope_encoder_ctl(encoder.get(), OPE_SET_SERIALNO(serial)) != OPE_OK)
        return nullptr;
    return encoder;
}

// Encodes the task's input; libopusenc writes the headers with the first audio (or at the end of an
// empty input), and the pre-skip and the last page's granule position make the decoded length that of
// the input. False after a write failure.
bool EncodeStream(TaskRun& run, OggOpusEnc& encoder, const PageSink& sink) {
    const int channels = run.task.outputChannels;
    const uint32_t chunkSize =
        stage::SamplesThatFit(*run.task.encoderInput, static_cast<uint32_t>(channels), kChunkFrames);
    std::vector<int32_t> chunk(chunkSize);
    std::vector<float> pcm(chunkSize);
    const bool encoded =
        stage::RunEncoderLoop(run, chunkSize, chunk.data(), [&](const int32_t* samples, uint32_t count) {
            const uint32_t frames = count / static_cast<uint32_t>(channels);
            // libopusenc takes three channels and more in the Vorbis order; the pipeline keeps WAVE's.
            float* out = pcm.data();
            for (uint32_t frame = 0; frame < frames; ++frame, samples += channels, out += channels) {
                for (int channel = 0; channel < channels; ++channel)
                    out[channel] =
                        static_cast<float>(samples[PipelineChannelOfOpus(channels, channel)]) * kSampleScale;
            }
            return ope_encoder_write_float(&encoder, pcm.data(), static_cast<int>(frames)) == OPE_OK &&
                   !sink.failed;
        });
    // A cancelled run still ends its stream properly; a failed write leaves the file as it is.
    return encoded && ope_encoder_drain(&encoder) == OPE_OK && !sink.failed;
}

} // namespace

int EncodeOpus(TaskRun& run) {
    CConversionTask& task = run.task;
    if (run.chunkThreads > 1) {
        // The same bit rate as below; a rate of too many phases for the chunks' resampler keeps to one
        // stream.
        const OutputSettings& settings = run.control->settings;
        const auto bitrate = static_cast<int32_t>(settings.opusBitrate * 1000 * task.outputChannels / 2);
        if (const auto plan =
                MakeOpusChunkPlan(task.outputChannels, uint32_t(std::max(task.outputSampleRate, 0)), bitrate,
                                  settings.opusVbr != 0))
            return EncodeOpusInChunks(run, *plan);
    }
    PageSink sink;
    EncoderPointer encoder = CreateEncoder(run, sink);
    if (!encoder) {
        run.postError(QStringLiteral("Invalid Ogg Opus format."));
        run.control->stop();
        return 0;
    }

    sink.fd = CreateOutputFile(run);
    if (sink.fd < 0)
        return FailOutputCreation(run);

    OutputWriteCheck writes(run);
    writes.check(EncodeStream(run, *encoder, sink));
    encoder.reset();
    // A failing close can be the first report of a write that did not reach the disk.
    writes.check(::close(sink.fd) == 0);
    run.control->reportProgress(task, true);
    return writes.failed() ? 0 : 1;
}
