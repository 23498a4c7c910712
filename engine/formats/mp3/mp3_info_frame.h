// The header frame (Xing for a variable bit rate, Info for a constant one, with LAME's tag) of a stream
// joined from separately encoded chunks. libmp3lame wrote one for the same settings (its version,
// lowpass, method, quality, stereo mode and preset are right); what describes the stream is put in anew:
// the frame and byte counts, the seek table, the encoder delay and padding, the music's length and CRC,
// and the tag's own CRC.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace mp3 {

struct JoinedStreamFacts {
    uint32_t audioFrames = 0;
    uint64_t streamBytes = 0;           // the header frame and every audio frame
    std::vector<uint32_t> frameOffsets; // of each audio frame, from the start of the header frame
    uint32_t encoderDelay = 0;          // samples, as LAME counts them (without the decoder's 529)
    uint32_t padding = 0;               // samples after the source's end in the last frames
    uint16_t musicCrc = 0;              // LAME's CRC-16 over the audio frames
};

// `libraryFrame` with the facts written in; nullopt when it is not a Xing/Info frame with every field
// (frames, bytes, seek table, quality) and LAME's tag, or a count does not fit its field.
std::optional<std::vector<uint8_t>> BuildInfoFrame(std::vector<uint8_t> libraryFrame,
                                                   const JoinedStreamFacts& facts);

} // namespace mp3
