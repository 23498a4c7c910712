#include "engine/formats/opus/opus_channel_order.h"

#include <array>
#include <cstddef>

namespace {

// Per channel count, the pipeline channel of each Opus channel: the Vorbis order spelled out in WAVE
// positions (3: L C R; 5: L C R BL BR; 5.1: L C R BL BR LFE; 6.1: L C R SL SR BC LFE;
// 7.1: L C R SL SR BL BR LFE).
constexpr std::array<std::array<int, 8>, 8> kPipelineOfOpus = {{
    {0},
    {0, 1},
    {0, 2, 1},
    {0, 1, 2, 3},
    {0, 2, 1, 3, 4},
    {0, 2, 1, 4, 5, 3},
    {0, 2, 1, 5, 6, 4, 3},
    {0, 2, 1, 6, 7, 4, 5, 3},
}};

} // namespace

int OpusMappingFamily(int channels) {
    return channels <= 2 ? 0 : 1;
}

int PipelineChannelOfOpus(int channels, int opusChannel) {
    return kPipelineOfOpus[static_cast<std::size_t>(channels - 1)][static_cast<std::size_t>(opusChannel)];
}
