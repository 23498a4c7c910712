// An opened ".m4a" file's first audio stream, as the decoder and the properties reader see it: the
// mov demuxer of FFmpeg only, whatever the file's bytes look like to FFmpeg's probing. Used once
// LoadFfmpeg succeeded.
#pragma once

#include <QString>
#include <cstdint>

struct AVCodecParameters;
struct AVFormatContext;

class M4aInput {
public:
    M4aInput() = default;
    ~M4aInput();
    M4aInput(const M4aInput&) = delete;
    M4aInput& operator=(const M4aInput&) = delete;

    // 0, or FFmpeg's (negative) error code when the file is no MP4 file or holds no audio stream.
    int open(const QString& path);

    AVFormatContext* format() const { return m_format; }
    int streamIndex() const { return m_stream; }
    const AVCodecParameters& parameters() const;
    // The frames the file presents, after its edit list took away the encoder delay and the padding
    // of the last packet; 0 when the file does not tell.
    int64_t presentedFrames() const;
    // The depth an Apple Lossless stream was encoded with, from its configuration; 0 for any other.
    uint32_t losslessBits() const;

private:
    AVFormatContext* m_format = nullptr;
    int m_stream = -1;
};
