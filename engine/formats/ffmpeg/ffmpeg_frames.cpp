/*
 * Turns each decoded frame into interleaved 32-bit samples and feeds them to the run's ring buffer
 * block by block. FrameSink::take trims the frame to the length still owed, then for each block
 * has ConvertFrames fill m_block, waits for room and passes the block on. ConvertFrames chooses
 * the sample type and conversion, and CopyFrames walks the planar or packed memory. m_written
 * carries the position from one frame to the next, so frames have to arrive in stream order.
 */
#include "engine/formats/ffmpeg/ffmpeg_frames.h"

#include "engine/pipeline/sample_convert.h"
#include "engine/pipeline/stage_loops.h"

#include <algorithm>

// The frees go through the loaded function pointers even when the three members are still null, so
// an FfmpegDecoder may exist only after LoadFfmpeg returned true.
FfmpegDecoder::~FfmpegDecoder() {
    Ffmpeg().av_frame_free(&frame);
    Ffmpeg().av_packet_free(&packet);
    Ffmpeg().avcodec_free_context(&codec);
}

namespace {

// One sample of a packed or planar buffer in the pipeline's form; the format is looked up once a frame,
// not once a sample.
template <typename Sample, typename Convert>
void CopyFrames(const AVFrame& frame, bool planar, int channels, int first, int count, int32_t* out,
                Convert convert) {
    // Planar frames hold one array per channel, interleaved here. extended_data is read rather
    // than data because data has a fixed number of slots, which a frame of many channels exceeds.
    if (planar) {
        for (int i = first; i < first + count; ++i) {
            for (int channel = 0; channel < channels; ++channel)
                *out++ = convert(reinterpret_cast<const Sample*>(frame.extended_data[channel])[i]);
        }
        return;
    }
    // Packed samples all lie in the first plane, so the start is counted in samples: frame 100 of
    // a stereo stream begins at sample 200.
    const auto* in =
        reinterpret_cast<const Sample*>(frame.extended_data[0]) + size_t(first) * size_t(channels);
    for (size_t n = size_t(count) * size_t(channels); n > 0; --n)
        *out++ = convert(*in++);
}

void ConvertFrames(const AVFrame& frame, int channels, int first, int count, int32_t* out) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = Ffmpeg().av_sample_fmt_is_planar(format) != 0;
    switch (Ffmpeg().av_get_packed_sample_fmt(format)) {
    // Unsigned 8-bit has its zero at 128. Flipping the top bit makes it signed before the shift:
    // 128 becomes 0, and 0 becomes the lowest 32-bit value.
    case AV_SAMPLE_FMT_U8:
        return CopyFrames<uint8_t>(frame, planar, channels, first, count, out, [](uint8_t v) {
            return static_cast<int32_t>(static_cast<uint32_t>(v ^ 0x80u) << 24);
        });
    // The shift is done unsigned, as shifting a negative value left is not defined in every C++
    // standard; -1 becomes 0xFFFF0000, which is -65536.
    case AV_SAMPLE_FMT_S16:
        return CopyFrames<int16_t>(frame, planar, channels, first, count, out, [](int16_t v) {
            return static_cast<int32_t>(static_cast<uint32_t>(v) << 16);
        });
    case AV_SAMPLE_FMT_S32:
        return CopyFrames<int32_t>(frame, planar, channels, first, count, out, [](int32_t v) { return v; });
    // The upper half is already the left-justified 32-bit value; the lower 32 bits are dropped.
    case AV_SAMPLE_FMT_S64:
        return CopyFrames<int64_t>(frame, planar, channels, first, count, out,
                                   [](int64_t v) { return static_cast<int32_t>(v >> 32); });
    case AV_SAMPLE_FMT_FLT:
        return CopyFrames<float>(frame, planar, channels, first, count, out,
                                 [](float v) { return FloatToSample(v); });
    case AV_SAMPLE_FMT_DBL:
        return CopyFrames<double>(frame, planar, channels, first, count, out,
                                  [](double v) { return FloatToSample(v); });
    // A format without a case yields silence of the same length, so the frame count and the timing
    // after it hold.
    default:
        std::fill(out, out + size_t(count) * size_t(channels), 0);
    }
}

} // namespace

bool FrameSink::take(const AVFrame& frame) {
    int frames = frame.nb_samples;
    // With 1000 frames presented and 900 written, a frame of 1024 is cut to 100, and later ones to
    // 0, which still return true. A length of zero or less means unknown, and nothing is cut.
    if (m_presented > 0)
        frames = static_cast<int>(std::clamp<int64_t>(m_presented - m_written, 0, frames));
    // A frame may be larger than the ring buffer takes at once, so it goes in blocks of whole
    // frames. The loop below advances only if at least one frame fits.
    SampleRingBuffer& output = m_run.decodedBuffer();
    const uint32_t blockFrames =
        stage::SamplesThatFit(output, uint32_t(m_channels), uint32_t(std::max(frames, 1))) /
        uint32_t(m_channels);
    int done = 0;
    while (done < frames) {
        const int count = std::min(frames - done, int(blockFrames));
        m_block.resize(size_t(count) * size_t(m_channels));
        ConvertFrames(frame, m_channels, done, count, m_block.data());
        const auto samples = static_cast<uint32_t>(m_block.size());
        // Room is awaited before the block is passed. On a stop the method leaves before m_written
        // is raised, so blocks of this frame already passed are not counted.
        if (!stage::WaitToDecode(m_run, output, samples))
            return false;
        stage::PassDecoded(m_run, output, m_block.data(), samples);
        done += count;
    }
    m_written += frames;
    return true;
}
