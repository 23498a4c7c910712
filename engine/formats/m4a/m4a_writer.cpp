#include "engine/formats/m4a/m4a_writer.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxChannels = 8;
constexpr int kIoBufferSize = 1 << 16;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int WriteToOutput(void* opaque, const uint8_t* data, int size) {
#else
int WriteToOutput(void* opaque, uint8_t* data, int size) {
#endif
    auto& sink = *static_cast<OutputSink*>(opaque);
    if (sink.writes.failed() || !sink.writes.check(WriteAll(sink.fd, data, size_t(size))))
        return AVERROR(EIO);
    return size;
}

int64_t SeekOutput(void* opaque, int64_t offset, int whence) {
    const auto& sink = *static_cast<OutputSink*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat info {};
        return fstat(sink.fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(sink.fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

// The channel layout the encoder takes for the count: the one it offers for that many channels, in the
// order of WAVE's channel mask that the pipeline keeps (FFmpeg's native order), or FFmpeg's usual
// layout of that count where it offers none, which avcodec_open2 then accepts or refuses.
bool ChooseLayout(const AVCodec& codec, int channels, AVChannelLayout& layout) {
    if (codec.ch_layouts) {
        for (const AVChannelLayout* offered = codec.ch_layouts; offered->nb_channels != 0; ++offered) {
            if (offered->nb_channels == channels)
                return Ffmpeg().av_channel_layout_copy(&layout, offered) == 0;
        }
    }
    Ffmpeg().av_channel_layout_default(&layout, channels);
    return true;
}

} // namespace

bool OpenEncoder(M4aWriter& writer, AVCodecID id, const CConversionTask& task,
                 const std::function<void(AVCodecContext&)>& configure) {
    const AVCodec* codec = Ffmpeg().avcodec_find_encoder(id);
    if (!codec || task.outputChannels < 1 || task.outputChannels > kMaxChannels || task.outputSampleRate < 1)
        return false;
    writer.encoder = Ffmpeg().avcodec_alloc_context3(codec);
    if (!writer.encoder || !ChooseLayout(*codec, task.outputChannels, writer.encoder->ch_layout))
        return false;
    writer.encoder->sample_rate = task.outputSampleRate;
    writer.encoder->time_base = AVRational{1, task.outputSampleRate};
    // MP4 keeps the codec's configuration in the sample description, not in the stream.
    writer.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    configure(*writer.encoder);
    return Ffmpeg().avcodec_open2(writer.encoder, codec, nullptr) >= 0;
}

bool OpenMuxer(M4aWriter& writer, OutputSink& sink) {
    // "ipod" is the M4A flavour of the MP4 muxer: the brand and sample descriptions iTunes and
    // players of ".m4a" files expect.
    if (Ffmpeg().avformat_alloc_output_context2(&writer.muxer, nullptr, "ipod", nullptr) < 0 || !writer.muxer)
        return false;
    auto* buffer = static_cast<uint8_t*>(Ffmpeg().av_malloc(kIoBufferSize));
    if (!buffer)
        return false;
    writer.io =
        Ffmpeg().avio_alloc_context(buffer, kIoBufferSize, 1, &sink, nullptr, WriteToOutput, SeekOutput);
    if (!writer.io) {
        Ffmpeg().av_free(buffer);
        return false;
    }
    writer.muxer->pb = writer.io;
    writer.muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    writer.stream = Ffmpeg().avformat_new_stream(writer.muxer, nullptr);
    writer.frame = Ffmpeg().av_frame_alloc();
    writer.packet = Ffmpeg().av_packet_alloc();
    if (!writer.stream || !writer.frame || !writer.packet ||
        Ffmpeg().avcodec_parameters_from_context(writer.stream->codecpar, writer.encoder) < 0)
        return false;
    writer.stream->time_base = writer.encoder->time_base;

    // The encoder's first packet starts before 0 by its delay, so the muxer writes an edit list that
    // hides the delay, and the last packet's short duration makes the list end where the input ended.
    // The list counts in the movie's time scale, by default milliseconds, which would cut up to a
    // millisecond of the end; in the audio's own rate it is exact to the sample.
    AVDictionary* options = nullptr;
    Ffmpeg().av_dict_set_int(&options, "movie_timescale", writer.encoder->sample_rate, 0);
    const int written = Ffmpeg().avformat_write_header(writer.muxer, &options);
    Ffmpeg().av_dict_free(&options);
    return written >= 0;
}

M4aWriter::~M4aWriter() {
    Ffmpeg().av_packet_free(&packet);
    Ffmpeg().av_frame_free(&frame);
    Ffmpeg().avformat_free_context(muxer);
    if (io) {
        Ffmpeg().av_freep(&io->buffer);
        Ffmpeg().avio_context_free(&io);
    }
    Ffmpeg().avcodec_free_context(&encoder);
}

bool M4aWriter::writePacket(AVPacket& coded) {
    coded.stream_index = stream->index;
    Ffmpeg().av_packet_rescale_ts(&coded, encoder->time_base, stream->time_base);
    return Ffmpeg().av_interleaved_write_frame(muxer, &coded) >= 0;
}

bool M4aWriter::writePackets() {
    for (;;) {
        const int received = Ffmpeg().avcodec_receive_packet(encoder, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0 || !writePacket(*packet))
            return false;
    }
}

bool M4aWriter::encode(AVFrame* filled) {
    if (filled) {
        filled->pts = nextPts;
        nextPts += filled->nb_samples;
    }
    return Ffmpeg().avcodec_send_frame(encoder, filled) >= 0 && writePackets();
}

void FillFloatPlanes(const int32_t* samples, int frames, AVFrame& frame) {
    constexpr float kSampleScale = 1.0f / 2147483648.0f;
    const int channels = frame.ch_layout.nb_channels;
    for (int channel = 0; channel < channels; ++channel) {
        auto* plane = reinterpret_cast<float*>(frame.extended_data[channel]);
        for (int i = 0; i < frames; ++i)
            plane[i] = static_cast<float>(samples[i * channels + channel]) * kSampleScale;
    }
}
