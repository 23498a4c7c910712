// SourceRange: the part of a source's samples that a task converts, such as one track of an album
// image, cut out of what the decoder hands on. Exact to the sample whatever the decoder: the samples
// before the range are dropped as they come unless the decoder has sought past them, and the decoder
// is told to stop once the range is passed on.
#pragma once

#include <cstdint>

class SourceRange {
public:
    // The whole source.
    SourceRange() = default;
    // `frameCount` frames from `startFrame` on, each of `channels` samples; a count of 0 means to the
    // end of the source.
    SourceRange(uint64_t startFrame, uint64_t frameCount, uint32_t channels);

    // The frame a decoder that can seek exactly should start from; 0 for the whole source.
    uint64_t startFrame() const { return m_startFrame; }
    // The decoder sought to startFrame(): what it hands on from now is the range's first sample.
    void sought() {
        m_reached += m_skip;
        m_skip = 0;
    }

    // Of `count` samples the decoder hands on next, those inside the range.
    struct Slice {
        uint32_t offset;
        uint32_t count;
    };
    Slice cut(uint32_t count);
    // The range is handed on in full and the decoder has nothing more to do.
    bool passedOn() const { return m_limited && m_left == 0; }
    // How far into the source the decoder has come, in samples of all channels: where a source that
    // breaks off broke.
    uint64_t reachedSamples() const { return m_reached; }

private:
    uint64_t m_startFrame = 0;
    uint64_t m_skip = 0; // samples still to drop before the range
    uint64_t m_left = 0; // samples of the range still to hand on, when limited
    bool m_limited = false;
    uint64_t m_reached = 0; // samples of the source decoded, before the range as well as inside it
};
