// One chunk of a long stream encoded by its own LAME stream, for the chunked MP3 encoder: where the
// chunks are cut and how far they overlap, what LAME's stream looks like for the settings (learned from a
// short encode of silence), and the encoding of one chunk into whole frames on the common frame grid.
//
// The grid: LAME delays its output by kEncoderDelay samples, so audio frame k of any stream decodes
// input samples [k*f - delay - 529, (k+1)*f - delay - 529) (f samples a frame, 529 the decoder's own
// delay). A chunk whose input starts at a multiple of f therefore makes frames that fall on the frames of
// a single stream of the whole input. Each chunk after the first starts kPrerollFrames early; the joiner
// takes its frames from kJoinMargin before its body on, after the first frames of a cold encoder (a
// psychoacoustic model and a reservoir that start empty), and the chunk before it ends its frames there,
// before the last frames that LAME made knowing nothing of what follows.
#pragma once

#include "engine/formats/mp3/lame_library.h"
#include "engine/formats/mp3/mp3_frame.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mp3 {

inline constexpr uint32_t kEncoderDelay = 576;       // LAME's, in samples of the output rate
inline constexpr uint32_t kChunkFrames = 1152 * 256; // about 6.7 s at 44.1 kHz
inline constexpr uint32_t kPrerollFrames = 1152 * 5;
inline constexpr uint32_t kJoinMargin = 1152 * 2;

// LAME's stream for the settings, when it suits chunked encoding.
struct StreamShape {
    uint32_t frameSamples = 1152;
    int version = 1;
    int sampleRate = 0;
    int channels = 2;
    bool useReservoir = false;
    std::vector<uint8_t> libraryHeaderFrame; // libmp3lame's Xing/Info frame, LAME tag included
};

// Encodes a moment of silence with `config` and reads what came out. nullopt when the library fails or
// LAME changes the sample rate (its resampler would not start again on the grid at every chunk).
std::optional<StreamShape> ProbeStream(const LameEntryPoints& lame, const lame_enc::LameConfig& config);

// The frames of a stream of `totalSamples` samples, and the samples after the source's end in them, as
// libmp3lame's flush makes them: at least 576 samples of padding and less than a frame more.
uint64_t StreamFrames(uint64_t totalSamples, uint32_t frameSamples);
uint32_t StreamPadding(uint64_t totalSamples, uint32_t frameSamples);

// The stretch of the stream one chunk stands for.
struct ChunkPlace {
    uint64_t firstFrame = 0; // stream sample of the body's first (sample frame, not MP3 frame)
    uint32_t preroll = 0;    // samples before it, repeating the previous chunk's end
    uint64_t bodyFrames = 0;
    bool last = false;
    uint64_t inputStart() const { return firstFrame - preroll; }
};

// The MP3 frames of the stream (indices on the grid) that come from this chunk in the joined stream.
struct FrameRange {
    uint64_t first = 0;
    uint64_t end = 0;
};
std::optional<FrameRange> FramesTakenFrom(const ChunkPlace& place, uint32_t frameSamples);

// A chunk's frames, from the first its stream made on: whole frames up to the last one the joiner takes.
struct CodedChunk {
    std::vector<uint8_t> bytes;
    uint64_t firstFrameIndex = 0; // on the stream's grid
};

// Encodes `samples` (interleaved, full-scale 32-bit, pre-roll then body) with its own stream of
// `config`, whose header frame is off, and flushes it: the frames after the body's end are made with
// silence after it, as the joiner expects (and takes from the last chunk only).
std::optional<CodedChunk> EncodeChunk(const LameEntryPoints& lame, const lame_enc::LameConfig& config,
                                      const StreamShape& shape, const ChunkPlace& place,
                                      const int32_t* samples);

} // namespace mp3
