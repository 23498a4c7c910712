#include "engine/formats/ffmpeg/ffmpeg_frames.h"

#include "engine/pipeline/sample_convert.h"
#include "engine/pipeline/stage_loops.h"

#include <algorithm>

FfmpegDecoder::~FfmpegDecoder() {
    Ffmpeg().av_frame_free(&frame);
    Ffmpeg().av_packet_free(&packet);
    Ffmpeg().avcodec_free_context(&codec);
}

int32_t FrameSampleAt(const AVFrame& frame, int channel, int index, int channels) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = Ffmpeg().av_sample_fmt_is_planar(format) != 0;
    const int position = planar ? index : index * channels + channel;
    const uint8_t* data = frame.extended_data[planar ? channel : 0];
    switch (Ffmpeg().av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return static_cast<int32_t>(static_cast<uint32_t>(data[position] ^ 0x80u) << 24);
    case AV_SAMPLE_FMT_S16:
        return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<const int16_t*>(data)[position])
                                    << 16);
    case AV_SAMPLE_FMT_S32:
        return reinterpret_cast<const int32_t*>(data)[position];
    case AV_SAMPLE_FMT_S64:
        return static_cast<int32_t>(reinterpret_cast<const int64_t*>(data)[position] >> 32);
    case AV_SAMPLE_FMT_FLT:
        return FloatToSample(reinterpret_cast<const float*>(data)[position]);
    case AV_SAMPLE_FMT_DBL:
        return FloatToSample(reinterpret_cast<const double*>(data)[position]);
    default:
        return 0;
    }
}

bool FrameSink::take(const AVFrame& frame) {
    int frames = frame.nb_samples;
    if (m_presented > 0)
        frames = static_cast<int>(std::clamp<int64_t>(m_presented - m_written, 0, frames));
    SampleRingBuffer& output = m_run.decodedBuffer();
    const uint32_t blockFrames =
        stage::SamplesThatFit(output, uint32_t(m_channels), uint32_t(std::max(frames, 1))) /
        uint32_t(m_channels);
    int done = 0;
    while (done < frames) {
        const int count = std::min(frames - done, int(blockFrames));
        m_block.resize(size_t(count) * size_t(m_channels));
        int32_t* out = m_block.data();
        for (int i = done; i < done + count; ++i) {
            for (int channel = 0; channel < m_channels; ++channel)
                *out++ = FrameSampleAt(frame, channel, i, m_channels);
        }
        const auto samples = static_cast<uint32_t>(m_block.size());
        if (!stage::WaitToDecode(m_run, output, samples))
            return false;
        stage::PassDecoded(m_run, output, m_block.data(), samples);
        done += count;
    }
    m_written += frames;
    return true;
}
