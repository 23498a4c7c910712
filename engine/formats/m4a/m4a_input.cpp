#include "engine/formats/m4a/m4a_input.h"

#include "engine/ansi_path.h"
#include "engine/formats/ffmpeg/ffmpeg_library.h"

M4aInput::~M4aInput() {
    if (m_format)
        Ffmpeg().avformat_close_input(&m_format);
}

int M4aInput::open(const QString& path) {
    // The demuxer is named, not probed: a ".m4a" that FFmpeg would take for something else is refused
    // rather than handed to a demuxer this program never meant to run.
    const AVInputFormat* mov = Ffmpeg().av_find_input_format("mov");
    int error = Ffmpeg().avformat_open_input(&m_format, ToAnsi(path).constData(), mov, nullptr);
    if (error < 0)
        return error;
    // A look at the first frames completes what the index leaves open: the channel count of an AAC
    // stream whose configuration is a program element (seven channels), and the rate an AAC stream
    // decodes at when its spectral band replication goes unsignalled (HE-AAC as most encoders write it).
    error = Ffmpeg().avformat_find_stream_info(m_format, nullptr);
    if (error < 0)
        return error;
    error = Ffmpeg().av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (error < 0)
        return error;
    m_stream = error;
    return 0;
}

const AVCodecParameters& M4aInput::parameters() const {
    return *m_format->streams[m_stream]->codecpar;
}

int64_t M4aInput::presentedFrames() const {
    const AVStream* stream = m_format->streams[m_stream];
    const int rate = stream->codecpar->sample_rate;
    if (stream->duration <= 0 || rate <= 0 || stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return 0;
    return Ffmpeg().av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
}

uint32_t M4aInput::losslessBits() const {
    const AVCodecParameters& codec = parameters();
    if (codec.codec_id != AV_CODEC_ID_ALAC)
        return 0;
    // The "magic cookie": its 24 bytes (frame length, version, bit depth, ...) come after the 12 of the
    // atom header that the demuxer keeps with it, or alone.
    const int offset = codec.extradata_size >= 36 ? 12 : 0;
    if (codec.extradata_size < offset + 24 || !codec.extradata)
        return 0;
    const uint32_t bits = codec.extradata[offset + 5];
    return bits >= 8 && bits <= 32 ? bits : 0;
}
