// Reading one WMA file: ASF demuxing and decoding with FFmpeg, converted to interleaved 16-bit PCM in
// the caller's format. Owned by one component instance and used by one thread at a time.
#pragma once

#include "platform/wma_component/wma_file_interface.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace wmafile {

class WmaReader {
public:
    WmaReader() = default;
    WmaReader(const WmaReader&) = delete;
    WmaReader& operator=(const WmaReader&) = delete;
    ~WmaReader();

    // Opens `path` (UTF-8). A rate or channel count of 0 means the file's own.
    Status open(const std::string& path, int outputRate, int outputChannels);
    // At most `frames` frames into `buffer`; `*count` 0 at the end of the stream.
    Status read(int frames, int16_t* buffer, int32_t capacity, int32_t* count);
    void close();

    int sampleRate() const { return m_sourceRate; }
    int channels() const { return m_sourceChannels; }
    int64_t lengthFrames() const { return m_lengthFrames; }
    int64_t durationMs() const { return m_durationMs; }

private:
    bool fill(size_t samplesWanted);
    bool convert(const AVFrame* frame);
    bool drainResampler();
    bool endedEarly() const;

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_decoder = nullptr;
    SwrContext* m_resampler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_streamIndex = -1;
    int m_sourceRate = 0;
    int m_sourceChannels = 0;
    int m_outputRate = 0;
    int m_outputChannels = 0;
    int64_t m_lengthFrames = 0;
    int64_t m_durationMs = 0;
    int64_t m_decodedFrames = 0; // at the source's rate, to tell a cut-off file from a whole one
    int m_largestFrame = 0;
    bool m_demuxerDone = false;
    bool m_finished = false;
    bool m_failed = false;
    bool m_truncated = false; // shorter than its header declares
    // Converted samples not yet handed out: [m_pendingStart, size).
    std::vector<int16_t> m_pending;
    size_t m_pendingStart = 0;
};

} // namespace wmafile
