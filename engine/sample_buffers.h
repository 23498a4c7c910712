// The two pipeline buffers, created once and reused by every task of every batch.
#pragma once

#include "ring_buffer.h"

#include <atomic>
#include <memory>

struct SampleBuffers {
    // 1048576 slots of 4 bytes each: about 11.9 s of 44.1 kHz stereo per buffer.
    static constexpr uint32_t kCapacity = 1048575;

    SampleRingBuffer decodedBuffer{kCapacity};   // decoder -> encoder or resample stage
    SampleRingBuffer resampledBuffer{kCapacity}; // resample stage -> encoder
    // Set by the batch runner when it gave up waiting for a hung stage that still uses these buffers.
    std::atomic<bool> heldByAbandonedStage{false};

    void reset() {
        decodedBuffer.Reset();
        resampledBuffer.Reset();
    }
};

// The process-wide pair, owned by whoever starts the engine (the main window, the command line, a test).
class SampleBufferOwner {
public:
    SampleBufferOwner() : m_buffers(std::make_shared<SampleBuffers>()) {}

    // The buffers for the next batch. A pair that a hung stage still holds is never handed out
    // again: it is released when that stage ends, and a fresh pair takes its place.
    std::shared_ptr<SampleBuffers> buffers() {
        if (m_buffers->heldByAbandonedStage.load())
            m_buffers = std::make_shared<SampleBuffers>();
        return m_buffers;
    }

private:
    std::shared_ptr<SampleBuffers> m_buffers;
};
