#include "engine/formats/m4a/ffmpeg_library.h"
#include "engine/formats/m4a/m4a_codec.h"
#include "engine/formats/m4a/m4a_input.h"
#include "engine/pipeline/open_failure.h"
#include "engine/pipeline/sample_convert.h"
#include "engine/pipeline/source_damage.h"
#include "engine/pipeline/stage_loops.h"

#include <cerrno>
#include <vector>

namespace {

constexpr int kMaxChannels = 8;

// One sample of a decoded frame, full scale, left-justified. ALAC's 24-bit samples come left-justified
// in 32 bits already; AAC's are floating point.
int32_t SampleAt(const AVFrame& frame, int channel, int index, int channels) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = Ffmpeg().av_sample_fmt_is_planar(format) != 0;
    const int position = planar ? index : index * channels + channel;
    const uint8_t* data = frame.extended_data[planar ? channel : 0];
    switch (Ffmpeg().av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return static_cast<int32_t>(static_cast<uint32_t>(data[position] ^ 0x80u) << 24);
    case AV_SAMPLE_FMT_S16:
        return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<const int16_t*>(data)[position])
                                    << 16);
    case AV_SAMPLE_FMT_S32:
        return reinterpret_cast<const int32_t*>(data)[position];
    case AV_SAMPLE_FMT_S64:
        return static_cast<int32_t>(reinterpret_cast<const int64_t*>(data)[position] >> 32);
    case AV_SAMPLE_FMT_FLT:
        return FloatToSample(reinterpret_cast<const float*>(data)[position]);
    case AV_SAMPLE_FMT_DBL:
        return FloatToSample(reinterpret_cast<const double*>(data)[position]);
    default:
        return 0;
    }
}

struct Decoder {
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    ~Decoder() {
        Ffmpeg().av_frame_free(&frame);
        Ffmpeg().av_packet_free(&packet);
        Ffmpeg().avcodec_free_context(&codec);
    }
};

// The stream's frames with the encoder delay already trimmed by the decoder (the demuxer turns the
// edit list's start into the packets' skip-samples note); the end of the edit list is applied here,
// because the demuxer passes the last packet on whole, padding and all.
class FrameSink {
public:
    FrameSink(TaskRun& run, int channels, int64_t presented)
        : m_run(run), m_channels(channels), m_presented(presented) {}

    // False when `running` dropped while waiting for room.
    bool take(const AVFrame& frame) {
        int frames = frame.nb_samples;
        if (m_presented > 0)
            frames = static_cast<int>(std::clamp<int64_t>(m_presented - m_written, 0, frames));
        SampleRingBuffer& output = m_run.decodedBuffer();
        const uint32_t blockFrames =
            stage::SamplesThatFit(output, uint32_t(m_channels), uint32_t(std::max(frames, 1))) /
            uint32_t(m_channels);
        int done = 0;
        while (done < frames) {
            const int count = std::min(frames - done, int(blockFrames));
            m_block.resize(size_t(count) * size_t(m_channels));
            int32_t* out = m_block.data();
            for (int i = done; i < done + count; ++i) {
                for (int channel = 0; channel < m_channels; ++channel)
                    *out++ = SampleAt(frame, channel, i, m_channels);
            }
            const auto samples = static_cast<uint32_t>(m_block.size());
            if (!stage::WaitToDecode(m_run, output, samples))
                return false;
            stage::PassDecoded(m_run, output, m_block.data(), samples);
            done += count;
        }
        m_written += frames;
        return true;
    }

    // A file cut short (its index still names the whole length) delivers fewer frames than it
    // presents.
    bool complete() const { return m_presented <= 0 || m_written >= m_presented; }

private:
    TaskRun& m_run;
    const int m_channels;
    const int64_t m_presented;
    int64_t m_written = 0;
    std::vector<int32_t> m_block;
};

// Moves every frame the decoder has ready into the sink. 1 when the decoder wants more, 0 at its end,
// a negative FFmpeg error otherwise; `stopped` when `running` dropped.
int Drain(Decoder& decoder, FrameSink& sink, int channels, bool& stopped) {
    for (;;) {
        const int received = Ffmpeg().avcodec_receive_frame(decoder.codec, decoder.frame);
        if (received == AVERROR(EAGAIN))
            return 1;
        if (received == AVERROR_EOF)
            return 0;
        if (received < 0)
            return received;
        // The tasks downstream were set up for one channel count.
        if (decoder.frame->ch_layout.nb_channels != channels) {
            Ffmpeg().av_frame_unref(decoder.frame);
            return AVERROR_INVALIDDATA;
        }
        const bool taken = sink.take(*decoder.frame);
        Ffmpeg().av_frame_unref(decoder.frame);
        if (!taken) {
            stopped = true;
            return 0;
        }
    }
}

int DecodeStream(TaskRun& run, M4aInput& input, Decoder& decoder) {
    const int channels = decoder.codec->ch_layout.nb_channels;
    FrameSink sink(run, channels, input.presentedFrames());
    bool stopped = false;
    bool ended = false;
    while (!ended && run.isRunning()) {
        const int read = Ffmpeg().av_read_frame(input.format(), decoder.packet);
        if (read == AVERROR_EOF) {
            ended = true;
            Ffmpeg().avcodec_send_packet(decoder.codec, nullptr); // drains what the decoder holds
        } else if (read < 0) {
            PostSourceDamaged(run);
            return 0;
        } else {
            const bool ours = decoder.packet->stream_index == input.streamIndex();
            const int sent = ours ? Ffmpeg().avcodec_send_packet(decoder.codec, decoder.packet) : 0;
            Ffmpeg().av_packet_unref(decoder.packet);
            if (sent < 0) {
                PostSourceDamaged(run);
                return 0;
            }
        }
        const int drained = Drain(decoder, sink, channels, stopped);
        if (stopped)
            return 1; // `running` dropped: a cancel or another stage's failure, not ours to report
        if (drained < 0) {
            PostSourceDamaged(run);
            return 0;
        }
    }
    if (ended && !sink.complete()) {
        PostSourceDamaged(run);
        return 0;
    }
    return 1;
}

} // namespace

int DecodeM4a(TaskRun& run) {
    QString missing;
    if (!LoadFfmpeg(&missing)) {
        run.postError(FfmpegMissingText(missing));
        return 0;
    }
    M4aInput input;
    const int opened = input.open(run.task.sourcePath);
    if (opened == AVERROR(ENOENT) || opened == AVERROR(EACCES) || opened == AVERROR(EISDIR)) {
        run.postError(CouldNotOpenFileText(run.task.sourcePath));
        return 0;
    }
    const AVCodec* codec = opened < 0 ? nullptr : Ffmpeg().avcodec_find_decoder(input.parameters().codec_id);
    Decoder decoder;
    decoder.codec = codec ? Ffmpeg().avcodec_alloc_context3(codec) : nullptr;
    decoder.packet = Ffmpeg().av_packet_alloc();
    decoder.frame = Ffmpeg().av_frame_alloc();
    if (!decoder.codec || !decoder.packet || !decoder.frame ||
        Ffmpeg().avcodec_parameters_to_context(decoder.codec, &input.parameters()) < 0 ||
        Ffmpeg().avcodec_open2(decoder.codec, codec, nullptr) < 0 ||
        decoder.codec->ch_layout.nb_channels < 1 || decoder.codec->ch_layout.nb_channels > kMaxChannels) {
        run.postError(QStringLiteral("Invalid Format!"));
        return 0;
    }
    return DecodeStream(run, input, decoder);
}
