#include "engine/formats/flac/flac_frames.h"

#include <string_view>

namespace {

constexpr std::array<uint8_t, 256> Crc8Table() {
    std::array<uint8_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? ((crc << 1) ^ 0x07) : (crc << 1);
        table[i] = uint8_t(crc);
    }
    return table;
}

constexpr std::array<uint16_t, 256> Crc16Table() {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) : (crc << 1);
        table[i] = uint16_t(crc);
    }
    return table;
}

constexpr std::array<uint8_t, 256> kCrc8 = Crc8Table();
constexpr std::array<uint16_t, 256> kCrc16 = Crc16Table();

// The bytes of a coded frame number, as FLAC extends UTF-8 to 36 bits; 0 for a first byte that starts
// none.
size_t CodedNumberLength(uint8_t first) {
    if ((first & 0x80) == 0)
        return 1;
    for (size_t length = 2; length <= 7; ++length) {
        // `length` leading ones, then a zero.
        const auto mask = uint8_t(0xFF00 >> (length + 1));
        const auto ones = uint8_t(0xFF00 >> length);
        if ((first & mask) == ones)
            return length;
    }
    return 0;
}

void AppendCodedNumber(uint64_t number, std::vector<uint8_t>& out) {
    if (number < 0x80) {
        out.push_back(uint8_t(number));
        return;
    }
    size_t length = 2;
    while (length < 7 && number >= (uint64_t(1) << (5 * length + 1)))
        ++length;
    // The first byte holds what the continuation bytes, six bits each, leave.
    const auto lead = uint8_t(0xFF00 >> length);
    out.push_back(uint8_t(lead | (number >> (6 * (length - 1)))));
    for (size_t i = length - 1; i > 0; --i)
        out.push_back(uint8_t(0x80 | ((number >> (6 * (i - 1))) & 0x3F)));
}

// CRC-16 is linear, with no initial or final value: the CRC of a message followed by n more bytes is
// the CRC of the message times x^(8n) modulo the polynomial, plus the CRC of those bytes alone. So a
// frame's checksum follows a new header without reading the frame's body again.
uint16_t MultiplyModulo(uint16_t a, uint16_t b) {
    uint16_t product = 0;
    for (int bit = 15; bit >= 0; --bit) {
        product = uint16_t((product & 0x8000) ? ((product << 1) ^ 0x8005) : (product << 1));
        if (b & (1u << bit))
            product ^= a;
    }
    return product;
}

uint16_t ShiftCrc16(uint16_t crc, uint64_t bytes) {
    uint16_t power = 1;     // x^0
    uint16_t base = 0x0100; // x^8, one byte
    for (; bytes > 0; bytes >>= 1) {
        if (bytes & 1)
            power = MultiplyModulo(power, base);
        base = MultiplyModulo(base, base);
    }
    return MultiplyModulo(crc, power);
}

void PutBits(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

} // namespace

uint8_t FlacCrc8(const uint8_t* data, size_t size) {
    uint8_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = kCrc8[crc ^ data[i]];
    return crc;
}

uint16_t FlacCrc16(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = uint16_t((crc << 8) ^ kCrc16[(crc >> 8) ^ data[i]]);
    return crc;
}

bool RenumberFlacFrame(const uint8_t* frame, size_t size, uint64_t number, std::vector<uint8_t>& out) {
    // Sync code and the fixed-block-size strategy bit.
    if (size < 8 || frame[0] != 0xFF || frame[1] != 0xF8)
        return false;
    const size_t numberLength = CodedNumberLength(frame[4]);
    if (numberLength == 0)
        return false;
    // The block size and sample rate the frame states in full, after its number.
    const uint8_t blockSizeCode = frame[2] >> 4;
    const uint8_t rateCode = frame[2] & 0x0F;
    size_t extra = blockSizeCode == 6 ? 1 : blockSizeCode == 7 ? 2 : 0;
    extra += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    const size_t oldHeader = 4 + numberLength + extra; // without its CRC-8
    if (size < oldHeader + 1 + 2)
        return false;

    const size_t start = out.size();
    out.insert(out.end(), frame, frame + 4);
    AppendCodedNumber(number, out);
    out.insert(out.end(), frame + 4 + numberLength, frame + oldHeader);
    out.push_back(FlacCrc8(out.data() + start, out.size() - start));
    const size_t newHeader = out.size() - start; // with its CRC-8
    // The subframes and the padding to a whole byte, up to the old CRC-16, are kept as they are: the old
    // checksum less its header's share is theirs, and the new header's share is added to it.
    const uint64_t body = size - (oldHeader + 1) - 2;
    const auto oldCrc = uint16_t((frame[size - 2] << 8) | frame[size - 1]);
    const uint16_t bodyCrc = oldCrc ^ ShiftCrc16(FlacCrc16(frame, oldHeader + 1), body);
    const uint16_t crc = ShiftCrc16(FlacCrc16(out.data() + start, newHeader), body) ^ bodyCrc;
    out.insert(out.end(), frame + oldHeader + 1, frame + size - 2);
    out.push_back(uint8_t(crc >> 8));
    out.push_back(uint8_t(crc));
    return true;
}

std::vector<uint8_t> FlacStreamHeader(const FlacStreamInfo& info, const std::vector<FlacSeekPoint>& points,
                                      const char* vendor) {
    std::vector<uint8_t> out = {'f', 'L', 'a', 'C'};
    out.push_back(0x00); // STREAMINFO
    PutBits(out, 34, 3);
    PutBits(out, info.minBlockSize, 2);
    PutBits(out, info.maxBlockSize, 2);
    PutBits(out, info.minFrameSize, 3);
    PutBits(out, info.maxFrameSize, 3);
    // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of total samples.
    const uint64_t packed =
        (uint64_t(info.sampleRate & 0xFFFFF) << 44) | (uint64_t((info.channels - 1) & 0x7) << 41) |
        (uint64_t((info.bitsPerSample - 1) & 0x1F) << 36) | (info.totalFrames & 0xFFFFFFFFFull);
    PutBits(out, packed, 8);
    out.insert(out.end(), info.md5.begin(), info.md5.end());
    if (!points.empty()) {
        out.push_back(3); // SEEKTABLE
        PutBits(out, 18 * points.size(), 3);
        for (const FlacSeekPoint& point : points) {
            PutBits(out, point.sample, 8);
            PutBits(out, point.offset, 8);
            PutBits(out, point.frameSamples, 2);
        }
    }
    // The last block, VORBIS_COMMENT, whose lengths are little-endian as in Vorbis.
    const std::string_view name(vendor ? vendor : "");
    out.push_back(0x80 | 4);
    PutBits(out, 4 + name.size() + 4, 3);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(name.size() >> (8 * i)));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), 4, 0); // no comments
    return out;
}
