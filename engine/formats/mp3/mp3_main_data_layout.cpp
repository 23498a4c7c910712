/*
 * Gives each frame's main data a new place in the line of slots and hands the frames on when their
 * slots can no longer change. Positions are byte offsets in a stream made of slots alone, without
 * headers or side information. add() places a frame behind the one before it, raises bit rates
 * until the data fits, and emits from the front; finish() has to follow the last add(), or the
 * held frames never reach the sink.
 */
#include "engine/formats/mp3/mp3_main_data_layout.h"

#include <algorithm>
#include <cstring>

namespace mp3 {
namespace {

// Frames kept back at least, so that a frame that does not fit even at the highest bit rate can get room
// from the frames before it.
constexpr size_t kHeldFrames = 8;

} // namespace

MainDataLayout::MainDataLayout(bool useReservoir, Sink sink)
    : m_useReservoir(useReservoir), m_sink(std::move(sink)) {}

bool MainDataLayout::place(size_t index) {
    Frame& frame = m_pending[index];
    const uint64_t slotStart = index > 0 ? m_pending[index - 1].slotEnd() : m_emittedSlotEnd;
    const uint64_t previousDataEnd = index > 0 ? m_pending[index - 1].dataEnd() : m_emittedDataEnd;
    const uint64_t window = m_useReservoir ? frame.header.maxMainDataBegin() : 0;
    frame.slotStart = slotStart;
    // With a slot at 1000, a window of 511 and earlier data ending at 700, the data starts at 700,
    // 300 bytes back. Near the stream's start the window is cut at 0, so the subtraction cannot
    // wrap.
    frame.dataStart = std::max(previousDataEnd, slotStart >= window ? slotStart - window : 0);
    return frame.dataEnd() <= frame.slotEnd();
}

bool MainDataLayout::raise(Frame& frame) {
    if (frame.header.bitrateIndex >= kHighestBitrateIndex)
        return false;
    // One step at a time; `head` holds all the bytes that the new index and CRC need.
    SetBitrateIndex(frame.head.data(), frame.header, frame.header.bitrateIndex + 1);
    frame.raised = true;
    return true;
}

bool MainDataLayout::add(const uint8_t* head, const FrameHeader& header, std::vector<uint8_t> mainData) {
    Frame frame;
    frame.sequence = m_nextSequence++;
    frame.head.assign(head, head + header.mainDataStart());
    frame.header = header;
    frame.data = std::move(mainData);
    m_pending.push_back(std::move(frame));
    const size_t last = m_pending.size() - 1;

    // Every pass raises one frame by one step, so the loop ends at the latest when no frame can go
    // higher.
    while (!place(last)) {
        if (!m_useReservoir)
            return false;
        if (raise(m_pending[last]))
            continue;
        // A larger slot before it: its data end stays, the frames after it move on, and none of them
        // fits worse for that (each starts at most as far after its slot's start as before).
        size_t earlier = last;
        bool raisedEarlier = false;
        while (earlier-- > 0) {
            // Raising a frame moves the slots after it, so none of those may be frozen. The frame
            // at m_frozenThrough itself may still grow, because its own data start stays put.
            if (m_anyFrozen && m_pending[earlier].sequence < m_frozenThrough)
                break;
            if (raise(m_pending[earlier])) {
                raisedEarlier = true;
                break;
            }
        }
        if (!raisedEarlier)
            return false;
        // The slots between have moved; the loop's condition places the last frame again.
        for (size_t i = earlier + 1; i < last; ++i) {
            if (!place(i))
                return false;
        }
    }

    // The next frame's slot starts at this frame's slot end, and its data at most `window` bytes
    // earlier. With 511 and an end at 5000 that is 4489, so a front slot ending at 4400 is
    // finished.
    const uint64_t window = m_useReservoir ? m_pending.back().header.maxMainDataBegin() : 0;
    while (m_pending.size() > kHeldFrames &&
           m_pending.back().slotEnd() - m_pending.front().slotEnd() >= window) {
        if (!emitFront())
            return false;
    }
    return true;
}

bool MainDataLayout::emitFront() {
    Frame& front = m_pending.front();
    // Slot bytes that no frame's data covers stay zero.
    std::vector<uint8_t> bytes(front.header.length, 0);
    std::memcpy(bytes.data(), front.head.data(), front.head.size());
    SetMainDataBegin(bytes.data(), front.header, static_cast<uint32_t>(front.slotStart - front.dataStart));
    const size_t slotOffset = front.header.mainDataStart();
    for (const Frame& frame : m_pending) {
        // Data starts never decrease along the queue, so no later frame can reach this slot.
        if (frame.dataStart >= front.slotEnd())
            break;
        // Data 700 to 1200 in a slot from 1000 to 1400 copies 200 bytes, from offset 300; the
        // first 300 went into earlier slots.
        const uint64_t from = std::max(frame.dataStart, front.slotStart);
        const uint64_t to = std::min(frame.dataEnd(), front.slotEnd());
        if (from < to)
            std::memcpy(bytes.data() + slotOffset + (from - front.slotStart),
                        frame.data.data() + (from - frame.dataStart), to - from);
        if (frame.sequence != front.sequence) {
            m_frozenThrough = std::max(m_frozenThrough, frame.sequence);
            m_anyFrozen = true;
        }
    }
    // place() continues from these once the queue's first frame is gone. They are read before
    // pop_front(), which ends the life of `front`.
    m_emittedSlotEnd = front.slotEnd();
    m_emittedDataEnd = front.dataEnd();
    if (front.raised)
        ++m_raised;
    m_pending.pop_front();
    // The bytes live only during this call, and the frame has left the queue even if the sink
    // fails.
    return m_sink(bytes.data(), bytes.size());
}

bool MainDataLayout::finish() {
    while (!m_pending.empty()) {
        if (!emitFront())
            return false;
    }
    return true;
}

} // namespace mp3
