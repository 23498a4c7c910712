// Channel order between the pipeline (the WAVE order of the speaker positions: front left, front
// right, centre, LFE, back, side) and Opus mapping family 1 (the Vorbis order: front left, centre,
// front right, ..., LFE last), for one to eight channels.
#pragma once

#include <cstdint>

// The mapping family libopusenc is asked for: 0 for mono and stereo, 1 for three to eight channels.
int OpusMappingFamily(int channels);

// The pipeline channel that Opus channel `opusChannel` of a `channels`-channel stream carries.
// channels must be 1 to 8.
int PipelineChannelOfOpus(int channels, int opusChannel);
