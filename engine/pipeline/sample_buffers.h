// The two pipeline buffers, created once and reused by every task of every batch.
#pragma once

#include "engine/pipeline/ring_buffer.h"

#include <memory>

struct SampleBuffers {
    // 1048576 slots of 4 bytes each: about 11.9 s of 44.1 kHz stereo per buffer.
    static constexpr uint32_t kCapacity = 1048575;

    SampleRingBuffer decodedBuffer{kCapacity};   // decoder -> encoder or resample stage
    SampleRingBuffer resampledBuffer{kCapacity}; // resample stage -> encoder

    void reset() {
        decodedBuffer.Reset();
        resampledBuffer.Reset();
    }
};

// The process-wide pair, owned by whoever starts the engine (the main window, the command line, a test).
class SampleBufferOwner {
public:
    SampleBufferOwner() : m_buffers(std::make_shared<SampleBuffers>()) {}

    // The buffers for the next batch. A pair that is still held elsewhere (by a stage thread that was
    // abandoned after its wait ran out, or a batch not yet released) is never shared with a new batch:
    // it is freed when its last holder ends, and a fresh pair takes its place.
    std::shared_ptr<SampleBuffers> buffers() {
        if (m_released)
            return nullptr;
        if (m_buffers.use_count() > 1)
            m_buffers = std::make_shared<SampleBuffers>();
        return m_buffers;
    }

    // From now on there are no buffers, and a batch given none logs why and converts nothing.
    void release() {
        m_released = true;
        m_buffers.reset();
    }

private:
    std::shared_ptr<SampleBuffers> m_buffers;
    bool m_released = false;
};
