// Decoding a whole file with the decoder the conversion uses, outside any conversion: to check an output
// once it is written, and to measure a source's loudness before it is converted.
#pragma once

#include "engine/loudness/loudness_meter.h"
#include "engine/pipeline/conversion_control.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// The stream to decode, as the list's reader found it.
struct StreamToDecode {
    QString path;
    int32_t format = -1;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    bool floatingPoint = false;
    // The part to decode, as a task's range: from startFrame, frameCount frames; 0 for the whole stream.
    uint64_t startFrame = 0;
    uint64_t frameCount = 0;
};

// Runs the stream's decoder on a stage thread of its own, in `owner`'s buffers and under a control of its
// own below `owner`'s, so a decoder that fails stops only this decoding while a Pause or Cancel of the
// owner holds or stops it too. Its messages go to the owner's log. Each block of samples reaches `take`
// (which may be empty) on the calling thread, and `meter`, when given, on the decoder's. True when the
// decoder reached the end of the stream and nothing stopped it.
bool DecodeInFull(const std::shared_ptr<ConversionControl>& owner, const StreamToDecode& stream,
                  const std::shared_ptr<LoudnessMeter>& meter, std::chrono::milliseconds waitLimit,
                  const std::function<void(const int32_t* samples, uint32_t count)>& take);
