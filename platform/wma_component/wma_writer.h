// Writing one WMA file: 16-bit PCM in the caller's format, converted to the profile's format, encoded as
// WMA v2 and muxed into ASF with FFmpeg. The file is created exclusively and written through our own
// descriptor. Owned by one component instance and used by one thread at a time.
#pragma once

#include "platform/wma_component/wma_file_interface.h"
#include "platform/wma_component/wma_profiles.h"

#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct AVAudioFifo;
struct SwrContext;

namespace wmafile {

class WmaWriter {
public:
    WmaWriter() = default;
    WmaWriter(const WmaWriter&) = delete;
    WmaWriter& operator=(const WmaWriter&) = delete;
    ~WmaWriter();

    // Creates `path` (UTF-8); kFailed when it exists or cannot be made. A rate or channel count of 0
    // means the profile's own.
    Status open(const std::string& path, const WmaProfile& profile, int inputRate, int inputChannels);
    Status write(const int16_t* samples, int32_t count);
    // Flushes the encoder and writes the trailer; releases everything whatever happens.
    Status close();

    bool isOpen() const { return m_fd >= 0; }
    int inputChannels() const { return m_inputChannels; }
    int sampleRate() const { return m_profile.sampleRate; }
    int channels() const { return m_profile.channels; }
    int64_t framesWritten() const { return m_framesEncoded; }

private:
    bool reserveConverted(int frames);
    bool encodeQueued(bool final);
    bool sendFrame(const AVFrame* frame);
    void release();

    WmaProfile m_profile;
    int m_fd = -1;
    bool m_failed = false;
    int m_inputRate = 0;
    int m_inputChannels = 0;
    int m_frameSize = 0;
    int64_t m_framesEncoded = 0; // at the profile's rate; the next frame's timestamp
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVCodecContext* m_encoder = nullptr;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_queue = nullptr; // converted samples waiting for a whole codec frame
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    uint8_t** m_converted = nullptr; // conversion scratch, m_convertedCapacity frames per plane
    int m_convertedCapacity = 0;
};

} // namespace wmafile
