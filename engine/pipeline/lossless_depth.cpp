#include "engine/pipeline/lossless_depth.h"

#include <QRandomGenerator>
#include <algorithm>

uint32_t LosslessOutputBits(const CConversionTask& task) {
    const uint32_t bits = task.sourceFloatingPoint || task.sourceBitsPerSample >= 24 ? 24 : 16;
    // A highest depth for devices only ever lowers it, and never below 16 bits.
    return task.mostOutputBits >= 16 ? std::min(bits, task.mostOutputBits) : bits;
}

bool LosslessNeedsDither(const CConversionTask& task, uint32_t bits) {
    return task.needsResampling == 1 || task.sourceFloatingPoint || task.sourceBitsPerSample == 0 ||
           task.sourceBitsPerSample > bits;
}

// Seeded per output so no two files share their dither.
SampleReducer::SampleReducer(uint32_t bits, bool dither)
    : m_shift(32 - bits), m_dither(dither), m_highest((int64_t(1) << (bits - 1)) - 1),
      m_lowest(-(int64_t(1) << (bits - 1))), m_random(QRandomGenerator::system()->generate64()) {}

void SampleReducer::reduce(const int32_t* in, int32_t* out, size_t count) {
    if (!m_dither) {
        for (size_t i = 0; i < count; ++i)
            out[i] = in[i] >> m_shift;
        return;
    }
    const int64_t step = int64_t(1) << m_shift;
    for (size_t i = 0; i < count; ++i) {
        // Two uniform values of one step each: their difference is triangular over two steps.
        const int64_t noise = int64_t(next() >> (64 - m_shift)) - int64_t(next() >> (64 - m_shift));
        // Rounded to the nearest step, then clipped: the dither may carry a peak over full scale.
        const int64_t value = (int64_t(in[i]) + noise + step / 2) >> m_shift;
        out[i] = static_cast<int32_t>(std::clamp(value, m_lowest, m_highest));
    }
}

// xorshift64*: fast, and plenty for noise.
uint64_t SampleReducer::next() {
    m_random ^= m_random >> 12;
    m_random ^= m_random << 25;
    m_random ^= m_random >> 27;
    return m_random * 0x2545F4914F6CDD1DULL;
}
