// PcmHash: a running hash of a stream of samples, to tell whether a lossless output decodes to exactly
// the samples its encoder wrote.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Samples are hashed as the pipeline carries them, full scale in 32 bits (left-justified), so a 16-bit
// sample hashes alike whichever side produced it. Order matters; how the stream is cut into blocks
// does not. Not a defence against anyone who crafts samples, only against damage.
class PcmHash {
public:
    void add(const int32_t* samples, size_t count) {
        for (size_t i = 0; i < count; ++i)
            mix(static_cast<uint32_t>(samples[i]));
        m_count += count;
    }
    // Samples of `bits` bits, right-justified, as a lossless encoder hands them to its library.
    void addRightJustified(const int32_t* samples, size_t count, uint32_t bits) {
        const uint32_t shift = 32 - bits;
        for (size_t i = 0; i < count; ++i)
            mix(static_cast<uint32_t>(samples[i]) << shift);
        m_count += count;
    }
    // Full-scale samples of which a file keeps only the top `bits` bits (a format library that drops the
    // rest).
    void addTruncated(const int32_t* samples, size_t count, uint32_t bits) {
        const uint32_t mask = ~uint32_t(0) << (32 - bits);
        for (size_t i = 0; i < count; ++i)
            mix(static_cast<uint32_t>(samples[i]) & mask);
        m_count += count;
    }

    uint64_t value() const { return m_state; }
    uint64_t count() const { return m_count; }
    bool operator==(const PcmHash& other) const = default;

private:
    void mix(uint32_t sample) {
        m_state = std::rotl(m_state ^ (sample * 0x9E3779B97F4A7C15ull), 27) * 0xC2B2AE3D27D4EB4Full;
    }

    uint64_t m_state = 0x27D4EB2F165667C5ull;
    uint64_t m_count = 0;
};
