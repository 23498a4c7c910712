// The M4A writer that the AAC and ALAC encoder stages share, and AAC's chunked path with them: an
// FFmpeg encoder and the M4A muxer writing through the created output's descriptor.
#pragma once

#include "engine/formats/ffmpeg/ffmpeg_library.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/task_run.h"

#include <functional>

// Where the muxer's bytes go: the created output, through the write check, so the first failed write
// is reported once. The muxer seeks back at the end to fill in the sizes of the media data and of the
// index.
struct OutputSink {
    int fd;
    OutputWriteCheck& writes;
};

// The encoder, the muxer and what passes between them, freed together. A chunk's encoder has no muxer.
struct M4aWriter {
    AVCodecContext* encoder = nullptr;
    AVFormatContext* muxer = nullptr;
    AVIOContext* io = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t nextPts = 0;

    M4aWriter() = default;
    M4aWriter(const M4aWriter&) = delete;
    M4aWriter& operator=(const M4aWriter&) = delete;
    ~M4aWriter();

    // Hands every packet the encoder has ready to the muxer. False on an encoder or write failure.
    bool writePackets();
    // Hands one coded packet, its times in the encoder's time base, to the muxer, which takes its data.
    // False on a write failure.
    bool writePacket(AVPacket& coded);
    // The frame's planes hold `frames` frames already; null ends the stream.
    bool encode(AVFrame* filled);
};

// Sets up the encoder named by `id` for the task's output rate and channels, with `configure` setting
// its format and rate. False when FFmpeg refuses any of it.
bool OpenEncoder(M4aWriter& writer, AVCodecID id, const CConversionTask& task,
                 const std::function<void(AVCodecContext&)>& configure);

// The M4A muxer over the output's descriptor, with the header written. False when FFmpeg refuses it or
// a write fails.
bool OpenMuxer(M4aWriter& writer, OutputSink& sink);

// Puts `frames` interleaved full-scale frames into the float planes of `frame`, as the AAC encoder
// takes them.
void FillFloatPlanes(const int32_t* samples, int frames, AVFrame& frame);
