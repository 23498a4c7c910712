#include "engine/formats/mp3/mp3_info_frame.h"

#include "engine/formats/mp3/mp3_frame.h"

#include <cstring>
#include <limits>

namespace mp3 {
namespace {

constexpr uint32_t kAllFields = 0x0F; // frames, bytes, seek table, quality
constexpr size_t kTocEntries = 100;
// From the marker: flags, frames, bytes, the seek table, the quality, then LAME's tag of 36 bytes.
constexpr size_t kFramesAt = 8;
constexpr size_t kBytesAt = 12;
constexpr size_t kTocAt = 16;
constexpr size_t kLameTagAt = 120;
constexpr size_t kLameTagLength = 36;
// Within LAME's tag.
constexpr size_t kDelayPaddingAt = 21;
constexpr size_t kMusicLengthAt = 28;
constexpr size_t kMusicCrcAt = 32;
constexpr size_t kTagCrcAt = 34;

void PutBigEndian(uint8_t* p, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        p[i] = static_cast<uint8_t>(value);
}

uint32_t GetBigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Where the marker is: after the side information, which in a header frame holds only zeros.
std::optional<size_t> FindMarker(const std::vector<uint8_t>& frame) {
    const std::optional<FrameHeader> header = ReadFrameHeader(frame.data(), frame.size());
    if (!header || header->length != frame.size())
        return std::nullopt;
    for (const size_t at : {size_t(4) + header->sideInfoLength, header->mainDataStart()}) {
        if (at + kLameTagAt + kLameTagLength > frame.size())
            continue;
        if (std::memcmp(frame.data() + at, "Xing", 4) == 0 || std::memcmp(frame.data() + at, "Info", 4) == 0)
            return at;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<uint8_t>> BuildInfoFrame(std::vector<uint8_t> frame,
                                                   const JoinedStreamFacts& facts) {
    const std::optional<size_t> marker = FindMarker(frame);
    if (!marker || facts.streamBytes > std::numeric_limits<uint32_t>::max() || facts.encoderDelay > 0xFFF ||
        facts.padding > 0xFFF || facts.frameOffsets.size() != facts.audioFrames)
        return std::nullopt;
    uint8_t* xing = frame.data() + *marker;
    uint8_t* lame = xing + kLameTagAt;
    if ((GetBigEndian32(xing + 4) & kAllFields) != kAllFields || std::memcmp(lame, "LAME", 4) != 0)
        return std::nullopt;

    PutBigEndian(xing + kFramesAt, facts.audioFrames, 4);
    PutBigEndian(xing + kBytesAt, facts.streamBytes, 4);
    // Entry i: where the stream is i percent of the way through its frames, in 256ths of its bytes.
    for (size_t i = 0; i < kTocEntries; ++i) {
        uint64_t point = 0;
        if (i > 0 && facts.audioFrames > 0 && facts.streamBytes > 0) {
            const size_t index = static_cast<size_t>(uint64_t(i) * facts.audioFrames / kTocEntries);
            point = std::min<uint64_t>(255, 256 * uint64_t(facts.frameOffsets[index]) / facts.streamBytes);
        }
        xing[kTocAt + i] = static_cast<uint8_t>(point);
    }
    PutBigEndian(lame + kDelayPaddingAt, uint64_t(facts.encoderDelay) << 12 | facts.padding, 3);
    PutBigEndian(lame + kMusicLengthAt, facts.streamBytes, 4);
    PutBigEndian(lame + kMusicCrcAt, facts.musicCrc, 2);
    const size_t covered = static_cast<size_t>(lame + kTagCrcAt - frame.data());
    PutBigEndian(lame + kTagCrcAt, UpdateLameCrc(0, frame.data(), covered), 2);
    return frame;
}

} // namespace mp3
