// The Ogg Opus stream of a chunked encode: the identification and comment headers, then the chunks'
// packets in order with their granule positions, the last one trimmed to the input's end, written
// through the created output's descriptor. Used on the task's encoder thread alone.
#pragma once

#include "engine/formats/opus/opus_chunks.h"

#include <cstdint>
#include <ogg/ogg.h>
#include <optional>

class OggOpusJoiner {
public:
    OggOpusJoiner(int fd, const OpusChunkPlan& plan, int32_t serial);
    ~OggOpusJoiner();
    OggOpusJoiner(const OggOpusJoiner&) = delete;
    OggOpusJoiner& operator=(const OggOpusJoiner&) = delete;

    // Writes the two header pages. False when a write fails.
    bool writeHeaders();
    // Adds the chunk that follows the last one added. False when it does not follow on or a write
    // fails.
    bool add(const OpusChunkPackets& chunk);
    // Ends the stream: its last packet marks the end, with the end granule position of the last chunk
    // when that came, else where the packets added so far end (a stopped run). False when a write
    // fails.
    bool finish();

private:
    bool putHeld(bool last);
    bool writePages(bool flush);

    int m_fd;
    const OpusChunkPlan& m_plan;
    ogg_stream_state m_stream{};
    int64_t m_nextPacket = 0;
    int64_t m_packetNumber = 0;
    // The packet added last is held back, so the stream's end can be marked on it.
    std::vector<unsigned char> m_held;
    bool m_holding = false;
    std::optional<int64_t> m_endGranule;
    bool m_failed = false;
};
