// The decoder of the other audio: FFmpeg's demuxer and decoder for the task's audio stream; DSD through
// FFmpeg's DSD decoder and then swresample down to kDsdPcmRate, whose filter is the low-pass that keeps
// the audio band and drops the noise DSD's modulator pushed above it.
#include "engine/formats/ffmpeg/ffmpeg_frames.h"
#include "engine/formats/other/other_format.h"
#include "engine/formats/other/other_input.h"
#include "engine/formats/other/other_tags.h"
#include "engine/pipeline/open_failure.h"
#include "engine/pipeline/source_damage.h"
#include "engine/pipeline/stage_loops.h"

#include <cerrno>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxChannels = 8;
constexpr int kDecoderThreads = 8;
// The edge of DSD's low-pass: the audio band and a little more; the modulator's noise rises above it.
// swresample takes it as a fraction of the PCM rate's Nyquist frequency (its "cutoff").
constexpr double kDsdPassBandHertz = 24000.0;

struct Resampler {
    SwrContext* context = nullptr;
    ~Resampler() { Ffmpeg().swr_free(&context); }
};

// DSD: every decoded frame (floats at an eighth of the bit rate) through swresample into 32-bit
// integers at kDsdPcmRate, 0 dB DSD (half the modulator's range) staying half the PCM range.
class DsdSink {
public:
    DsdSink(TaskRun& run, int channels, int64_t presented)
        : m_run(run), m_channels(channels), m_presented(presented) {}

    bool setUp(const AVCodecContext& codec) {
        AVChannelLayout layout{};
        Ffmpeg().av_channel_layout_copy(&layout, &codec.ch_layout);
        const int made =
            Ffmpeg().swr_alloc_set_opts2(&m_resampler.context, &layout, AV_SAMPLE_FMT_S32, kDsdPcmRate,
                                         &layout, codec.sample_fmt, codec.sample_rate, 0, nullptr);
        if (made < 0 || !m_resampler.context)
            return false;
        Ffmpeg().av_opt_set_double(m_resampler.context, "cutoff", kDsdPassBandHertz / (kDsdPcmRate / 2.0), 0);
        Ffmpeg().av_opt_set_int(m_resampler.context, "filter_size", 64, 0);
        return Ffmpeg().swr_init(m_resampler.context) >= 0;
    }

    bool take(const AVFrame& frame) {
        return convert(const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    }
    // What the filter still holds at the end of the stream.
    bool flush() { return convert(nullptr, 0); }
    int64_t written() const { return m_written; }

private:
    bool convert(const uint8_t** input, int frames) {
        for (;;) {
            const int room = std::max(frames / 4 + 256, 4096);
            m_block.resize(size_t(room) * size_t(m_channels));
            auto* out = reinterpret_cast<uint8_t*>(m_block.data());
            const int made = Ffmpeg().swr_convert(m_resampler.context, &out, room, input, frames);
            if (made < 0)
                return false;
            if (!pass(made))
                return false;
            if (made < room)
                return true;
            input = nullptr; // the rest is still in the resampler
            frames = 0;
        }
    }

    bool pass(int frames) {
        if (m_presented > 0)
            frames = static_cast<int>(std::clamp<int64_t>(m_presented - m_written, 0, frames));
        SampleRingBuffer& output = m_run.decodedBuffer();
        const uint32_t blockFrames =
            stage::SamplesThatFit(output, uint32_t(m_channels), uint32_t(std::max(frames, 1))) /
            uint32_t(m_channels);
        for (int done = 0; done < frames;) {
            const int count = std::min(frames - done, int(blockFrames));
            const auto samples = uint32_t(count) * uint32_t(m_channels);
            if (!stage::WaitToDecode(m_run, output, samples))
                return false;
            stage::PassDecoded(m_run, output, m_block.data() + size_t(done) * size_t(m_channels), samples);
            done += count;
        }
        m_written += frames;
        return true;
    }

    TaskRun& m_run;
    const int m_channels;
    const int64_t m_presented;
    int64_t m_written = 0;
    Resampler m_resampler;
    std::vector<int32_t> m_block;
};

// Reads every packet of the input's stream into the decoder and its frames into `take`; `finish` once
// the decoder is drained. 1 at the end of the stream or when `running` drops, 0 after a posted error.
template <typename Take, typename Finish>
int DecodeStream(TaskRun& run, OtherInput& input, FfmpegDecoder& decoder, Take&& take, Finish&& finish) {
    const int channels = decoder.codec->ch_layout.nb_channels;
    bool stopped = false;
    bool ended = false;
    while (!ended && run.isRunning()) {
        const int read = Ffmpeg().av_read_frame(input.format(), decoder.packet);
        if (read == AVERROR_EOF) {
            ended = true;
            Ffmpeg().avcodec_send_packet(decoder.codec, nullptr); // drains what the decoder holds
        } else if (read < 0) {
            if (!run.isRunning())
                return 1;
            PostSourceDamaged(run);
            return 0;
        } else {
            const bool ours = decoder.packet->stream_index == input.streamIndex();
            const int sent = ours ? Ffmpeg().avcodec_send_packet(decoder.codec, decoder.packet) : 0;
            Ffmpeg().av_packet_unref(decoder.packet);
            // A damaged packet in the middle of a lossy stream is what players skip too; one of a
            // lossless stream would lose samples, which the length check below reports.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                PostSourceDamaged(run);
                return 0;
            }
        }
        const int drained = DrainFrames(decoder, channels, stopped, take);
        if (stopped)
            return 1; // `running` dropped: a cancel or another stage's failure, not ours to report
        if (drained < 0 && drained != AVERROR_INVALIDDATA) {
            PostSourceDamaged(run);
            return 0;
        }
    }
    if (!ended)
        return 1;
    if (!finish()) {
        if (run.isRunning())
            PostSourceDamaged(run);
        return run.isRunning() ? 0 : 1;
    }
    return 1;
}

} // namespace

int DecodeOther(TaskRun& run) {
    QString missing;
    if (!LoadFfmpeg(&missing)) {
        run.postError(FfmpegMissingText(missing));
        return 0;
    }
    OtherInput input;
    const std::shared_ptr<ConversionControl> control = run.control;
    const OtherInput::Result opened =
        input.open(run.task.sourcePath, run.task.sourceStream, [control] { return control->isRunning(); });
    if (opened == OtherInput::NotOpened &&
        (input.error() == AVERROR(ENOENT) || input.error() == AVERROR(EACCES) ||
         input.error() == AVERROR(EISDIR))) {
        run.postError(CouldNotOpenFileText(run.task.sourcePath));
        return 0;
    }
    if (opened != OtherInput::Opened) {
        if (!run.isRunning())
            return 1;
        run.postError(OtherOpenFailureText(opened));
        return 0;
    }
    const AVCodec* codec = Ffmpeg().avcodec_find_decoder(input.parameters().codec_id);
    FfmpegDecoder decoder;
    decoder.codec = codec ? Ffmpeg().avcodec_alloc_context3(codec) : nullptr;
    decoder.packet = Ffmpeg().av_packet_alloc();
    decoder.frame = Ffmpeg().av_frame_alloc();
    // Lossless decoders that frame-thread (WavPack, APE, TTA...) decode several frames at once, as
    // ffmpeg does; a few threads are enough, since a batch decodes several files at once too.
    if (decoder.codec) {
        decoder.codec->thread_count = kDecoderThreads;
        decoder.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    if (!decoder.codec || !decoder.packet || !decoder.frame ||
        Ffmpeg().avcodec_parameters_to_context(decoder.codec, &input.parameters()) < 0 ||
        Ffmpeg().avcodec_open2(decoder.codec, codec, nullptr) < 0 ||
        decoder.codec->ch_layout.nb_channels < 1 || decoder.codec->ch_layout.nb_channels > kMaxChannels ||
        uint32_t(decoder.codec->ch_layout.nb_channels) != run.task.sourceChannels) {
        run.postError(QStringLiteral("Invalid Format!"));
        return 0;
    }
    const int channels = decoder.codec->ch_layout.nb_channels;
    // The container's length trims an encoder's padding where it is exact; an estimate is no limit.
    const int64_t stated = HeaderStatedFrames(run.task.sourcePath, input);
    const int64_t presented = stated > 0 ? stated : input.lengthIsExact() ? input.frames() : 0;
    if (input.isDsd()) {
        DsdSink sink(run, channels, presented);
        if (!sink.setUp(*decoder.codec)) {
            run.postError(QStringLiteral("Invalid Format!"));
            return 0;
        }
        return DecodeStream(
            run, input, decoder, [&sink](const AVFrame& frame) { return sink.take(frame); },
            [&sink] { return sink.flush() && sink.written() > 0; });
    }
    FrameSink sink(run, channels, presented);
    return DecodeStream(
        run, input, decoder, [&sink](const AVFrame& frame) { return sink.take(frame); },
        // A stream that gave nothing at all was no stream: its headers were all the file held.
        [&sink] { return sink.complete() && sink.written() > 0; });
}
