#include "engine/formats/m4a/aac_chunks.h"

#include "engine/pipeline/chunked_encoding.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// Chunks of some seconds keep two cores busy on any long file; longer ones than Opus's, since the
// pre-roll below is longer. A chunk holds at most this many samples, so that many channels at a high
// rate stay within a few megabytes per chunk.
constexpr uint32_t kChunkSeconds = 16;
constexpr uint32_t kMaxChunkSamples = 1u << 21;
// Sixteen packets of pre-roll (some 370 ms at 44.1 kHz): by the first kept packet the encoder's
// psychoacoustic model, whose attack detection remembers the frames before, is where one coding the whole
// stream would be; in the quality mode the joined stream is then the single stream's bit for bit. Eight
// were not enough at a drum hit right after the join. The bit rate mode's rate control keeps a longer
// memory, which changes how each chunk spends its bits, not how the joins sound.
constexpr uint32_t kPrerollPackets = 16;
// A packet's transform spans two packets' worth of input and its block switching looks one further
// ahead; the join lies two packets before the chunk's first body frame, so that the last packet kept
// from the chunk before still had its own input and its look-ahead, and the first packet kept from
// this chunk follows packets of the pre-roll.
constexpr int64_t kJoinPackets = 2;

// A chunk thread's encoder, kept from one chunk to the next of the same run: a new encoder's rate
// control starts far from where it settles and codes its first hundred packets or so several times
// over, which cost as much again as the pre-roll. The pre-roll brings the kept encoder from where the
// thread's previous chunk left it to the new chunk's audio, as it brings a new one from silence. Each
// thread's own, freed as the thread ends.
struct WarmEncoder {
    uint64_t run = 0; // the run it codes for (a number of EncodeAacInChunks's)
    std::unique_ptr<M4aWriter> coder;
    int64_t nextPts = 0; // the encoder's own time of its next input frame
};
thread_local WarmEncoder t_warmEncoder;
// Numbers the chunked runs, so that no run's chunk takes another run's encoder; drawn by the encoder
// thread of every chunked AAC run.
std::atomic<uint64_t> g_chunkedRuns{0};

} // namespace

void PacketDeleter::operator()(AVPacket* packet) const {
    Ffmpeg().av_packet_free(&packet);
}

bool AacChunksFit(const AVCodecContext& encoder) {
    return encoder.frame_size > 0 && encoder.sample_rate > 0;
}

AacChunkShape AacChunkShapeOf(const AVCodecContext& encoder) {
    AacChunkShape shape;
    shape.frameSize = encoder.frame_size;
    const auto channels = uint32_t(std::max(encoder.ch_layout.nb_channels, 1));
    const uint32_t wanted =
        std::min(uint32_t(encoder.sample_rate) * kChunkSeconds, kMaxChunkSamples / channels);
    const auto frameSize = uint32_t(shape.frameSize);
    shape.chunkFrames = std::max(wanted / frameSize, kPrerollPackets) * frameSize;
    shape.prerollFrames = kPrerollPackets * frameSize;
    return shape;
}

std::optional<AacChunkPackets> EncodeAacChunk(const CConversionTask& task, const AacChunkShape& shape,
                                              const std::function<void(AVCodecContext&)>& configure,
                                              uint64_t run, const AudioChunk& chunk) {
    const int channels = task.outputChannels;
    if (chunk.channels != uint32_t(channels))
        return std::nullopt;
    WarmEncoder& warm = t_warmEncoder;
    if (warm.run != run || !warm.coder) {
        warm = WarmEncoder{};
        auto coder = std::make_unique<M4aWriter>();
        if (!OpenEncoder(*coder, AV_CODEC_ID_AAC, task, configure) ||
            coder->encoder->frame_size != shape.frameSize)
            return std::nullopt;
        coder->frame = Ffmpeg().av_frame_alloc();
        coder->packet = Ffmpeg().av_packet_alloc();
        if (!coder->frame || !coder->packet)
            return std::nullopt;
        warm.run = run;
        warm.coder = std::move(coder);
    }
    M4aWriter& coder = *warm.coder;
    // A failure leaves no encoder for the thread's next chunk.
    const auto fail = [&warm]() -> std::optional<AacChunkPackets> {
        warm = WarmEncoder{};
        return std::nullopt;
    };

    // The encoder's own times go on from chunk to chunk; the kept packets get the stream's, counted from
    // the chunk's first frame, the pre-roll's.
    const int64_t inputStart = int64_t(chunk.firstFrame) - int64_t(chunk.prerollFrames);
    const int64_t toStream = inputStart - warm.nextPts;
    const int64_t join = kJoinPackets * shape.frameSize;
    const int64_t keepFrom = chunk.firstFrame == 0 ? INT64_MIN : int64_t(chunk.firstFrame) - join;
    const int64_t keepBefore = chunk.last ? INT64_MAX : int64_t(chunk.firstFrame + chunk.bodyFrames()) - join;
    AacChunkPackets coded;
    const auto receive = [&] {
        for (;;) {
            const int received = Ffmpeg().avcodec_receive_packet(coder.encoder, coder.packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return false;
            // The packets still to come of the thread's previous chunk fall before the pre-roll's end.
            const int64_t pts = coder.packet->pts + toStream;
            if (pts < keepFrom || pts >= keepBefore) {
                Ffmpeg().av_packet_unref(coder.packet);
                continue;
            }
            PacketPointer kept(Ffmpeg().av_packet_alloc());
            if (!kept)
                return false;
            Ffmpeg().av_packet_move_ref(kept.get(), coder.packet);
            kept->pts = pts;
            kept->dts += toStream;
            coded.packets.push_back(std::move(kept));
        }
    };

    const size_t frames = chunk.samples.size() / size_t(channels);
    for (size_t offset = 0; offset < frames; offset += size_t(shape.frameSize)) {
        const int count = int(std::min(frames - offset, size_t(shape.frameSize)));
        AVFrame* frame = coder.frame;
        Ffmpeg().av_frame_unref(frame);
        frame->format = coder.encoder->sample_fmt;
        frame->sample_rate = coder.encoder->sample_rate;
        frame->nb_samples = count;
        if (Ffmpeg().av_channel_layout_copy(&frame->ch_layout, &coder.encoder->ch_layout) < 0 ||
            Ffmpeg().av_frame_get_buffer(frame, 0) < 0)
            return fail();
        FillFloatPlanes(chunk.samples.data() + offset * size_t(channels), count, *frame);
        frame->pts = warm.nextPts;
        warm.nextPts += count;
        if (Ffmpeg().avcodec_send_frame(coder.encoder, frame) < 0 || !receive())
            return fail();
    }
    if (chunk.last) {
        // Only the stream's end is drained; the encoder cannot be used after that.
        const bool drained = Ffmpeg().avcodec_send_frame(coder.encoder, nullptr) >= 0 && receive();
        warm = WarmEncoder{};
        if (!drained)
            return std::nullopt;
    } else if (coded.packets.empty() ||
               coded.packets.back()->pts + coded.packets.back()->duration != keepBefore) {
        // A chunk whose packets up to the join have not all come out without draining.
        return fail();
    }
    return coded;
}

bool EncodeAacInChunks(TaskRun& run, M4aWriter& writer,
                       const std::function<void(AVCodecContext&)>& configure) {
    const AacChunkShape shape = AacChunkShapeOf(*writer.encoder);
    const uint64_t number = g_chunkedRuns.fetch_add(1) + 1;
    // Where the packets joined so far end: the next chunk's first packet starts there.
    std::optional<int64_t> nextPts;
    const bool encoded = RunChunkedEncoder<AacChunkPackets>(
        run, shape.chunkFrames, shape.prerollFrames, run.chunkThreads,
        [&](const AudioChunk& chunk) { return EncodeAacChunk(run.task, shape, configure, number, chunk); },
        [&](AacChunkPackets&& coded, const AudioChunk&) {
            for (PacketPointer& packet : coded.packets) {
                if (nextPts && packet->pts != *nextPts)
                    return false;
                nextPts = packet->pts + packet->duration;
                if (!writer.writePacket(*packet))
                    return false;
            }
            return true;
        });
    // The trailer (the index) is written even after a failure, so FFmpeg lets go of what it holds, and
    // after a stop, which ends the file where the joined chunks end.
    const bool trailer = Ffmpeg().av_write_trailer(writer.muxer) >= 0;
    return (encoded || !run.isRunning()) && trailer;
}
