#include "platform/wma_component/wma_writer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace wmafile {

namespace {

constexpr int kIoBufferSize = 1 << 16;
// ASF packet sizing (see open): the muxer's default packet size, and generous allowances for the
// header of each payload and of each packet.
constexpr int kPreferredPacketSize = 3200;
constexpr int kPayloadOverhead = 32;
constexpr int kPacketOverhead = 16;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int WriteToDescriptor(void* opaque, const uint8_t* data, int size) {
#else
int WriteToDescriptor(void* opaque, uint8_t* data, int size) {
#endif
    const int fd = *static_cast<const int*>(opaque);
    int left = size;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        data += written;
        left -= int(written);
    }
    return size;
}

// The ASF muxer seeks back at the end to put the final duration and packet count into the header.
int64_t SeekDescriptor(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<const int*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat info {};
        return fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

} // namespace

WmaWriter::~WmaWriter() {
    close();
}

void WmaWriter::release() {
    avcodec_free_context(&m_encoder);
    swr_free(&m_resampler);
    if (m_queue) {
        av_audio_fifo_free(m_queue);
        m_queue = nullptr;
    }
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    if (m_converted) {
        av_freep(&m_converted[0]);
        av_freep(&m_converted);
    }
    m_convertedCapacity = 0;
    avformat_free_context(m_format);
    m_format = nullptr;
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_failed = false;
    m_framesEncoded = 0;
}

Status WmaWriter::open(const std::string& path, const WmaProfile& profile, int inputRate, int inputChannels) {
    close();
    // O_EXCL makes "never replace an existing file" a property of the create itself: a file that
    // appears between the caller's check and this call is refused, not truncated.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return kFailed;
    m_profile = profile;
    m_inputRate = inputRate > 0 ? inputRate : profile.sampleRate;
    m_inputChannels = inputChannels > 0 ? inputChannels : profile.channels;

    const auto fail = [&] {
        release();
        // The file is ours and holds no audio yet; leaving an empty or headerless WMA behind helps nobody.
        ::unlink(path.c_str());
        return kFailed;
    };

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec || avformat_alloc_output_context2(&m_format, nullptr, "asf", nullptr) < 0 || !m_format)
        return fail();
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!ioBuffer)
        return fail();
    m_io = avio_alloc_context(ioBuffer, kIoBufferSize, 1, &m_fd, nullptr, WriteToDescriptor, SeekDescriptor);
    if (!m_io) {
        av_free(ioBuffer);
        return fail();
    }
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVStream* stream = avformat_new_stream(m_format, nullptr);
    m_encoder = avcodec_alloc_context3(codec);
    if (!stream || !m_encoder)
        return fail();
    m_encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    m_encoder->sample_rate = profile.sampleRate;
    av_channel_layout_default(&m_encoder->ch_layout, profile.channels);
    m_encoder->bit_rate = int64_t(profile.kbps) * 1000;
    m_encoder->time_base = AVRational{1, profile.sampleRate};
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_encoder, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, m_encoder) < 0)
        return fail();
    stream->time_base = m_encoder->time_base;
    m_frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 2048;

    AVChannelLayout inputLayout{};
    av_channel_layout_default(&inputLayout, m_inputChannels);
    const int made =
        swr_alloc_set_opts2(&m_resampler, &m_encoder->ch_layout, m_encoder->sample_fmt, profile.sampleRate,
                            &inputLayout, AV_SAMPLE_FMT_S16, m_inputRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    if (made < 0 || swr_init(m_resampler) < 0)
        return fail();

    m_queue = av_audio_fifo_alloc(m_encoder->sample_fmt, profile.channels, m_frameSize * 4);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_queue || !m_packet || !m_frame)
        return fail();
    m_frame->format = m_encoder->sample_fmt;
    m_frame->sample_rate = profile.sampleRate;
    m_frame->nb_samples = m_frameSize;
    if (av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout) < 0 ||
        av_frame_get_buffer(m_frame, 0) < 0)
        return fail();

    // The muxer pads every ASF packet to its fixed size, and its default of 3200 bytes holds only one
    // block of the higher rates (1857 bytes at 320 kbit/s): files came out 70% larger than the profile's
    // rate. A size that takes whole blocks, with room for the per-payload headers, wastes almost nothing.
    const int block = std::max(m_encoder->block_align, 1);
    const int blocksPerPacket = std::max(1, kPreferredPacketSize / (block + kPayloadOverhead));
    const int packetSize =
        std::clamp(blocksPerPacket * (block + kPayloadOverhead) + kPacketOverhead, 100, 65536);
    AVDictionary* muxerOptions = nullptr;
    av_dict_set_int(&muxerOptions, "packet_size", packetSize, 0);
    const int headerWritten = avformat_write_header(m_format, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (headerWritten < 0 || m_io->error < 0)
        return fail();
    return kOk;
}

Status WmaWriter::write(const int16_t* samples, int32_t count) {
    if (!isOpen())
        return kNotOpen;
    if (count < 0 || count % m_inputChannels != 0 || (count > 0 && !samples))
        return kInvalidArgument;
    if (m_failed)
        return kFailed;
    // In slices, so that one huge call does not need a scratch buffer as large as itself.
    constexpr int kSliceFrames = 1 << 15;
    const int totalFrames = count / m_inputChannels;
    for (int done = 0; done < totalFrames; done += kSliceFrames) {
        const int inputFrames = std::min(kSliceFrames, totalFrames - done);
        const int room = swr_get_out_samples(m_resampler, inputFrames);
        if (room < 0 || !reserveConverted(room)) {
            m_failed = true;
            return kFailed;
        }
        const auto* input = reinterpret_cast<const uint8_t*>(samples + int64_t(done) * m_inputChannels);
        const int made = swr_convert(m_resampler, m_converted, room, &input, inputFrames);
        if (made < 0 ||
            (made > 0 && av_audio_fifo_write(m_queue, reinterpret_cast<void**>(m_converted), made) < made) ||
            !encodeQueued(false)) {
            m_failed = true;
            return kFailed;
        }
    }
    return kOk;
}

bool WmaWriter::reserveConverted(int frames) {
    if (frames <= m_convertedCapacity)
        return true;
    if (m_converted) {
        av_freep(&m_converted[0]);
        av_freep(&m_converted);
    }
    m_convertedCapacity = 0;
    if (av_samples_alloc_array_and_samples(&m_converted, nullptr, m_profile.channels, frames,
                                           m_encoder->sample_fmt, 0) < 0)
        return false;
    m_convertedCapacity = frames;
    return true;
}

bool WmaWriter::encodeQueued(bool final) {
    while (av_audio_fifo_size(m_queue) >= m_frameSize || (final && av_audio_fifo_size(m_queue) > 0)) {
        const int frames = std::min(av_audio_fifo_size(m_queue), m_frameSize);
        // The encoder may still hold the previous frame's buffer; this gives us a fresh one if so.
        m_frame->nb_samples = m_frameSize;
        if (av_frame_make_writable(m_frame) < 0)
            return false;
        m_frame->nb_samples = frames;
        if (av_audio_fifo_read(m_queue, reinterpret_cast<void**>(m_frame->data), frames) < frames)
            return false;
        m_frame->pts = m_framesEncoded;
        m_framesEncoded += frames;
        if (!sendFrame(m_frame))
            return false;
    }
    return true;
}

bool WmaWriter::sendFrame(const AVFrame* frame) {
    if (avcodec_send_frame(m_encoder, frame) < 0)
        return false;
    for (;;) {
        const int received = avcodec_receive_packet(m_encoder, m_packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        m_packet->stream_index = 0;
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_format->streams[0]->time_base);
        const int written = av_write_frame(m_format, m_packet);
        av_packet_unref(m_packet);
        if (written < 0 || m_io->error < 0)
            return false;
    }
}

Status WmaWriter::close() {
    if (!isOpen())
        return kOk;
    bool ok = !m_failed;
    if (ok) {
        // What the resampler still holds, then a last short frame (the codec pads it), then the codec's
        // own delay.
        const int room = swr_get_out_samples(m_resampler, 0);
        ok = room >= 0 && reserveConverted(room);
        if (ok && room > 0) {
            const int made = swr_convert(m_resampler, m_converted, room, nullptr, 0);
            ok = made >= 0 &&
                 (made == 0 ||
                  av_audio_fifo_write(m_queue, reinterpret_cast<void**>(m_converted), made) >= made);
        }
        ok = ok && encodeQueued(true) && sendFrame(nullptr);
    }
    // The trailer runs even after a failure: the muxer frees its index there, and a partly written file
    // gets as complete a header as the disk allows.
    ok = av_write_trailer(m_format) >= 0 && ok;
    avio_flush(m_io);
    ok = ok && m_io->error >= 0;
    const int fd = m_fd;
    m_fd = -1;
    ok = ::close(fd) == 0 && ok;
    release();
    return ok ? kOk : kFailed;
}

} // namespace wmafile
