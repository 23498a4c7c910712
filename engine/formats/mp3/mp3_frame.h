// MPEG audio Layer III frames as bytes: the header, the two side-information fields the joining of
// separately encoded chunks needs (where a frame's main data begins, how long it is), and the CRC-16s of
// protected frames and of LAME's header tag. Only what LAME writes is read: no free format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace mp3 {

inline constexpr int kHighestBitrateIndex = 14; // 15 is forbidden, 0 is free format

struct FrameHeader {
    int version = 1; // 1 (MPEG-1), 2 (MPEG-2) or 25 (MPEG-2.5)
    int bitrateIndex = 0;
    int sampleRate = 0;
    bool protectedByCrc = false;
    bool padding = false;
    int channels = 2;
    size_t length = 0;         // the whole frame, header included
    size_t sideInfoLength = 0; // 32, 17 or 9 bytes
    uint32_t samples = 1152;   // per channel: 1152 for MPEG-1, 576 for MPEG-2 and 2.5

    size_t sideInfoStart() const { return protectedByCrc ? 6 : 4; }
    size_t mainDataStart() const { return sideInfoStart() + sideInfoLength; }
    // The bytes after the side information: this frame's share of the bit reservoir.
    size_t slotLength() const { return length - mainDataStart(); }
    // How far back main_data_begin reaches: its field has 9 bits in MPEG-1 and 8 otherwise.
    uint32_t maxMainDataBegin() const { return version == 1 ? 511 : 255; }
    int bitrateKbps() const;
};

// The header at `p`, when it is a Layer III frame with a valid bit rate and rate.
std::optional<FrameHeader> ReadFrameHeader(const uint8_t* p, size_t available);

// The length of the frame that `header` would have at another bit rate, padding kept.
size_t FrameLengthAt(const FrameHeader& header, int bitrateIndex);

// A frame's main data: where it starts (bytes back from the end of the side information, into earlier
// frames' slots) and how many bits the granules' part2_3_length fields give it.
struct MainDataExtent {
    uint32_t begin = 0;
    uint32_t bits = 0;
    uint32_t bytes() const { return (bits + 7) / 8; }
};
MainDataExtent ReadMainDataExtent(const uint8_t* frame, const FrameHeader& header);

// Rewrites main_data_begin in the frame's side information, and the header's bit-rate index; a protected
// frame gets its CRC again.
void SetMainDataBegin(uint8_t* frame, const FrameHeader& header, uint32_t begin);
void SetBitrateIndex(uint8_t* frame, FrameHeader& header, int bitrateIndex);

// The CRC-16 (polynomial 0x8005, as the frame's own check) over header bytes 2-3 and the side information.
uint16_t FrameCrc(const uint8_t* frame, const FrameHeader& header);

// LAME's CRC-16 (reflected 0x8005, start 0) of its header tag and of the music after the header frame.
uint16_t UpdateLameCrc(uint16_t crc, const uint8_t* data, size_t size);

} // namespace mp3
