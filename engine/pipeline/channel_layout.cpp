#include "engine/pipeline/channel_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// WAVE's usual masks: mono is the centre; 3.0, quad, 5.0, 5.1, 6.1 and 7.1 as WAVE and FFmpeg lay
// them out (KSAUDIO_SPEAKER_*).
constexpr std::array<uint32_t, 8> kMasks = {0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};

// -3 dB.
const float kMinus3dB = static_cast<float>(std::sqrt(0.5));

} // namespace

uint32_t PipelineChannelMask(int channels) {
    return channels >= 1 && channels <= 8 ? kMasks[static_cast<size_t>(channels - 1)] : 0;
}

std::array<uint32_t, 8> PipelineSpeakers(int channels) {
    std::array<uint32_t, 8> speakers{};
    uint32_t mask = PipelineChannelMask(channels);
    // The channels of a mask come in the order of its bits, lowest first.
    for (size_t channel = 0; mask != 0 && channel < speakers.size(); ++channel) {
        speakers[channel] = mask & (~mask + 1);
        mask &= mask - 1;
    }
    return speakers;
}

DownmixGains Bs775Downmix(int sourceChannels, int outputChannels) {
    DownmixGains gains{};
    const std::array<uint32_t, 8> speakers = PipelineSpeakers(sourceChannels);
    for (size_t in = 0; in < speakers.size() && in < static_cast<size_t>(sourceChannels); ++in) {
        float left = 0.0f;
        float right = 0.0f;
        switch (speakers[in]) {
        case speaker::FrontLeft:
            left = 1.0f;
            break;
        case speaker::FrontRight:
            right = 1.0f;
            break;
        case speaker::LowFrequency:
            break;
        case speaker::BackLeft:
        case speaker::SideLeft:
            left = kMinus3dB;
            break;
        case speaker::BackRight:
        case speaker::SideRight:
            right = kMinus3dB;
            break;
        case speaker::BackCentre: // a surround on both sides: -3 dB as a surround, -3 dB more per side
            left = right = 0.5f;
            break;
        default: // the centre, or a speaker outside the usual layouts
            left = right = kMinus3dB;
            break;
        }
        gains[0][in] = left;
        gains[1][in] = right;
    }
    if (outputChannels == 1) {
        for (size_t in = 0; in < speakers.size(); ++in)
            gains[0][in] = (gains[0][in] + gains[1][in]) / 2.0f;
        gains[1] = {};
    }
    float largest = 0.0f;
    for (const auto& row : gains) {
        float sum = 0.0f;
        for (const float gain : row)
            sum += gain;
        largest = std::max(largest, sum);
    }
    if (largest > 0.0f) {
        for (auto& row : gains) {
            for (float& gain : row)
                gain /= largest;
        }
    }
    return gains;
}
