// AAC in parallel chunks: each chunk coded by an FFmpeg AAC encoder of its own, started some frames
// early on the end of the previous chunk, and the kept packets of all chunks handed to the one M4A
// muxer in stream order, so that the file is an ordinary single-stream M4A with the usual edit list.
#pragma once

#include "engine/formats/m4a/m4a_writer.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AudioChunk;

struct PacketDeleter {
    void operator()(AVPacket* packet) const;
};
using PacketPointer = std::unique_ptr<AVPacket, PacketDeleter>;

// The packets one chunk contributes, their times in samples of the whole stream (the first packet of
// the stream starts before 0 by the encoder's delay).
struct AacChunkPackets {
    std::vector<PacketPointer> packets;
};

// The frames the chunks are cut into for an encoder of `frameSize` frames per packet: whole packets.
struct AacChunkShape {
    uint32_t chunkFrames = 0;
    uint32_t prerollFrames = 0;
    int frameSize = 0;
};

// The stream's encoder (opened for the muxer) can be cut into chunks: a fixed packet size.
bool AacChunksFit(const AVCodecContext& encoder);
AacChunkShape AacChunkShapeOf(const AVCodecContext& encoder);

// Codes one chunk (samples in the pipeline's channel order) with an encoder set up as the stream's: the
// calling thread's encoder of the chunked run numbered `run`, kept from its previous chunk, or a new one.
// Nothing when FFmpeg fails.
std::optional<AacChunkPackets> EncodeAacChunk(const CConversionTask& task, const AacChunkShape& shape,
                                              const std::function<void(AVCodecContext&)>& configure,
                                              uint64_t run, const AudioChunk& chunk);

// The encoder stage's chunked path, on the encoder thread, in place of encoding the stream at once:
// runs the chunks on run.chunkThreads threads, hands their packets to the writer's muxer and writes the
// trailer. As the single stream, a stopped run ends the file with what was joined; false after an
// encoder or write failure.
bool EncodeAacInChunks(TaskRun& run, M4aWriter& writer,
                       const std::function<void(AVCodecContext&)>& configure);
