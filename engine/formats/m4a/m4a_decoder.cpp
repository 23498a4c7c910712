#include "engine/formats/ffmpeg/ffmpeg_frames.h"
#include "engine/formats/m4a/m4a_codec.h"
#include "engine/formats/m4a/m4a_input.h"
#include "engine/pipeline/open_failure.h"
#include "engine/pipeline/source_damage.h"

#include <cerrno>
#include <vector>

namespace {

constexpr int kMaxChannels = 8;

// The stream's frames with the encoder delay already trimmed by the decoder (the demuxer turns the
// edit list's start into the packets' skip-samples note); the end of the edit list is applied by the
// sink, because the demuxer passes the last packet on whole, padding and all.
int DecodeStream(TaskRun& run, M4aInput& input, FfmpegDecoder& decoder) {
    const int channels = decoder.codec->ch_layout.nb_channels;
    FrameSink sink(run, channels, input.presentedFrames());
    bool stopped = false;
    bool ended = false;
    while (!ended && run.isRunning()) {
        const int read = Ffmpeg().av_read_frame(input.format(), decoder.packet);
        if (read == AVERROR_EOF) {
            ended = true;
            Ffmpeg().avcodec_send_packet(decoder.codec, nullptr); // drains what the decoder holds
        } else if (read < 0) {
            PostSourceDamaged(run);
            return 0;
        } else {
            const bool ours = decoder.packet->stream_index == input.streamIndex();
            const int sent = ours ? Ffmpeg().avcodec_send_packet(decoder.codec, decoder.packet) : 0;
            Ffmpeg().av_packet_unref(decoder.packet);
            if (sent < 0) {
                PostSourceDamaged(run);
                return 0;
            }
        }
        const int drained = DrainFrames(decoder, channels, stopped,
                                        [&sink](const AVFrame& frame) { return sink.take(frame); });
        if (stopped)
            return 1; // `running` dropped: a cancel or another stage's failure, not ours to report
        if (drained < 0) {
            PostSourceDamaged(run);
            return 0;
        }
    }
    if (ended && !sink.complete()) {
        PostSourceDamaged(run);
        return 0;
    }
    return 1;
}

} // namespace

int DecodeM4a(TaskRun& run) {
    QString missing;
    if (!LoadFfmpeg(&missing)) {
        run.postError(FfmpegMissingText(missing));
        return 0;
    }
    M4aInput input;
    const int opened = input.open(run.task.sourcePath);
    if (opened == AVERROR(ENOENT) || opened == AVERROR(EACCES) || opened == AVERROR(EISDIR)) {
        run.postError(CouldNotOpenFileText(run.task.sourcePath));
        return 0;
    }
    const AVCodec* codec = opened < 0 ? nullptr : Ffmpeg().avcodec_find_decoder(input.parameters().codec_id);
    FfmpegDecoder decoder;
    decoder.codec = codec ? Ffmpeg().avcodec_alloc_context3(codec) : nullptr;
    decoder.packet = Ffmpeg().av_packet_alloc();
    decoder.frame = Ffmpeg().av_frame_alloc();
    if (!decoder.codec || !decoder.packet || !decoder.frame ||
        Ffmpeg().avcodec_parameters_to_context(decoder.codec, &input.parameters()) < 0 ||
        Ffmpeg().avcodec_open2(decoder.codec, codec, nullptr) < 0 ||
        decoder.codec->ch_layout.nb_channels < 1 || decoder.codec->ch_layout.nb_channels > kMaxChannels) {
        run.postError(QStringLiteral("Invalid Format!"));
        return 0;
    }
    return DecodeStream(run, input, decoder);
}
