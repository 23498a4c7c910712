// FLAC in parallel chunks: each chunk of the stream encoded into memory by its own libFLAC encoder, the
// frames renumbered and joined in order into one stream, STREAMINFO and the seek table written for the
// whole of it. The decoded output is the same as that of a single encoder, sample for sample.
#pragma once

#include "engine/pipeline/chunked_encoding.h"
#include "engine/pipeline/lossless_depth.h"
#include "engine/pipeline/output_file.h"

#include <optional>
#include <vector>

// What every chunk's encoder is set to.
struct FlacChunkFormat {
    uint32_t channels = 0;
    uint32_t bits = 0;
    uint32_t sampleRate = 0;
    uint32_t compression = 5;
    uint32_t blockSize = 4096; // libFLAC's for the compression level
};

// One chunk's frames, numbered as in the joined stream, and the length of each; and the samples they
// hold, where the chunk's worker reduced them (else the chunk's own samples are the reduced ones).
struct CodedFlacChunk {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> frameSizes;
    std::vector<int32_t> samples;
};

// `frames` frames of right-justified samples of `bits` bits, the first at stream frame `firstFrame`,
// which starts a block; nothing on a libFLAC failure.
std::optional<CodedFlacChunk> EncodeFlacChunk(const FlacChunkFormat& format, uint64_t firstFrame,
                                              const int32_t* samples, uint64_t frames);
// The body frames of a chunk of right-justified samples.
std::optional<CodedFlacChunk> EncodeFlacChunk(const FlacChunkFormat& format, const AudioChunk& chunk);

// The block size libFLAC picks for a compression level (that of the reference encoder's presets); the
// chunks' encoders are all given it, so the joined stream has one block size.
uint32_t FlacLevelBlockSize(uint32_t compression);

// A chunk of about five seconds (less where that would be more than a million samples), a whole
// number of blocks, so that only the stream's last frame is short.
uint32_t FlacChunkFrames(const FlacChunkFormat& format);

// Encodes the run's input into `fd`, a new, empty output, on run.chunkThreads threads; the header is
// rewritten in place at the end, also after a cancel, as libFLAC finishes its own. `seekPoints` is
// the number of points the seek table holds room for. False, with the failure reported and the run
// stopped, when a chunk or a write failed; true also when the run was stopped from outside.
bool EncodeFlacInChunks(TaskRun& run, int fd, const FlacChunkFormat& format, uint32_t seekPoints,
                        SampleReducer& reducer, OutputWriteCheck& writes);
