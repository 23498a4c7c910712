#include "platform/wma_component/wma_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace wmafile {

namespace {

bool IsWmaCodec(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMALOSSLESS:
    case AV_CODEC_ID_WMAVOICE:
        return true;
    default:
        return false;
    }
}

// Handed-out samples are dropped from the front of the pending buffer only once this many have
// gathered, so a 128-frame read costs a copy and not a shift of everything behind it.
constexpr size_t kCompactAfter = 1 << 16;

// The file size that the ASF header declares, or -1 when it declares none (a broadcast stream) or the
// header cannot be found. The demuxer does not pass it on: for a file shorter than declared it only
// drops the play duration, and a cut between two data packets then ends like a whole file.
int64_t DeclaredFileSize(const std::string& path) {
    static constexpr unsigned char kFilePropertiesObject[16] = {
        0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    // The file properties object sits among the first header objects; 64 KiB holds it in any real file.
    std::vector<unsigned char> head(1 << 16);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return -1;
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    const auto found = std::search(head.begin(), head.end(), std::begin(kFilePropertiesObject),
                                   std::end(kFilePropertiesObject));
    // GUID, object size, file id, then the file size at 40 and the flags at 88 (bit 0: broadcast).
    const size_t at = size_t(found - head.begin());
    if (found == head.end() || at + 92 > head.size())
        return -1;
    const auto little = [&](size_t offset, int bytes) {
        uint64_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | head[at + offset + size_t(i)];
        return value;
    };
    if (little(88, 4) & 1)
        return -1;
    return int64_t(little(40, 8) & 0x7FFFFFFFFFFFFFFF);
}

} // namespace

WmaReader::~WmaReader() {
    close();
}

void WmaReader::close() {
    swr_free(&m_resampler);
    avcodec_free_context(&m_decoder);
    avformat_close_input(&m_format);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    m_streamIndex = -1;
    m_sourceRate = m_sourceChannels = 0;
    m_lengthFrames = m_durationMs = m_decodedFrames = 0;
    m_largestFrame = 0;
    m_demuxerDone = m_finished = m_failed = m_truncated = false;
    m_pending.clear();
    m_pendingStart = 0;
}

Status WmaReader::open(const std::string& path, int outputRate, int outputChannels) {
    close();
    // The "file:" prefix and the whitelist keep a path from being taken as another protocol's URL
    // (a name such as "concat:a|b" or "http:x"), and forcing the ASF demuxer keeps arbitrary files
    // from being probed as whatever format they resemble.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + path;
    const int opened = avformat_open_input(&m_format, url.c_str(), av_find_input_format("asf"), &options);
    av_dict_free(&options);
    if (opened < 0) {
        m_format = nullptr;
        return kFailed;
    }
    m_streamIndex = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_streamIndex < 0) {
        close();
        return kFailed;
    }
    const AVStream* stream = m_format->streams[m_streamIndex];
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!IsWmaCodec(parameters->codec_id) || !codec || parameters->sample_rate <= 0 ||
        parameters->ch_layout.nb_channels <= 0) {
        close();
        return kFailed;
    }
    m_decoder = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_decoder || !m_packet || !m_frame || avcodec_parameters_to_context(m_decoder, parameters) < 0) {
        close();
        return kFailed;
    }
    m_decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(m_decoder, codec, nullptr) < 0) {
        close();
        return kFailed;
    }
    struct stat info {};
    m_truncated = stat(path.c_str(), &info) == 0 && DeclaredFileSize(path) > int64_t(info.st_size);
    m_sourceRate = parameters->sample_rate;
    m_sourceChannels = parameters->ch_layout.nb_channels;
    m_outputRate = outputRate > 0 ? outputRate : m_sourceRate;
    m_outputChannels = outputChannels > 0 ? outputChannels : m_sourceChannels;

    // The length is the header's play duration; 64-bit all the way, the caller clamps.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        m_lengthFrames = av_rescale_q(stream->duration, stream->time_base, AVRational{1, m_sourceRate});
        m_durationMs = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    } else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0) {
        m_lengthFrames = av_rescale(m_format->duration, m_sourceRate, AV_TIME_BASE);
        m_durationMs = av_rescale(m_format->duration, 1000, AV_TIME_BASE);
    }
    return kOk;
}

Status WmaReader::read(int frames, int16_t* buffer, int32_t capacity, int32_t* count) {
    *count = 0;
    if (m_failed)
        return kFailed;
    const size_t wanted = size_t(std::min(frames, capacity / m_outputChannels)) * size_t(m_outputChannels);
    if (wanted == 0)
        return kInvalidArgument;
    if (!fill(wanted)) {
        m_failed = true;
        return kFailed;
    }
    const size_t available = m_pending.size() - m_pendingStart;
    const size_t given = std::min(wanted, available);
    // A stream that decodes to nothing never allocates the buffer, and memcpy takes no null source.
    if (given > 0)
        std::memcpy(buffer, m_pending.data() + m_pendingStart, given * sizeof(int16_t));
    m_pendingStart += given;
    if (m_pendingStart >= kCompactAfter || m_pendingStart == m_pending.size()) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_pendingStart));
        m_pendingStart = 0;
    }
    *count = int32_t(given);
    return kOk;
}

bool WmaReader::fill(size_t samplesWanted) {
    while (m_pending.size() - m_pendingStart < samplesWanted && !m_finished) {
        int result = avcodec_receive_frame(m_decoder, m_frame);
        if (result == 0) {
            const bool converted = convert(m_frame);
            av_frame_unref(m_frame);
            if (!converted)
                return false;
            continue;
        }
        if (result == AVERROR_EOF) {
            m_finished = true;
            if (!drainResampler())
                return false;
            // A file cut short can demux to a clean end; only its header tells that audio is missing. The
            // failure takes the place of the last short read of a file that is damaged anyway.
            return !endedEarly();
        }
        if (result != AVERROR(EAGAIN) || m_demuxerDone)
            return false;
        result = av_read_frame(m_format, m_packet);
        if (result == AVERROR_EOF) {
            m_demuxerDone = true;
            if (avcodec_send_packet(m_decoder, nullptr) < 0)
                return false;
            continue;
        }
        if (result < 0)
            return false;
        if (m_packet->stream_index == m_streamIndex)
            result = avcodec_send_packet(m_decoder, m_packet);
        av_packet_unref(m_packet);
        if (result < 0)
            return false;
    }
    return true;
}

bool WmaReader::convert(const AVFrame* frame) {
    if (frame->nb_samples <= 0)
        return true;
    if (!m_resampler) {
        AVChannelLayout inputLayout{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&inputLayout, m_sourceChannels);
        else if (av_channel_layout_copy(&inputLayout, &frame->ch_layout) < 0)
            return false;
        AVChannelLayout outputLayout{};
        av_channel_layout_default(&outputLayout, m_outputChannels);
        const int made =
            swr_alloc_set_opts2(&m_resampler, &outputLayout, AV_SAMPLE_FMT_S16, m_outputRate, &inputLayout,
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inputLayout);
        av_channel_layout_uninit(&outputLayout);
        if (made < 0 || swr_init(m_resampler) < 0)
            return false;
    }
    // A decoder that changes rate or channels inside the stream no longer matches the converter.
    if (frame->sample_rate != m_sourceRate || frame->ch_layout.nb_channels != m_sourceChannels)
        return false;
    const int room = swr_get_out_samples(m_resampler, frame->nb_samples);
    if (room < 0)
        return false;
    const size_t before = m_pending.size();
    m_pending.resize(before + size_t(room) * size_t(m_outputChannels));
    auto* out = reinterpret_cast<uint8_t*>(m_pending.data() + before);
    const int made = swr_convert(m_resampler, &out, room, const_cast<const uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    if (made < 0) {
        m_pending.resize(before);
        return false;
    }
    m_pending.resize(before + size_t(made) * size_t(m_outputChannels));
    m_decodedFrames += frame->nb_samples;
    m_largestFrame = std::max(m_largestFrame, frame->nb_samples);
    return true;
}

bool WmaReader::drainResampler() {
    if (!m_resampler)
        return true;
    for (;;) {
        const int room = swr_get_out_samples(m_resampler, 0);
        if (room <= 0)
            return room == 0;
        const size_t before = m_pending.size();
        m_pending.resize(before + size_t(room) * size_t(m_outputChannels));
        auto* out = reinterpret_cast<uint8_t*>(m_pending.data() + before);
        const int made = swr_convert(m_resampler, &out, room, nullptr, 0);
        if (made < 0)
            return false;
        m_pending.resize(before + size_t(made) * size_t(m_outputChannels));
        if (made == 0)
            return true;
    }
}

bool WmaReader::endedEarly() const {
    if (m_truncated)
        return true;
    if (m_lengthFrames <= 0)
        return false;
    // A whole file decodes to its header length less the codec's delay: about one to two codec frames
    // plus the header's millisecond rounding. Anything shorter than that lost packets at the end.
    const int64_t slack = 4 * int64_t(std::max(m_largestFrame, 2048)) + m_sourceRate / 20;
    return m_lengthFrames - m_decodedFrames > slack;
}

} // namespace wmafile
