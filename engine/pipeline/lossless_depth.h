// The sample depth of lossless outputs (FLAC, ALAC) and the reduction of the pipeline's full-scale
// 32-bit samples to it, shared so that every lossless format copies a source the same way.
#pragma once

#include "engine/conversion_task.h"

#include <cstddef>
#include <cstdint>

// The depth of the output. 16- and 24-bit sources keep theirs, so the copy is exact; 8-bit samples are
// written as 16 bits, which players handle everywhere, exactly. 32-bit integer and floating-point
// sources are written as 24 bits: the most that players commonly take. Lossy and unknown sources hold
// no more than 16 bits of meaning. The task's mostOutputBits, when set, lowers the depth to it.
uint32_t LosslessOutputBits(const CConversionTask& task);

// Dither is added only where bits are dropped: a source deeper than the output, a source of unknown
// depth (lossy decoders deliver 32 meaningful-looking bits), and any resampled stream, whose samples
// no longer sit on the source's grid. A 16- or 24-bit source copied as it is gets no dither, so the
// copy stays exact. A stream whose volume is normalised is dithered too (the encoders ask for that
// themselves, from the run's gain).
bool LosslessNeedsDither(const CConversionTask& task, uint32_t bits);

// Reduces full-scale 32-bit samples to `bits`, right-justified, with triangular (TPDF) dither of one
// step of the output when asked. One per output, used by the encoder thread alone.
// The reduction of SampleReducer without dither: `bits` of each full-scale sample, right-justified.
inline void ReduceWithoutDither(const int32_t* in, int32_t* out, size_t count, uint32_t bits) {
    const uint32_t shift = 32 - bits;
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] >> shift;
}

class SampleReducer {
public:
    SampleReducer(uint32_t bits, bool dither);

    void reduce(const int32_t* in, int32_t* out, size_t count);
    uint32_t bits() const { return 32 - m_shift; }
    // Without dither the reduction is a shift of each sample alone, which any thread may make in any
    // order (ReduceWithoutDither); with it, the samples go through the one reducer in stream order.
    bool dithers() const { return m_dither; }

private:
    uint64_t next();

    const uint32_t m_shift;
    const bool m_dither;
    const int64_t m_highest;
    const int64_t m_lowest;
    uint64_t m_random;
};
