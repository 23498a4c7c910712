// TruePeak: the highest level of a stream between its samples as well as at them (ITU-R BS.1770-4 Annex
// 2), found by oversampling four times below 96 kHz and twice below 192 kHz with the 49-tap windowed-sinc
// interpolator that libebur128 uses, so both give the same figure. libebur128's own takes as long as an
// MP3 encoder; this one filters a block of each channel at a time, which the compiler turns into vector
// code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TruePeak {
public:
    TruePeak(uint32_t channels, uint32_t sampleRate);

    // Full-scale 32-bit samples, interleaved, whole frames.
    void add(const int32_t* samples, size_t frames);
    // Linear, 1.0 is full scale: the highest of every channel.
    double peak() const;

private:
    static constexpr size_t kTaps = 49;
    struct Phase {
        std::vector<float> coefficients;
        std::vector<uint32_t> delays; // in input samples, 0 the newest
    };

    uint32_t m_channels;
    size_t m_history = 0;        // the input samples a phase reaches back, besides the newest
    std::vector<Phase> m_phases; // the phases between the samples; the one at them is the sample itself
    std::vector<std::vector<float>> m_recent; // per channel: its last m_history samples, oldest first
    std::vector<float> m_block;               // one channel's history and block, scaled
    std::vector<float> m_sum;                 // one phase's outputs over the block
    double m_highest = 0;
};
