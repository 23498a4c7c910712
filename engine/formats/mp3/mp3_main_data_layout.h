// Lays out the main data of a sequence of Layer III frames anew, so that frames taken from separately
// encoded streams form one stream in which every frame's main_data_begin points at its own data.
//
// A frame's main data may start in the slots of the frames before it (the bit reservoir), up to 511
// bytes back in MPEG-1 and 255 in MPEG-2. Where two encoders' streams meet, the first frames after the
// join point back into frames that were dropped, so their data is moved: each frame's data starts as
// early as the previous frame's data end and the window allow. When a frame's data does not fit in
// what remains up to the end of its own slot, the frame's bit rate is raised to give it a larger slot,
// and when even 320 kbit/s is not enough, the frame before it is raised; a variable-bit-rate stream is
// free to change its rate from frame to frame. A constant-bit-rate stream without reservoir is laid out
// unchanged, byte for byte.
#pragma once

#include "engine/formats/mp3/mp3_frame.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace mp3 {

class MainDataLayout {
public:
    // Receives each finished frame, in order; false stops the layout.
    using Sink = std::function<bool(const uint8_t* frame, size_t length)>;

    // `useReservoir` false keeps every frame's data in its own slot at its own bit rate (a stream that
    // was encoded without reservoir, at a constant bit rate).
    MainDataLayout(bool useReservoir, Sink sink);

    // A frame: its header, CRC and side information as the encoder wrote them (`head`, of
    // header.mainDataStart() bytes) and its main data. False when its data cannot be placed or the sink
    // failed.
    bool add(const uint8_t* head, const FrameHeader& header, std::vector<uint8_t> mainData);
    // Hands on the frames still held. False when the sink failed.
    bool finish();

    // Frames whose bit rate was raised to make room for their data.
    uint64_t raisedFrames() const { return m_raised; }

private:
    struct Frame {
        uint64_t sequence = 0;
        std::vector<uint8_t> head;
        FrameHeader header;
        std::vector<uint8_t> data;
        uint64_t slotStart = 0; // in the stream of all slots, bytes
        uint64_t dataStart = 0;
        bool raised = false;
        uint64_t slotEnd() const { return slotStart + header.slotLength(); }
        uint64_t dataEnd() const { return dataStart + data.size(); }
    };

    // Places m_pending[index] after the one before it; false when its data does not reach its slot's end.
    bool place(size_t index);
    bool raise(Frame& frame);
    bool emitFront();

    bool m_useReservoir;
    Sink m_sink;
    // Frames placed but not yet handed on: later frames' data may still go into their slots.
    std::deque<Frame> m_pending;
    uint64_t m_nextSequence = 0;
    // Where the frames handed on end: their slots, and the data in them.
    uint64_t m_emittedSlotEnd = 0;
    uint64_t m_emittedDataEnd = 0;
    // Frames up to this sequence number have data in slots already handed on: they stay where they are.
    uint64_t m_frozenThrough = 0;
    bool m_anyFrozen = false;
    uint64_t m_raised = 0;
};

} // namespace mp3
