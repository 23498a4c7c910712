#include "engine/formats/ffmpeg/ffmpeg_library.h"
#include "engine/formats/m4a/aac_chunks.h"
#include "engine/formats/m4a/m4a_codec.h"
#include "engine/formats/m4a/m4a_input.h"
#include "engine/formats/m4a/m4a_writer.h"
#include "engine/pipeline/lossless_depth.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/stage_loops.h"

#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kChunkFrames = 4096;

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

// Runs the encoder from setting up to closing the output; `openEncoder` sets up the writer's encoder,
// `encodeStream(writer)` encodes the input and ends the stream (EncodeStream, or AAC's chunks).
template <typename OpenEncoderOf, typename EncodeStreamOf>
int RunM4aEncoder(TaskRun& run, const QString& invalidText, OpenEncoderOf openEncoder,
                  EncodeStreamOf encodeStream) {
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
    const bool encoded = encodeStream(writer);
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
        [&](M4aWriter& writer) {
            if (run.chunkThreads > 1 && AacChunksFit(*writer.encoder))
                return EncodeAacInChunks(run, writer, configure);
            return EncodeStream(run, writer, FillFloatPlanes);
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
    const auto fill = [&](const int32_t* samples, int frames, AVFrame& frame) {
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
    };
    return RunM4aEncoder(
        run, QStringLiteral("Invalid ALAC format."),
        [&](M4aWriter& writer) { return OpenEncoder(writer, AV_CODEC_ID_ALAC, task, configure); },
        [&](M4aWriter& writer) { return EncodeStream(run, writer, fill); });
}
