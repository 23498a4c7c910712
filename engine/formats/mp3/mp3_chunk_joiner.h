// Joins the chunks of the chunked MP3 encoder, in stream order, into one standard stream: the header
// frame first, then from each chunk the frames it stands for on the common grid, with their main data
// laid out anew across the joins (MainDataLayout), then the header frame written again with the counts,
// seek table, delay and padding of the joined stream. Lives on the task's encoder thread.
#pragma once

#include "engine/formats/mp3/mp3_chunk_encoder.h"
#include "engine/formats/mp3/mp3_info_frame.h"
#include "engine/formats/mp3/mp3_main_data_layout.h"

#include <functional>
#include <optional>
#include <vector>

namespace mp3 {

class ChunkJoiner {
public:
    // Appends bytes to the output; false stops the join.
    using Writer = std::function<bool(const uint8_t* data, size_t size)>;

    ChunkJoiner(StreamShape shape, Writer write);

    // Writes the library's header frame, to be replaced by finish()'s.
    bool begin();
    // The next chunk's frames: false when they are not the ones that follow on the grid, or a frame's
    // data cannot be read or placed, or a write failed.
    bool add(const CodedChunk& chunk, const ChunkPlace& place);
    // The header frame for the start of the output, once every chunk was added (the last one with
    // `last`); nullopt when the stream cannot be described or a write failed.
    std::optional<std::vector<uint8_t>> finish();

    uint64_t audioFrames() const { return m_facts.audioFrames; }
    uint64_t raisedFrames() const { return m_layout.raisedFrames(); }

private:
    bool writeFrame(const uint8_t* frame, size_t length);

    StreamShape m_shape;
    Writer m_write;
    MainDataLayout m_layout;
    JoinedStreamFacts m_facts;
    uint64_t m_nextFrame = 0;    // grid index of the next frame the joined stream needs
    uint64_t m_totalSamples = 0; // of the source, known once the last chunk came
    bool m_ended = false;
};

} // namespace mp3
