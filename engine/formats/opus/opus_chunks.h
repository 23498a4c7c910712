// Ogg Opus in parallel chunks: each chunk is resampled to 48 kHz and coded by an Opus encoder of its
// own, started on the end of the previous chunk so that its state has settled by the chunk's first kept
// packet, and the kept packets of all chunks form one stream on the 20 ms packet grid of the whole
// input. OggOpusJoiner (ogg_opus_joiner.h) writes them out.
#pragma once

#include "engine/formats/opus/rate_to_48k.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct AudioChunk;
struct TaskRun;

// What every chunk's encoder shares: set up once on the task's encoder thread, read by the chunk
// threads, never changed after.
struct OpusChunkPlan {
    int channels = 0;
    uint32_t inputRate = 0;
    int32_t bitrate = 0; // bits per second, for all channels
    bool vbr = true;
    int mappingFamily = 0;
    int streams = 0;
    int coupledStreams = 0;
    unsigned char mapping[8] = {};
    int preSkip = 0; // the encoder's lookahead at 48 kHz
    std::shared_ptr<const RateTo48k> rate;

    // The body frames of a chunk, and the frames of the previous chunk's audio each chunk but the first
    // starts with.
    uint32_t chunkFrames() const;
    uint32_t prerollFrames() const;
    // The packet the chunk starting at input frame `frame` begins with: the first whose input the
    // chunk before, ending there, cannot compute in full.
    int64_t packetAt(int64_t frame) const;
    // The packets of a stream of `frames` input frames, up to the one holding its last sample.
    int64_t totalPackets(int64_t frames) const;
    // The granule position of that last packet: the pre-skip plus the stream's length at 48 kHz.
    int64_t endGranule(int64_t frames) const;
};

// The plan for `channels` channels at `inputRate` with the bit rate (bits per second) and mode of the
// single-stream encoder; nothing when libopus refuses them or the rate has too many phases.
std::optional<OpusChunkPlan> MakeOpusChunkPlan(int channels, uint32_t inputRate, int32_t bitrate, bool vbr);

// The packets one chunk contributes, in stream order from packet `firstPacket` on.
struct OpusChunkPackets {
    int64_t firstPacket = 0;
    std::vector<unsigned char> bytes;
    std::vector<uint32_t> sizes;
    // Set for the stream's last chunk: the granule position its last packet ends with.
    std::optional<int64_t> endGranule;
};

// Codes one chunk (samples in the pipeline's channel order). Nothing when the encoder fails.
std::optional<OpusChunkPackets> EncodeOpusChunk(const OpusChunkPlan& plan, const AudioChunk& chunk);

// The encoder stage's chunked path, on the encoder thread: creates the output, runs the chunks on
// run.chunkThreads threads and joins them. The stage's result, as EncodeOpus gives it.
int EncodeOpusInChunks(TaskRun& run, const OpusChunkPlan& plan);
