// The parts of a FLAC stream that joining separately encoded chunks rewrites: a frame's number and its
// two checksums, and the STREAMINFO and SEEKTABLE blocks of the joined stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The header checksum (CRC-8, x^8 + x^2 + x + 1) and the frame checksum (CRC-16, x^16 + x^15 + x^2 + 1)
// of FLAC frames, both from 0, most significant bit first.
uint8_t FlacCrc8(const uint8_t* data, size_t size);
uint16_t FlacCrc16(const uint8_t* data, size_t size);

// Appends `frame` (one whole frame of a fixed-block-size stream, as libFLAC wrote it) to `out` with
// its frame number replaced by `number`, its header CRC-8 and frame CRC-16 recomputed; the coded number
// may take more or fewer bytes than before. The frame's CRC-16 must be right: the new one is derived
// from it. False, with `out` unchanged, when `frame` is not a frame header of a fixed-block-size stream.
bool RenumberFlacFrame(const uint8_t* frame, size_t size, uint64_t number, std::vector<uint8_t>& out);

// What STREAMINFO says of a stream.
struct FlacStreamInfo {
    uint32_t minBlockSize = 0;
    uint32_t maxBlockSize = 0;
    uint32_t minFrameSize = 0; // 0: not known
    uint32_t maxFrameSize = 0;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint64_t totalFrames = 0; // samples per channel; 0: not known
    std::array<uint8_t, 16> md5{};
};

// One seek point: the first sample of a frame, the frame's offset from the first frame's header, and its
// length in samples. A placeholder names no frame.
struct FlacSeekPoint {
    static constexpr uint64_t kPlaceholder = ~uint64_t(0);
    uint64_t sample = kPlaceholder;
    uint64_t offset = 0;
    uint32_t frameSamples = 0;
};

// "fLaC", STREAMINFO, when `points` is not empty a SEEKTABLE of exactly that many points, and a
// VORBIS_COMMENT block of no comments naming `vendor`, as libFLAC begins a stream: the same number of
// bytes for the same count of points, so the header written before the frames can be written again in
// place once they are known.
std::vector<uint8_t> FlacStreamHeader(const FlacStreamInfo& info, const std::vector<FlacSeekPoint>& points,
                                      const char* vendor);
