#include "engine/loudness/true_peak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr size_t kBlockFrames = 4096;
constexpr double kFullScale = 2147483648.0;
} // namespace

TruePeak::TruePeak(uint32_t channels, uint32_t sampleRate) : m_channels(std::max(channels, 1u)) {
    const uint32_t factor = sampleRate < 96000 ? 4 : sampleRate < 192000 ? 2 : 1;
    if (factor == 1)
        return; // at 192 kHz and above the samples are the peak
    // Windowed sinc: tap j of the prototype belongs to phase j % factor and reaches back j / factor
    // input samples. Phase 0 holds a single tap of 1 at the centre: the input sample itself.
    std::vector<Phase> phases(factor);
    for (size_t j = 0; j < kTaps; ++j) {
        const double m = double(j) - double(kTaps - 1) / 2.0;
        double c = 1.0;
        if (std::abs(m) > 1e-6)
            c = std::sin(m * std::numbers::pi / factor) / (m * std::numbers::pi / factor);
        c *= 0.5 * (1 - std::cos(2 * std::numbers::pi * double(j) / double(kTaps - 1)));
        if (std::abs(c) <= 1e-6)
            continue;
        Phase& phase = phases[j % factor];
        phase.coefficients.push_back(float(c));
        phase.delays.push_back(uint32_t(j / factor));
        m_history = std::max<size_t>(m_history, j / factor);
    }
    m_phases.assign(phases.begin() + 1, phases.end());
    m_recent.assign(m_channels, std::vector<float>(m_history, 0.0f));
    m_block.resize(m_history + kBlockFrames);
    m_sum.resize(kBlockFrames);
}

void TruePeak::add(const int32_t* samples, size_t frames) {
    for (size_t start = 0; start < frames; start += kBlockFrames) {
        const size_t n = std::min(kBlockFrames, frames - start);
        const int32_t* block = samples + start * m_channels;
        for (uint32_t channel = 0; channel < m_channels; ++channel) {
            // The sample peak, exactly.
            int64_t highest = 0;
            for (size_t i = 0; i < n; ++i)
                highest = std::max<int64_t>(highest, std::abs(int64_t(block[i * m_channels + channel])));
            m_highest = std::max(m_highest, double(highest) / kFullScale);
            if (m_phases.empty())
                continue;
            // The channel's history then its block, so that output i of a phase is a plain sum over
            // m_block[m_history + i - delay].
            float* x = m_block.data();
            std::copy(m_recent[channel].begin(), m_recent[channel].end(), x);
            for (size_t i = 0; i < n; ++i)
                x[m_history + i] = float(double(block[i * m_channels + channel]) / kFullScale);
            for (const Phase& phase : m_phases) {
                float* sum = m_sum.data();
                std::fill_n(sum, n, 0.0f);
                for (size_t t = 0; t < phase.coefficients.size(); ++t) {
                    const float c = phase.coefficients[t];
                    const float* from = x + m_history - phase.delays[t];
                    for (size_t i = 0; i < n; ++i)
                        sum[i] += c * from[i];
                }
                float top = 0;
                for (size_t i = 0; i < n; ++i)
                    top = std::max(top, std::abs(sum[i]));
                m_highest = std::max(m_highest, double(top));
            }
            std::copy(x + n, x + n + m_history, m_recent[channel].begin());
        }
    }
}

double TruePeak::peak() const {
    return m_highest;
}
