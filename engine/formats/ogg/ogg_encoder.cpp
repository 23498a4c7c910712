#include "engine/ansi_path.h"
#include "engine/formats/ogg/ogg_codec.h"
#include "engine/formats/opus/opus_channel_order.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/stage_loops.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace {

constexpr uint32_t kChunkFrames = 4096;
// The Vorbis identification header holds the channel count in one byte.
constexpr int kMaxChannels = 255;
constexpr float kSampleScale = 1.0f / 2147483648.0f;

// One Vorbis stream in one Ogg logical bitstream, written page by page to a file descriptor.
// Lives on the encoder thread for one task. Every write reports failure; after the first failure
// nothing more is written.
class VorbisStreamWriter {
public:
    // `info` must be set up for encoding and outlive the writer.
    VorbisStreamWriter(vorbis_info& info, int fd) : m_fd(fd), m_channels(info.channels) {
        vorbis_comment_init(&m_comment);
        vorbis_analysis_init(&m_dsp, &info);
        vorbis_block_init(&m_dsp, &m_block);
        // A serial drawn per stream from the system's generator: streams encoded in the same second
        // differ, so they can be chained or multiplexed, and the generator is safe on any thread.
        ogg_stream_init(&m_stream, static_cast<int>(QRandomGenerator::system()->generate()));
    }
    ~VorbisStreamWriter() {
        ogg_stream_clear(&m_stream);
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
        vorbis_comment_clear(&m_comment);
    }
    VorbisStreamWriter(const VorbisStreamWriter&) = delete;
    VorbisStreamWriter& operator=(const VorbisStreamWriter&) = delete;

    // The identification, the empty comment and the codebook headers, each flushed to pages of its own
    // so that audio starts on a fresh page.
    bool writeHeaders() {
        ogg_packet identification;
        ogg_packet comment;
        ogg_packet codebooks;
        vorbis_analysis_headerout(&m_dsp, &m_comment, &identification, &comment, &codebooks);
        ogg_stream_packetin(&m_stream, &identification);
        ogg_stream_packetin(&m_stream, &comment);
        ogg_stream_packetin(&m_stream, &codebooks);
        ogg_page page;
        while (ogg_stream_flush(&m_stream, &page) != 0) {
            if (!writePage(page))
                return false;
        }
        return true;
    }

    // Interleaved samples of every channel; a trailing partial frame is dropped.
    bool encode(const int32_t* samples, uint32_t count) {
        const uint32_t frames = count / static_cast<uint32_t>(m_channels);
        // libvorbis takes a write of zero frames as the end of the input, which finish() declares.
        if (frames == 0)
            return true;
        float** buffer = vorbis_analysis_buffer(&m_dsp, static_cast<int>(frames));
        // Vorbis I takes three to eight channels in its own order (Opus's family 1 took it over); the
        // pipeline keeps WAVE's.
        for (int channel = 0; channel < m_channels; ++channel) {
            const int32_t* in =
                samples + (m_channels <= 8 ? PipelineChannelOfOpus(m_channels, channel) : channel);
            float* out = buffer[channel];
            for (uint32_t frame = 0; frame < frames; ++frame, in += m_channels)
                out[frame] = static_cast<float>(*in) * kSampleScale;
        }
        vorbis_analysis_wrote(&m_dsp, static_cast<int>(frames));
        return drain();
    }

    // End of input: the last blocks and the end-of-stream page.
    bool finish() {
        vorbis_analysis_wrote(&m_dsp, 0);
        return drain();
    }

private:
    bool drain() {
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1) {
                ogg_stream_packetin(&m_stream, &packet);
                ogg_page page;
                while (!m_endWritten && ogg_stream_pageout(&m_stream, &page) != 0) {
                    if (!writePage(page))
                        return false;
                    m_endWritten = ogg_page_eos(&page) != 0;
                }
            }
        }
        return true;
    }

    bool writePage(const ogg_page& page) {
        return WriteAll(m_fd, page.header, static_cast<size_t>(page.header_len)) &&
               WriteAll(m_fd, page.body, static_cast<size_t>(page.body_len));
    }

    const int m_fd;
    const int m_channels;
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    ogg_stream_state m_stream;
    bool m_endWritten = false;
};

// Encodes the task's input into an open output. False after a write failure.
bool EncodeStream(TaskRun& run, vorbis_info& info, int fd) {
    VorbisStreamWriter writer(info, fd);
    if (!writer.writeHeaders())
        return false;

    const uint32_t chunkSize =
        stage::SamplesThatFit(*run.task.encoderInput, static_cast<uint32_t>(info.channels), kChunkFrames);
    std::vector<int32_t> chunk(chunkSize);
    const bool encoded =
        stage::RunEncoderLoop(run, chunkSize, chunk.data(),
                              [&](const int32_t* samples, uint32_t n) { return writer.encode(samples, n); });
    // A cancelled run still ends its stream properly; a failed write leaves the file as it is.
    return encoded && writer.finish();
}

} // namespace

int EncodeOgg(TaskRun& run) {
    CConversionTask& task = run.task;
    const float quality = static_cast<float>(run.control->settings.oggQuality) / 10.0f;

    vorbis_info info;
    vorbis_info_init(&info);
    const bool channelsValid = task.outputChannels >= 1 && task.outputChannels <= kMaxChannels;
    if (!channelsValid || task.outputSampleRate < 1 ||
        vorbis_encode_init_vbr(&info, task.outputChannels, task.outputSampleRate, quality) != 0) {
        vorbis_info_clear(&info);
        run.postError(QStringLiteral("Invalid Ogg Vorbis format."));
        run.control->stop();
        return 0;
    }

    const int fd = CreateOutputFile(run);
    if (fd < 0) {
        vorbis_info_clear(&info);
        return FailOutputCreation(run);
    }

    OutputWriteCheck writes(run);
    writes.check(EncodeStream(run, info, fd));
    vorbis_info_clear(&info);
    // A failing close can be the first report of a write that did not reach the disk.
    writes.check(::close(fd) == 0);
    run.control->reportProgress(task, true);
    return writes.failed() ? 0 : 1;
}
