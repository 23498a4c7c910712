#include "engine/formats/ffmpeg/ffmpeg_library.h"
#include "engine/formats/m4a/m4a_codec.h"
#include "engine/formats/m4a/m4a_input.h"
#include "engine/pipeline/lossless_depth.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/stage_loops.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kChunkFrames = 4096;
constexpr int kMaxChannels = 8;
constexpr int kIoBufferSize = 1 << 16;
constexpr float kSampleScale = 1.0f / 2147483648.0f;

// Where the muxer's bytes go: the created output, through the write check, so the first failed write
// is reported once. The muxer seeks back at the end to fill in the sizes of the media data and of the
// index.
struct OutputSink {
    int fd;
    OutputWriteCheck& writes;
};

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

// The encoder, the muxer and what passes between them, freed together.
struct M4aWriter {
    AVCodecContext* encoder = nullptr;
    AVFormatContext* muxer = nullptr;
    AVIOContext* io = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t nextPts = 0;

    ~M4aWriter() {
        Ffmpeg().av_packet_free(&packet);
        Ffmpeg().av_frame_free(&frame);
        Ffmpeg().avformat_free_context(muxer);
        if (io) {
            Ffmpeg().av_freep(&io->buffer);
            Ffmpeg().avio_context_free(&io);
        }
        Ffmpeg().avcodec_free_context(&encoder);
    }

    // Hands every packet the encoder has ready to the muxer. False on an encoder or write failure.
    bool writePackets() {
        for (;;) {
            const int received = Ffmpeg().avcodec_receive_packet(encoder, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return false;
            packet->stream_index = stream->index;
            Ffmpeg().av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            if (Ffmpeg().av_interleaved_write_frame(muxer, packet) < 0)
                return false;
        }
    }

    // The frame's planes hold `frames` frames already; null ends the stream.
    bool encode(AVFrame* filled) {
        if (filled) {
            filled->pts = nextPts;
            nextPts += filled->nb_samples;
        }
        return Ffmpeg().avcodec_send_frame(encoder, filled) >= 0 && writePackets();
    }
};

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

// Sets up the encoder named by `id`, with `configure` setting its format and rate. False when FFmpeg
// refuses any of it.
template <typename Configure>
bool OpenEncoder(M4aWriter& writer, AVCodecID id, const CConversionTask& task, Configure configure) {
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

// The M4A muxer over the output's descriptor, with the header written. False when FFmpeg refuses it or
// a write fails.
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

// Encodes the task's input frame by frame in the encoder's frame size; `fill(samples, frames, frame)`
// puts `frames` interleaved frames into the frame's planes. A cancelled run still ends its stream
// properly, so the file is whole up to where it stopped. False after an encoder or write failure.
template <typename Fill> bool EncodeStream(TaskRun& run, M4aWriter& writer, Fill fill) {
    const int channels = run.task.outputChannels;
    const int frameSize = writer.encoder->frame_size > 0 ? writer.encoder->frame_size : int(kChunkFrames);
    const uint32_t chunkSize =
        stage::SamplesThatFit(*run.task.encoderInput, static_cast<uint32_t>(channels), kChunkFrames);
    std::vector<int32_t> chunk(chunkSize);
    std::vector<int32_t> pending;

    // Sends the first `frames` pending frames as one frame of the encoder.
    const auto send = [&](int frames) {
        AVFrame* frame = writer.frame;
        Ffmpeg().av_frame_unref(frame);
        frame->format = writer.encoder->sample_fmt;
        frame->sample_rate = writer.encoder->sample_rate;
        frame->nb_samples = frames;
        if (Ffmpeg().av_channel_layout_copy(&frame->ch_layout, &writer.encoder->ch_layout) < 0 ||
            Ffmpeg().av_frame_get_buffer(frame, 0) < 0)
            return false;
        fill(pending.data(), frames, *frame);
        pending.erase(pending.begin(), pending.begin() + ptrdiff_t(frames) * channels);
        return writer.encode(frame);
    };

    const bool encoded =
        stage::RunEncoderLoop(run, chunkSize, chunk.data(), [&](const int32_t* samples, uint32_t count) {
            // A trailing partial frame is dropped.
            const uint32_t whole = count - count % static_cast<uint32_t>(channels);
            pending.insert(pending.end(), samples, samples + whole);
            while (pending.size() >= size_t(frameSize) * size_t(channels)) {
                if (!send(frameSize))
                    return false;
            }
            return true;
        });
    bool ended = encoded;
    // Both encoders take a shorter last frame.
    if (ended && !pending.empty())
        ended = send(static_cast<int>(pending.size() / size_t(channels)));
    ended = ended && writer.encode(nullptr);
    // The trailer (the index) is written even after a failure, so FFmpeg lets go of what it holds; a
    // failed write has been reported already and leaves the file as it is.
    const bool trailer = Ffmpeg().av_write_trailer(writer.muxer) >= 0;
    return ended && trailer;
}

// Runs the encoder from setting up to closing the output; `openEncoder` sets up the writer's encoder.
template <typename OpenEncoderOf, typename Fill>
int RunM4aEncoder(TaskRun& run, const QString& invalidText, OpenEncoderOf openEncoder, Fill fill) {
    CConversionTask& task = run.task;
    QString missing;
    if (!LoadFfmpeg(&missing)) {
        run.postError(FfmpegMissingText(missing));
        run.control->stop();
        return 0;
    }
    M4aWriter writer;
    if (!openEncoder(writer)) {
        run.postError(invalidText);
        run.control->stop();
        return 0;
    }
    const int fd = CreateOutputFile(run);
    if (fd < 0)
        return FailOutputCreation(run);
    OutputWriteCheck writes(run);
    OutputSink sink{fd, writes};
    if (!OpenMuxer(writer, sink)) {
        // A refused write has been reported by the write check already.
        if (!writes.failed()) {
            run.postError(invalidText);
            run.control->stop();
        }
        ::close(fd);
        return 0;
    }
    const bool encoded = EncodeStream(run, writer, fill);
    if (!encoded && !writes.failed())
        writes.fail();
    // A failing close can be the first report of a write that did not reach the disk.
    writes.check(::close(fd) == 0);
    run.control->reportProgress(task, true);
    return writes.failed() ? 0 : 1;
}

} // namespace

int EncodeAac(TaskRun& run) {
    const OutputSettings& settings = run.control->settings;
    const CConversionTask& task = run.task;
    const auto configure = [&](AVCodecContext& encoder) {
        encoder.sample_fmt = AV_SAMPLE_FMT_FLTP;
        if (settings.aacVbr != 0) {
            // The encoder's quality scale is useful from about 0.1 to 2; steps of 0.4 spread the five
            // settings over it, each giving a bigger file than the one below.
            encoder.flags |= AV_CODEC_FLAG_QSCALE;
            encoder.global_quality = static_cast<int>(FF_QP2LAMBDA * 0.4 * settings.aacQuality);
        } else {
            // The setting is per stereo pair, so that one value sounds alike for any channel count.
            encoder.bit_rate = int64_t(settings.aacBitrate) * 1000 * task.outputChannels / 2;
        }
    };
    return RunM4aEncoder(
        run, QStringLiteral("Invalid AAC format."),
        [&](M4aWriter& writer) { return OpenEncoder(writer, AV_CODEC_ID_AAC, task, configure); },
        [](const int32_t* samples, int frames, AVFrame& frame) {
            const int channels = frame.ch_layout.nb_channels;
            for (int channel = 0; channel < channels; ++channel) {
                auto* plane = reinterpret_cast<float*>(frame.extended_data[channel]);
                for (int i = 0; i < frames; ++i)
                    plane[i] = static_cast<float>(samples[i * channels + channel]) * kSampleScale;
            }
        });
}

int EncodeAlac(TaskRun& run) {
    const CConversionTask& task = run.task;
    const uint32_t bits = LosslessOutputBits(task);
    SampleReducer reducer(bits, LosslessNeedsDither(task, bits) || run.gain != 1.0);
    run.writtenPcmHashed = run.verifyOutput;
    std::vector<int32_t> reduced;
    const auto configure = [bits](AVCodecContext& encoder) {
        // 24-bit samples go in left-justified in 32 bits, as FFmpeg's ALAC encoder takes them.
        encoder.sample_fmt = bits == 16 ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S32P;
        encoder.bits_per_raw_sample = static_cast<int>(bits);
    };
    return RunM4aEncoder(
        run, QStringLiteral("Invalid ALAC format."),
        [&](M4aWriter& writer) { return OpenEncoder(writer, AV_CODEC_ID_ALAC, task, configure); },
        [&](const int32_t* samples, int frames, AVFrame& frame) {
            const int channels = frame.ch_layout.nb_channels;
            reduced.resize(size_t(frames) * size_t(channels));
            reducer.reduce(samples, reduced.data(), reduced.size());
            if (run.verifyOutput)
                run.writtenPcm.addRightJustified(reduced.data(), reduced.size(), bits);
            const uint32_t shift = 32 - bits;
            for (int channel = 0; channel < channels; ++channel) {
                if (bits == 16) {
                    auto* plane = reinterpret_cast<int16_t*>(frame.extended_data[channel]);
                    for (int i = 0; i < frames; ++i)
                        plane[i] = static_cast<int16_t>(reduced[size_t(i * channels + channel)]);
                } else {
                    auto* plane = reinterpret_cast<int32_t*>(frame.extended_data[channel]);
                    for (int i = 0; i < frames; ++i)
                        plane[i] = static_cast<int32_t>(
                            static_cast<uint32_t>(reduced[size_t(i * channels + channel)]) << shift);
                }
            }
        });
}
