// The speaker layout the pipeline carries: every decoder delivers, and every encoder takes, a count's
// channels in the order of WAVE's channel mask with its usual layout for that count (5.1 is front left,
// front right, centre, LFE, back left, back right), whatever order the file itself keeps. The downmix to
// stereo or mono reads the speakers from here.
#pragma once

#include <array>
#include <cstdint>

// WAVE_FORMAT_EXTENSIBLE's speaker bits, as far as the layouts of one to eight channels use them.
namespace speaker {
inline constexpr uint32_t FrontLeft = 0x1;
inline constexpr uint32_t FrontRight = 0x2;
inline constexpr uint32_t FrontCentre = 0x4;
inline constexpr uint32_t LowFrequency = 0x8;
inline constexpr uint32_t BackLeft = 0x10;
inline constexpr uint32_t BackRight = 0x20;
inline constexpr uint32_t BackCentre = 0x100;
inline constexpr uint32_t SideLeft = 0x200;
inline constexpr uint32_t SideRight = 0x400;
} // namespace speaker

// The channel mask of the pipeline's layout of `channels` (1 to 8); 0 for any other count.
uint32_t PipelineChannelMask(int channels);

// The speaker bit of each pipeline channel, in order; 0 past the count or for a count without a layout.
std::array<uint32_t, 8> PipelineSpeakers(int channels);

// ITU-R BS.775's downmix of the pipeline's layout of `sourceChannels` (3 to 8) to `outputChannels`
// (1 or 2): gains[out][in]. The centre and the surrounds come in at -3 dB, the LFE is dropped, and the
// whole is scaled so that the largest output's gains add up to one: a full-scale source cannot clip.
using DownmixGains = std::array<std::array<float, 8>, 2>;
DownmixGains Bs775Downmix(int sourceChannels, int outputChannels);
