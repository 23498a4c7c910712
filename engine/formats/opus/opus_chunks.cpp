#include "engine/formats/opus/opus_chunks.h"

#include "engine/formats/opus/opus_channel_order.h"
#include "engine/pipeline/chunked_encoding.h"

#include <algorithm>
#include <opus/opus_multistream.h>

namespace {

constexpr int kPacketFrames = 960; // 20 ms at 48 kHz, libopusenc's packet
constexpr int kOpusRate = 48000;
// Room for one 20 ms packet of up to eight channels at the highest bit rate Opus codes.
constexpr int kMaxPacketBytes = 1275 * 8;
constexpr float kSampleScale = 1.0f / 2147483648.0f;
// Chunks of some seconds keep two cores busy on any long file, and the half second of pre-roll each
// repeats costs some five per cent. A chunk holds at most this many samples, so that many channels at a
// high rate stay within a few megabytes per chunk.
constexpr uint32_t kChunkSeconds = 10;
constexpr uint32_t kMaxChunkSamples = 1u << 21;
// Half a second of pre-roll: by the first kept packet the encoder (its band energies, pitch filter,
// transient and bandwidth analysis) is where one coding the whole stream would be; at a constant bit
// rate it then codes the very packets the single stream has, at the joins as elsewhere. A quarter of a
// second left a few joins a little apart for a while.
constexpr uint32_t kPrerollDivisor = 2; // of a second

struct EncoderDeleter {
    void operator()(OpusMSEncoder* encoder) const { opus_multistream_encoder_destroy(encoder); }
};
using EncoderPointer = std::unique_ptr<OpusMSEncoder, EncoderDeleter>;

// An encoder as libopusenc sets one up for the single stream: the surround layout of the mapping family
// at 48 kHz for music, 20 ms packets, then the bit rate and mode of the settings.
EncoderPointer CreateEncoder(int channels, int family, int32_t bitrate, bool vbr, int& streams, int& coupled,
                             unsigned char* mapping) {
    int error = OPUS_OK;
    EncoderPointer encoder(opus_multistream_surround_encoder_create(
        kOpusRate, channels, family, &streams, &coupled, mapping, OPUS_APPLICATION_AUDIO, &error));
    if (!encoder || error != OPUS_OK)
        return nullptr;
    if (opus_multistream_encoder_ctl(encoder.get(), OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_20_MS)) !=
            OPUS_OK ||
        opus_multistream_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(bitrate)) != OPUS_OK ||
        opus_multistream_encoder_ctl(encoder.get(), OPUS_SET_VBR(vbr ? 1 : 0)) != OPUS_OK)
        return nullptr;
    return encoder;
}

// The chunk's samples per Opus channel (the Vorbis order of mapping family 1), as floats.
std::vector<std::vector<float>> Planes(const AudioChunk& chunk, int channels) {
    const size_t frames = chunk.samples.size() / size_t(channels);
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(frames));
    for (int channel = 0; channel < channels; ++channel) {
        const int from = PipelineChannelOfOpus(channels, channel);
        float* plane = planes[size_t(channel)].data();
        const int32_t* samples = chunk.samples.data() + from;
        for (size_t frame = 0; frame < frames; ++frame, samples += channels)
            plane[frame] = static_cast<float>(*samples) * kSampleScale;
    }
    return planes;
}

} // namespace

uint32_t OpusChunkPlan::chunkFrames() const {
    return std::min(inputRate * kChunkSeconds, kMaxChunkSamples / uint32_t(channels));
}

uint32_t OpusChunkPlan::prerollFrames() const {
    return inputRate / kPrerollDivisor;
}

int64_t OpusChunkPlan::packetAt(int64_t frame) const {
    // The largest g whose packets before it need no input at or past `frame`: packet g - 1 takes the
    // encoder's input up to 48 kHz frame g * 960 - 1.
    const auto fits = [&](int64_t g) { return g == 0 || rate->lastInputOf(g * kPacketFrames - 1) < frame; };
    int64_t g = std::max<int64_t>(0, rate->outputFrames(frame) / kPacketFrames);
    while (!fits(g))
        --g;
    while (fits(g + 1))
        ++g;
    return g;
}

int64_t OpusChunkPlan::endGranule(int64_t frames) const {
    return rate->outputFrames(frames) + preSkip;
}

int64_t OpusChunkPlan::totalPackets(int64_t frames) const {
    return (endGranule(frames) + kPacketFrames - 1) / kPacketFrames;
}

std::optional<OpusChunkPlan> MakeOpusChunkPlan(int channels, uint32_t inputRate, int32_t bitrate, bool vbr) {
    OpusChunkPlan plan;
    plan.rate = std::make_shared<const RateTo48k>(inputRate);
    if (channels < 1 || channels > 8 || !plan.rate->usable())
        return std::nullopt;
    plan.channels = channels;
    plan.inputRate = inputRate;
    plan.bitrate = bitrate;
    plan.vbr = vbr;
    plan.mappingFamily = OpusMappingFamily(channels);
    // One encoder made here tells the layout for the header and the lookahead for the pre-skip, and
    // that libopus takes the settings at all.
    const EncoderPointer probe = CreateEncoder(channels, plan.mappingFamily, bitrate, vbr, plan.streams,
                                               plan.coupledStreams, plan.mapping);
    opus_int32 lookahead = 0;
    if (!probe || opus_multistream_encoder_ctl(probe.get(), OPUS_GET_LOOKAHEAD(&lookahead)) != OPUS_OK)
        return std::nullopt;
    plan.preSkip = lookahead;
    return plan;
}

std::optional<OpusChunkPackets> EncodeOpusChunk(const OpusChunkPlan& plan, const AudioChunk& chunk) {
    const int channels = plan.channels;
    if (chunk.channels != uint32_t(channels))
        return std::nullopt;
    const auto inputStart = int64_t(chunk.firstFrame) - int64_t(chunk.prerollFrames);
    const int64_t inputEnd = int64_t(chunk.firstFrame + chunk.bodyFrames());
    const RateTo48k& rate = *plan.rate;

    OpusChunkPackets coded;
    coded.firstPacket = chunk.firstFrame == 0 ? 0 : plan.packetAt(int64_t(chunk.firstFrame));
    const int64_t endPacket = chunk.last ? plan.totalPackets(inputEnd) : plan.packetAt(inputEnd);
    if (chunk.last)
        coded.endGranule = plan.endGranule(inputEnd);
    // The encoder starts as many whole packets before the first kept one as the pre-roll's input
    // computes in full; their packets are dropped, but they leave the encoder (its energies, pitch
    // filter, rate control) where one coding the whole stream would be.
    int64_t start = coded.firstPacket;
    while (start > 0 && rate.firstInputOf((start - 1) * kPacketFrames) >= inputStart)
        --start;

    int streams = 0;
    int coupled = 0;
    unsigned char mapping[8] = {};
    const EncoderPointer encoder =
        CreateEncoder(channels, plan.mappingFamily, plan.bitrate, plan.vbr, streams, coupled, mapping);
    if (!encoder)
        return std::nullopt;

    const std::vector<std::vector<float>> planes = Planes(chunk, channels);
    const auto planeFrames = int64_t(planes.empty() ? 0 : planes[0].size());
    std::vector<float> pcm(size_t(kPacketFrames) * size_t(channels));
    unsigned char packet[kMaxPacketBytes];
    for (int64_t g = start; g < endPacket; ++g) {
        rate.resample(planes, inputStart, planeFrames, g * kPacketFrames, kPacketFrames, pcm.data());
        const opus_int32 size =
            opus_multistream_encode_float(encoder.get(), pcm.data(), kPacketFrames, packet, kMaxPacketBytes);
        if (size < 0)
            return std::nullopt;
        if (g < coded.firstPacket)
            continue;
        coded.bytes.insert(coded.bytes.end(), packet, packet + size);
        coded.sizes.push_back(uint32_t(size));
    }
    return coded;
}
