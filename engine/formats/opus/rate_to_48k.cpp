#include "engine/formats/opus/rate_to_48k.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

constexpr uint32_t kOpusRate = 48000;
// Taps on each side at or below 48 kHz: a Kaiser-windowed sinc this long keeps the passband flat to
// about 18.5 kHz of a 44.1 kHz input and holds the images some 80 dB down.
constexpr uint32_t kReach = 32;
constexpr double kKaiserBeta = 8.0;
// The cutoff as a share of the lower Nyquist rate; Opus itself codes nothing above 20 kHz.
constexpr double kCutoff = 0.91;

// Four lanes of floats, which GCC and Clang map to one SSE register (two NEON ones) at any level of
// optimisation.
using Lanes = float __attribute__((vector_size(16)));

Lanes Load(const float* from) {
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

// The inner product of `width` (a multiple of eight) inputs and taps, in two running sums of four lanes.
float Dot(const float* input, const float* taps, uint32_t width) {
    Lanes low = {};
    Lanes high = {};
    for (uint32_t k = 0; k < width; k += 8) {
        low += Load(input + k) * Load(taps + k);
        high += Load(input + k + 4) * Load(taps + k + 4);
    }
    const Lanes sum = low + high;
    return (sum[0] + sum[2]) + (sum[1] + sum[3]);
}

double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

} // namespace

RateTo48k::RateTo48k(uint32_t inputRate) : m_inputRate(inputRate) {
    if (inputRate == 0)
        return;
    const uint32_t common = std::gcd(inputRate, kOpusRate);
    if (kOpusRate / common > kMaxPhases)
        return;
    m_phases = kOpusRate / common;
    m_step = inputRate / common;
    if (inputRate == kOpusRate)
        return; // copied as it is
    // Going down, the filter narrows to the output's band and widens in input frames to match.
    const double ratio = std::max(1.0, double(inputRate) / kOpusRate);
    // A multiple of four, so the taps come in whole groups of eight.
    m_reach = (static_cast<uint32_t>(std::ceil(kReach * ratio)) + 3) / 4 * 4;
    const double cutoff = kCutoff / ratio;
    const uint32_t width = 2 * m_reach;
    m_taps.resize(size_t(m_phases) * width);
    const double window = BesselI0(kKaiserBeta);
    for (uint32_t phase = 0; phase < m_phases; ++phase) {
        const double fraction = double(phase) / m_phases;
        float* taps = &m_taps[size_t(phase) * width];
        double sum = 0.0;
        std::vector<double> row(width);
        for (uint32_t k = 0; k < width; ++k) {
            // Distance of input frame floor(t) - reach + 1 + k from the output's time t.
            const double distance = double(k) - double(m_reach) + 1.0 - fraction;
            const double x = distance / m_reach;
            const double kaiser =
                std::abs(x) >= 1.0 ? 0.0 : BesselI0(kKaiserBeta * std::sqrt(1.0 - x * x)) / window;
            const double arg = M_PI * cutoff * distance;
            const double sinc = distance == 0.0 ? 1.0 : std::sin(arg) / arg;
            row[k] = cutoff * sinc * kaiser;
            sum += row[k];
        }
        // Each phase passes a constant as it is, so that no ripple at the rate of the phases is heard.
        for (uint32_t k = 0; k < width; ++k)
            taps[k] = static_cast<float>(row[k] / sum);
    }
}

int64_t RateTo48k::outputFrames(int64_t inputFrames) const {
    return (inputFrames * kOpusRate + m_inputRate - 1) / m_inputRate;
}

int64_t RateTo48k::firstInputOf(int64_t frame) const {
    const int64_t position = frame * m_step / m_phases;
    return m_reach == 0 ? position : position - m_reach + 1;
}

int64_t RateTo48k::lastInputOf(int64_t frame) const {
    return frame * m_step / m_phases + m_reach;
}

void RateTo48k::resample(const std::vector<std::vector<float>>& planes, int64_t planesStart,
                         int64_t planeFrames, int64_t first, uint32_t count, float* out) const {
    const size_t channels = planes.size();
    const int64_t planesEnd = planesStart + planeFrames;
    if (m_reach == 0) {
        for (uint32_t i = 0; i < count; ++i) {
            const int64_t at = first + i;
            for (size_t channel = 0; channel < channels; ++channel)
                *out++ =
                    at >= planesStart && at < planesEnd ? planes[channel][size_t(at - planesStart)] : 0.0f;
        }
        return;
    }
    const uint32_t width = 2 * m_reach;
    std::vector<float> edge(width);
    // The position of the first output in input frames, whole and in phases, then stepped on: a
    // division per output would cost as much as its taps.
    const int64_t scaledFirst = first * m_step;
    int64_t whole = scaledFirst / m_phases;
    uint32_t phase = uint32_t(scaledFirst % m_phases);
    const uint32_t wholeStep = m_step / m_phases;
    const uint32_t phaseStep = m_step % m_phases;
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t from = whole - m_reach + 1;
        const float* taps = &m_taps[size_t(phase) * width];
        whole += wholeStep;
        phase += phaseStep;
        if (phase >= m_phases) {
            phase -= m_phases;
            ++whole;
        }
        const bool inside = from >= planesStart && from + width <= planesEnd;
        for (size_t channel = 0; channel < channels; ++channel) {
            const float* input;
            if (inside) {
                input = planes[channel].data() + (from - planesStart);
            } else {
                // Near an edge of what is there: the missing input reads as silence.
                for (uint32_t k = 0; k < width; ++k) {
                    const int64_t at = from + k;
                    edge[k] = at >= planesStart && at < planesEnd ? planes[channel][size_t(at - planesStart)]
                                                                  : 0.0f;
                }
                input = edge.data();
            }
            *out++ = Dot(input, taps, width);
        }
    }
}
