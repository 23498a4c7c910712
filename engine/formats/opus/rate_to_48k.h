// Resampling of any input rate to Opus's 48 kHz at fixed positions of the whole stream: output frame n
// is the input's band-limited value at input time n * inputRate / 48000, whatever stretch of the input
// it is computed from. Each chunk of a chunked encode resamples its own stretch, and the stretches meet
// sample for sample, as one resampler of the whole stream would have made them.
#pragma once

#include <cstdint>
#include <vector>

class RateTo48k {
public:
    // Rates whose grid of output positions repeats after more than this many outputs are not taken: the
    // filter keeps one set of taps per position in the period.
    static constexpr uint32_t kMaxPhases = 8000;

    explicit RateTo48k(uint32_t inputRate);

    // False for a rate of 0 or one of too many phases.
    bool usable() const { return m_phases != 0; }
    uint32_t inputRate() const { return m_inputRate; }
    // Input frames an output needs on each side of its position: output n uses input frames
    // floor(n * rate / 48000) - reach() + 1 up to floor(n * rate / 48000) + reach().
    uint32_t reach() const { return m_reach; }

    // The output frames of `inputFrames` input frames, rounded up (as libopusenc counts them).
    int64_t outputFrames(int64_t inputFrames) const;
    // The first input frame that output `frame` needs, and the last.
    int64_t firstInputOf(int64_t frame) const;
    int64_t lastInputOf(int64_t frame) const;

    // Writes `count` interleaved output frames from output frame `first` on into `out`. `planes` holds
    // the input per channel from input frame `planesStart` on, `planeFrames` frames each; input outside
    // them counts as silence, which is right only before the stream's start and after its end.
    void resample(const std::vector<std::vector<float>>& planes, int64_t planesStart, int64_t planeFrames,
                  int64_t first, uint32_t count, float* out) const;

private:
    uint32_t m_inputRate = 0;
    uint32_t m_phases = 0; // output positions per period (48000 / gcd)
    uint32_t m_step = 0;   // input frames per period (rate / gcd)
    uint32_t m_reach = 0;
    std::vector<float> m_taps; // m_phases rows of 2 * m_reach taps
};
