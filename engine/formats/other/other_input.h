// An opened file of the other audio that only FFmpeg reads (APE, WavPack, AIFF, DSD, TAK, Musepack,
// TTA, WMA Lossless, AC-3, DTS, and the audio of Matroska, MP4, AVI and other videos), as the decoder
// and the properties reader see it: one chosen audio stream of it, opened with FFmpeg's probing
// bounded in bytes and in time, by the demuxers of audio and video containers only and from local
// files only, so that a damaged or hostile file can neither hang a reading thread nor make FFmpeg
// reach for another file or the network. Used once LoadFfmpeg succeeded.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>

struct AVCodecParameters;
struct AVFormatContext;
struct AVStream;

// DSD is decoded to PCM at this rate (then resampled to the output's, as any source is).
inline constexpr int kDsdPcmRate = 88200;

class OtherInput {
public:
    // What open() found, beyond FFmpeg's own errors.
    enum Result { Opened = 0, NotOpened, NoAudioStream, NoSuchStream, TimedOut };

    OtherInput() = default;
    ~OtherInput();
    OtherInput(const OtherInput&) = delete;
    OtherInput& operator=(const OtherInput&) = delete;

    // `chosenStream` counts the file's audio streams from 1; 0 takes the file's default one.
    // `keepGoing`, when given, is polled by FFmpeg's blocking reads for the whole life of the input, on
    // the thread that reads (a cancelled task's decoder stops inside a read too).
    Result open(const QString& path, int chosenStream, std::function<bool()> keepGoing = {});
    // The FFmpeg error of a NotOpened result (AVERROR(ENOENT) for a missing file...).
    int error() const { return m_error; }

    AVFormatContext* format() const { return m_format; }
    int streamIndex() const { return m_stream; }
    const AVStream& stream() const;
    const AVCodecParameters& parameters() const;
    // The demuxer's short name ("ape", "matroska,webm", "mov,mp4,m4a,3gp,3g2,mj2").
    QString demuxerName() const;

    bool isDsd() const;
    // The rate the decoder delivers: the stream's, or kDsdPcmRate for DSD.
    int decodedRate() const;
    // The frames of the stream at decodedRate(); 0 when the file does not tell.
    int64_t frames() const;
    // The frames at decodedRate() that the stream's packets last, read to its end (the input is spent
    // then): for a stream whose container names no length (Musepack SV8 as some encoders write it).
    // Bounded by the opening deadline again; 0 when it ran out or the packets do not tell.
    int64_t countFrames();
    // The container names the length in the stream's own samples (APE, WavPack, TTA, AIFF...), so the
    // decoder can check that it delivered all of them; otherwise the length is the container's estimate.
    bool lengthIsExact() const;

    // Each audio stream of the file, in order, described for the stream menu ("2: AC-3, 5.1, English").
    QStringList audioStreamDescriptions() const;
    // Which of them is open, counted from 1.
    int chosenStream() const { return m_chosen; }

    // For FFmpeg's interrupt callback.
    bool interrupted() const;

private:
    AVFormatContext* m_format = nullptr;
    int m_stream = -1;
    int m_chosen = 0;
    int m_error = 0;
    // The frames at kDsdPcmRate that a DSF header names (FFmpeg counts its whole blocks, the last one's
    // padding too); 0 for any other file.
    int64_t m_dsfFrames = 0;
    // Probing ends here; reading after open() has no deadline (a long file takes its time), only
    // `keepGoing`. Both are used on the opening thread only.
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    std::function<bool()> m_keepGoing;
};
