// Measurements of decoded test signals: a tone's frequency and its level.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace analysis {

// Frequency of a steady tone on one channel from its rising zero crossings, skipping the edges where
// codecs and filters ramp in and out.
inline double ToneFrequency(const std::vector<int32_t>& samples, int channels, int channel, int sampleRate) {
    const size_t frames = samples.size() / size_t(channels);
    const size_t begin = frames / 10, end = frames - frames / 10;
    size_t first = 0, last = 0, crossings = 0;
    for (size_t f = begin + 1; f < end; ++f) {
        const int64_t before = samples[(f - 1) * size_t(channels) + size_t(channel)];
        const int64_t now = samples[f * size_t(channels) + size_t(channel)];
        if (before < 0 && now >= 0) {
            if (crossings == 0)
                first = f;
            last = f;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return double(crossings - 1) * sampleRate / double(last - first);
}

// Root-mean-square level of one channel as a fraction of full scale, edges skipped as above.
inline double RmsLevel(const std::vector<int32_t>& samples, int channels, int channel) {
    const size_t frames = samples.size() / size_t(channels);
    const size_t begin = frames / 10, end = frames - frames / 10;
    double sum = 0;
    for (size_t f = begin; f < end; ++f) {
        const double v = samples[f * size_t(channels) + size_t(channel)] / 2147483648.0;
        sum += v * v;
    }
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

} // namespace analysis
