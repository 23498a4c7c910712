/*
 * Cuts each decoded block down to the task's range, using up the samples to drop before those to
 * keep.
 */
#include "engine/pipeline/source_range.h"

#include <algorithm>

// A zero frameCount also leaves m_left at 0, so m_limited tells an open end from a used-up range.
SourceRange::SourceRange(uint64_t startFrame, uint64_t frameCount, uint32_t channels)
    : m_startFrame(startFrame), m_skip(startFrame * channels), m_left(frameCount * channels),
      m_limited(frameCount != 0) {}

SourceRange::Slice SourceRange::cut(uint32_t count) {
    m_reached += count;
    // With 5 to skip and 8 left, a block of 10 gives {5, 5} and leaves 3.
    const auto dropped = static_cast<uint32_t>(std::min<uint64_t>(m_skip, count));
    m_skip -= dropped;
    uint32_t kept = count - dropped;
    if (m_limited) {
        kept = static_cast<uint32_t>(std::min<uint64_t>(m_left, kept));
        m_left -= kept;
    }
    return {dropped, kept};
}
