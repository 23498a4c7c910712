/*
 * Turns separately encoded chunks into one run of frames: add() checks and parses a chunk, then
 * passes the frames it takes to the layout, which hands finished ones to writeFrame(). There the
 * offsets, byte count, frame count and CRC build up, from which finish() makes the header frame.
 * Call begin(), then add() in stream order up to the chunk marked last, then finish(). A failed
 * add() may already have passed frames on, so it cannot be retried.
 */
#include "engine/formats/mp3/mp3_chunk_joiner.h"

#include <limits>

namespace mp3 {
namespace {

// A chunk's frames as parsed: where each starts, and where its slot starts in the run of all reservoir.
struct ParsedFrame {
    size_t offset = 0;
    FrameHeader header;
    uint64_t slotStart = 0;
};

} // namespace

// The layout's callback holds `this`, so a copied or moved joiner would write through the old
// object. m_layout reads m_shape, not the moved-from parameter, so m_shape must stay declared
// before it.
ChunkJoiner::ChunkJoiner(StreamShape shape, Writer write)
    : m_shape(std::move(shape)), m_write(std::move(write)),
      m_layout(m_shape.useReservoir,
               [this](const uint8_t* frame, size_t length) { return writeFrame(frame, length); }) {}

bool ChunkJoiner::begin() {
    m_facts.streamBytes = m_shape.libraryHeaderFrame.size();
    return m_write(m_shape.libraryHeaderFrame.data(), m_shape.libraryHeaderFrame.size());
}

bool ChunkJoiner::writeFrame(const uint8_t* frame, size_t length) {
    if (m_facts.streamBytes + length > std::numeric_limits<uint32_t>::max())
        return false; // beyond what the header frame can count
    // Taken before the length is added: the frame's start, counted from the header frame's first
    // byte.
    m_facts.frameOffsets.push_back(static_cast<uint32_t>(m_facts.streamBytes));
    m_facts.streamBytes += length;
    ++m_facts.audioFrames;
    m_facts.musicCrc = UpdateLameCrc(m_facts.musicCrc, frame, length);
    return m_write(frame, length);
}

bool ChunkJoiner::add(const CodedChunk& chunk, const ChunkPlace& place) {
    const std::optional<FrameRange> range = FramesTakenFrom(place, m_shape.frameSamples);
    if (m_ended || !range || range->first != m_nextFrame || chunk.firstFrameIndex > range->first)
        return false;

    // The chunk's reservoir laid end to end are its reservoir: a frame's data lies in it from its slot's
    // start less main_data_begin on.
    std::vector<ParsedFrame> frames;
    std::vector<uint8_t> reservoir;
    for (size_t offset = 0; offset < chunk.bytes.size();) {
        const std::optional<FrameHeader> header =
            ReadFrameHeader(chunk.bytes.data() + offset, chunk.bytes.size() - offset);
        if (!header || offset + header->length > chunk.bytes.size() ||
            header->sampleRate != m_shape.sampleRate || header->version != m_shape.version ||
            header->channels != m_shape.channels)
            return false;
        frames.push_back({offset, *header, reservoir.size()});
        const uint8_t* slot = chunk.bytes.data() + offset + header->mainDataStart();
        reservoir.insert(reservoir.end(), slot, slot + header->slotLength());
        offset += header->length;
    }
    if (chunk.firstFrameIndex + frames.size() < range->end)
        return false;

    // With 1152-sample frames, a chunk at sample 294912 with 5760 of pre-roll starts at grid frame
    // 251 and is taken from 254, its frames[3]. The three before are parsed because later data may
    // reach back into their slots.
    for (uint64_t index = range->first; index < range->end; ++index) {
        const ParsedFrame& frame = frames[index - chunk.firstFrameIndex];
        const uint8_t* bytes = chunk.bytes.data() + frame.offset;
        const MainDataExtent extent = ReadMainDataExtent(bytes, frame.header);
        // With slotStart 1000, begin 200 and a 400-byte slot, data starts at 800 and may fill 600
        // bytes. The first test keeps the unsigned subtraction from wrapping.
        if (extent.begin > frame.slotStart ||
            frame.slotStart - extent.begin + extent.bytes() > frame.slotStart + frame.header.slotLength())
            return false; // data before the chunk's first frame or past the frame's own slot
        const auto first = reservoir.begin() + static_cast<std::ptrdiff_t>(frame.slotStart - extent.begin);
        if (!m_layout.add(bytes, frame.header, std::vector<uint8_t>(first, first + extent.bytes())))
            return false;
    }
    m_nextFrame = range->end;
    if (place.last) {
        m_ended = true;
        m_totalSamples = place.firstFrame + place.bodyFrames;
    }
    return true;
}

std::optional<std::vector<uint8_t>> ChunkJoiner::finish() {
    if (!m_ended || !m_layout.finish())
        return std::nullopt;
    m_facts.encoderDelay = kEncoderDelay;
    m_facts.padding = StreamPadding(m_totalSamples, m_shape.frameSamples);
    // For 1000 source samples at 1152 a frame, padding is 728: 576 + 1000 + 728 = 2304, so exactly
    // two frames must have been written.
    if (uint64_t(m_facts.audioFrames) * m_shape.frameSamples !=
        kEncoderDelay + m_totalSamples + m_facts.padding)
        return std::nullopt;
    return BuildInfoFrame(m_shape.libraryHeaderFrame, m_facts);
}

} // namespace mp3
