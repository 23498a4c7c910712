// Decoded FFmpeg frames on their way into the pipeline, shared by the decoders that read through FFmpeg
// (M4A and the other audio): the decoder's objects, and the sink that passes a frame's samples on to
// decodedBuffer as the pipeline's left-justified 32-bit integers (integer samples keep every bit,
// floating-point ones are converted as every float source is). Used once LoadFfmpeg succeeded.
#pragma once

#include "engine/formats/ffmpeg/ffmpeg_library.h"
#include "engine/pipeline/task_run.h"

#include <cstdint>
#include <vector>

// The codec context, packet and frame of one decoding run, freed together.
struct FfmpegDecoder {
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    FfmpegDecoder() = default;
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;
    ~FfmpegDecoder();
};

// Takes frames on the decoder thread and passes their samples to the task's decodedBuffer, stopping
// after `presented` frames when the container names its length (the rest is an encoder's padding).
class FrameSink {
public:
    FrameSink(TaskRun& run, int channels, int64_t presented)
        : m_run(run), m_channels(channels), m_presented(presented) {}

    // False when `running` dropped while waiting for room.
    bool take(const AVFrame& frame);

    // A file cut short (its index still names the whole length) delivers fewer frames than it
    // presents.
    bool complete() const { return m_presented <= 0 || m_written >= m_presented; }
    int64_t written() const { return m_written; }

private:
    TaskRun& m_run;
    const int m_channels;
    const int64_t m_presented;
    int64_t m_written = 0;
    std::vector<int32_t> m_block;
};

// Hands each frame the decoder has ready to `take` (false: stop). 1 when the decoder wants more, 0 at
// its end, a negative FFmpeg error otherwise (AVERROR_INVALIDDATA for a frame whose channel count is
// not `channels`: the stages downstream were set up for one); `stopped` when `take` said stop.
template <typename Take> int DrainFrames(FfmpegDecoder& decoder, int channels, bool& stopped, Take&& take) {
    for (;;) {
        const int received = Ffmpeg().avcodec_receive_frame(decoder.codec, decoder.frame);
        if (received == AVERROR(EAGAIN))
            return 1;
        if (received == AVERROR_EOF)
            return 0;
        if (received < 0)
            return received;
        if (decoder.frame->ch_layout.nb_channels != channels) {
            Ffmpeg().av_frame_unref(decoder.frame);
            return AVERROR_INVALIDDATA;
        }
        const bool taken = take(*decoder.frame);
        Ffmpeg().av_frame_unref(decoder.frame);
        if (!taken) {
            stopped = true;
            return 0;
        }
    }
}
