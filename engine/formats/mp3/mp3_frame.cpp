/*
 * Reads the fields of Layer III frames from raw bytes and patches them in place. ReadFrameHeader
 * checks the first four bytes and derives every length from them; the other frame functions take
 * its FrameHeader and do no bounds checks, so header and bytes must belong to the same frame. The
 * two setters rewrite a field and then, in a protected frame, store a new FrameCrc. UpdateLameCrc
 * is a separate checksum with the opposite bit order, and can be fed piece by piece.
 */
#include "engine/formats/mp3/mp3_frame.h"

namespace mp3 {
namespace {

// Rows are MPEG-1, MPEG-2 and MPEG-2.5; columns are the header's two-bit rate index.
constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
constexpr int kBitratesMpeg1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// MPEG-2.5 uses this table too. Index 15 has no entry in either table, so it must be refused
// before a lookup.
constexpr int kBitratesMpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

int BitrateOf(int version, int index) {
    return (version == 1 ? kBitratesMpeg1 : kBitratesMpeg2)[index];
}

size_t LengthOf(int version, int bitrateIndex, int sampleRate, bool padding) {
    // This is samples per frame / 8 * 1000: 1152 gives 144000 and 576 gives 72000. At 128 kbps and
    // 44100 Hz the division gives 417 bytes, rounded down, and 418 with padding.
    const int perKbps = version == 1 ? 144000 : 72000;
    return static_cast<size_t>(perKbps * BitrateOf(version, bitrateIndex) / sampleRate) + (padding ? 1 : 0);
}

// Bits read and written most significant first, from a byte pointer.
uint32_t ReadBits(const uint8_t* p, size_t bit, unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i, ++bit)
        value = (value << 1) | ((p[bit / 8] >> (7 - bit % 8)) & 1u);
    return value;
}

// Changes only the `count` bits from `bit` on. Nine bits at position 0 fill the first byte and the
// top bit of the second, whose other seven bits stay as they were.
void WriteBits(uint8_t* p, size_t bit, unsigned count, uint32_t value) {
    for (unsigned i = 0; i < count; ++i, ++bit) {
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
        if ((value >> (count - 1 - i)) & 1u)
            p[bit / 8] |= mask;
        else
            p[bit / 8] &= static_cast<uint8_t>(~mask);
    }
}

} // namespace

int FrameHeader::bitrateKbps() const {
    return BitrateOf(version, bitrateIndex);
}

std::optional<FrameHeader> ReadFrameHeader(const uint8_t* p, size_t available) {
    // Eleven set sync bits, then the layer field, where 1 means Layer III.
    if (available < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || ((p[1] >> 1) & 3) != 1)
        return std::nullopt;
    const int versionBits = (p[1] >> 3) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Reserved versions and rates are refused along with free format and the forbidden index,
    // which also keeps the table lookups below in range.
    if (versionBits == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    FrameHeader header;
    header.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    header.sampleRate = kRates[header.version == 1 ? 0 : header.version == 2 ? 1 : 2][rateIndex];
    header.bitrateIndex = bitrateIndex;
    // The bit is inverted: 0 means that a CRC follows the header.
    header.protectedByCrc = (p[1] & 1) == 0;
    header.padding = ((p[2] >> 1) & 1) != 0;
    header.channels = (p[3] >> 6) == 3 ? 1 : 2;
    header.length = LengthOf(header.version, bitrateIndex, header.sampleRate, header.padding);
    if (header.version == 1)
        header.sideInfoLength = header.channels == 1 ? 17 : 32;
    else
        header.sideInfoLength = header.channels == 1 ? 9 : 17;
    header.samples = header.version == 1 ? 1152 : 576;
    // slotLength() subtracts unsigned numbers and relies on this. The tightest case, 8 kbps at
    // 24000 Hz in stereo with a CRC, has 24 bytes against 23.
    if (header.length < header.mainDataStart())
        return std::nullopt;
    return header;
}

size_t FrameLengthAt(const FrameHeader& header, int bitrateIndex) {
    return LengthOf(header.version, bitrateIndex, header.sampleRate, header.padding);
}

MainDataExtent ReadMainDataExtent(const uint8_t* frame, const FrameHeader& header) {
    const uint8_t* side = frame + header.sideInfoStart();
    const bool mpeg1 = header.version == 1;
    const int channels = header.channels;
    MainDataExtent extent;
    extent.begin = ReadBits(side, 0, mpeg1 ? 9 : 8);
    // After main_data_begin: the private bits, then (MPEG-1) four scfsi bits per channel, then one block
    // of fields per granule and channel that starts with part2_3_length.
    const size_t privateBits = mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2);
    // For MPEG-1 stereo this is 9 + 3 + 8 = 20 bits; four blocks of 59 bits bring it to 256,
    // exactly the 32 bytes of side information.
    const size_t first = (mpeg1 ? 9 : 8) + privateBits + (mpeg1 ? 4u * static_cast<size_t>(channels) : 0);
    const size_t perChannel = mpeg1 ? 59 : 63;
    const int granules = mpeg1 ? 2 : 1;
    for (int g = 0; g < granules; ++g) {
        for (int ch = 0; ch < channels; ++ch) {
            // Blocks run granule by granule, with the channels inside each granule.
            const size_t at = first + static_cast<size_t>(g * channels + ch) * perChannel;
            extent.bits += ReadBits(side, at, 12);
        }
    }
    return extent;
}

void SetMainDataBegin(uint8_t* frame, const FrameHeader& header, uint32_t begin) {
    // `begin` must not exceed maxMainDataBegin(), since WriteBits drops the bits above the field's
    // width.
    WriteBits(frame + header.sideInfoStart(), 0, header.version == 1 ? 9 : 8, begin);
    if (header.protectedByCrc) {
        const uint16_t crc = FrameCrc(frame, header);
        frame[4] = static_cast<uint8_t>(crc >> 8);
        frame[5] = static_cast<uint8_t>(crc);
    }
}

void SetBitrateIndex(uint8_t* frame, FrameHeader& header, int bitrateIndex) {
    // The low four bits hold the sample rate, the padding and the private bit, and are kept. Only
    // the header's bytes and the side information are touched, so the caller has to provide the
    // longer frame.
    frame[2] = static_cast<uint8_t>((frame[2] & 0x0F) | (bitrateIndex << 4));
    header.bitrateIndex = bitrateIndex;
    header.length = FrameLengthAt(header, bitrateIndex);
    // The CRC covers byte 2, which has just changed.
    if (header.protectedByCrc) {
        const uint16_t crc = FrameCrc(frame, header);
        frame[4] = static_cast<uint8_t>(crc >> 8);
        frame[5] = static_cast<uint8_t>(crc);
    }
}

uint16_t FrameCrc(const uint8_t* frame, const FrameHeader& header) {
    uint16_t crc = 0xFFFF;
    auto add = [&](uint8_t byte) {
        for (int bit = 7; bit >= 0; --bit) {
            // The register's outgoing bit is compared with the next data bit, most significant
            // first; the polynomial goes in when they differ.
            const bool top = ((crc >> 15) & 1) != ((byte >> bit) & 1);
            crc = static_cast<uint16_t>(crc << 1);
            if (top)
                crc ^= 0x8005;
        }
    };
    // The sync bytes and the CRC itself, in bytes 4 and 5, are left out. Side information is read
    // from byte 6, so this holds only for a protected frame.
    add(frame[2]);
    add(frame[3]);
    for (size_t i = 0; i < header.sideInfoLength; ++i)
        add(frame[6 + i]);
    return crc;
}

uint16_t UpdateLameCrc(uint16_t crc, const uint8_t* data, size_t size) {
    // Built once, on the first call. Entry i is what eight shifts make of byte i, lowest bit
    // first, with 0xA001 as the mirrored 0x8005.
    static const auto table = [] {
        struct Table {
            uint16_t entries[256];
        } t{};
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t value = static_cast<uint16_t>(i);
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? static_cast<uint16_t>((value >> 1) ^ 0xA001)
                                    : static_cast<uint16_t>(value >> 1);
            t.entries[i] = value;
        }
        return t;
    }();
    // Passing the result back in as `crc` continues the sum, so pieces give the same value as one
    // run.
    for (size_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ table.entries[(crc ^ data[i]) & 0xFF]);
    return crc;
}

} // namespace mp3
