/*
 * Opens a file through FFmpeg within limits of bytes, time, demuxers and protocol, settles on one
 * audio stream, and then answers questions about it from the context it holds. open() has to
 * return Opened before anything that goes through stream() is called, because m_stream is used
 * there as an index without a check. The deadline and `keepGoing` are what the interrupt callback
 * looks at while FFmpeg blocks. countFrames() reads the packets to the end, so it comes after
 * every other use of them.
 */
#include "engine/formats/other/other_input.h"

#include "engine/ansi_path.h"
#include "engine/formats/ffmpeg/ffmpeg_library.h"

#include <QFile>
#include <QtEndian>

namespace {

// What probing may read and how long it may take: enough for every real header (a Matroska file's
// tracks, an MP4's index at either end), little enough that no file stalls a reading thread.
constexpr int64_t kProbeBytes = 5 * 1000 * 1000;
// This bounds the stream time FFmpeg analyses, five seconds of it; the clock is bounded by
// kOpenDeadline.
constexpr int64_t kAnalyzeMicroseconds = 5 * 1000 * 1000;
constexpr auto kOpenDeadline = std::chrono::seconds(10);

// The demuxers of the containers these files come in; a file whose bytes look like anything else to
// FFmpeg (a playlist, an image sequence, a subtitle) is not opened at all.
constexpr const char* kDemuxers = "ape,wv,aiff,dsf,iff,tak,mpc,mpc8,tta,asf,ac3,eac3,dts,dtshd,truehd,mlp,"
                                  "matroska,webm,mov,mp4,m4a,avi,caf,au,w64,wav,flac,mp3,ogg";

// A non-zero answer makes FFmpeg abandon the blocking call. `opaque` is the OtherInput itself, so
// the object has to stay at its address while its context lives.
int Interrupt(void* opaque) {
    return static_cast<const OtherInput*>(opaque)->interrupted() ? 1 : 0;
}

bool IsDsdCodec(int id) {
    return id == AV_CODEC_ID_DSD_LSBF || id == AV_CODEC_ID_DSD_MSBF || id == AV_CODEC_ID_DSD_LSBF_PLANAR ||
           id == AV_CODEC_ID_DSD_MSBF_PLANAR;
}

QString ChannelsText(int channels) {
    switch (channels) {
    case 1:
        return QStringLiteral("mono");
    case 2:
        return QStringLiteral("stereo");
    case 6:
        return QStringLiteral("5.1");
    case 8:
        return QStringLiteral("7.1");
    default:
        return QStringLiteral("%1 channels").arg(channels);
    }
}

// The sample count of a DSF file's format chunk, per channel at the DSD rate, at kDsdPcmRate.
int64_t DsfFrames(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The DSD chunk takes 28 bytes and the fmt chunk 52, together 80; the rate lies at 56 and the
    // sample count at 64.
    const QByteArray header = file.read(80);
    if (header.size() < 80 || !header.startsWith("DSD ") || header.mid(28, 4) != "fmt ")
        return 0;
    const auto rate = qFromLittleEndian<quint32>(header.constData() + 56);
    const auto samples = qFromLittleEndian<quint64>(header.constData() + 64);
    if (rate == 0 || samples == 0 || samples > (quint64(1) << 48))
        return 0;
    // Multiplied before dividing, to lose less: 28224000 samples at 2822400 give 882000 frames,
    // ten seconds.
    return int64_t(samples * quint64(kDsdPcmRate) / rate);
}

} // namespace

OtherInput::~OtherInput() {
    // A failed avformat_open_input frees the context and nulls the pointer, so there is nothing to
    // close then.
    if (m_format)
        Ffmpeg().avformat_close_input(&m_format);
}

bool OtherInput::interrupted() const {
    if (m_keepGoing && !m_keepGoing())
        return true;
    // With the deadline at max() this is false, which leaves `keepGoing` as the only way to stop a
    // read.
    return std::chrono::steady_clock::now() > m_deadline;
}

OtherInput::Result OtherInput::open(const QString& path, int chosenStream, std::function<bool()> keepGoing) {
    const FfmpegCalls& ff = Ffmpeg();
    m_keepGoing = std::move(keepGoing);
    // Allocated here rather than by avformat_open_input, because the interrupt callback has to be
    // in place before the first read.
    m_format = ff.avformat_alloc_context();
    if (!m_format) {
        m_error = AVERROR(ENOMEM);
        return NotOpened;
    }
    m_format->interrupt_callback = {Interrupt, this};
    m_deadline = std::chrono::steady_clock::now() + kOpenDeadline;
    AVDictionary* options = nullptr;
    ff.av_dict_set_int(&options, "probesize", kProbeBytes, 0);
    ff.av_dict_set_int(&options, "formatprobesize", kProbeBytes, 0);
    ff.av_dict_set_int(&options, "analyzeduration", kAnalyzeMicroseconds, 0);
    ff.av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    ff.av_dict_set(&options, "protocol_whitelist", "file", 0);
    // A demuxer must not follow references to other files (a MOV's external data references).
    ff.av_dict_set_int(&options, "enable_drefs", 0, 0);
    m_error = ff.avformat_open_input(&m_format, ToAnsi(path).constData(), nullptr, &options);
    // FFmpeg leaves the entries it did not use in the dictionary, so it is freed after success and
    // failure alike.
    ff.av_dict_free(&options);
    // An interrupted call just returns an error, so the clock tells a timeout from an unreadable
    // file.
    if (m_error < 0) // the context was freed
        return std::chrono::steady_clock::now() > m_deadline ? TimedOut : NotOpened;
    m_error = ff.avformat_find_stream_info(m_format, nullptr);
    // Taken before the deadline is lifted and tested before m_error: a probe cut short may still
    // report success, with incomplete streams.
    const bool late = std::chrono::steady_clock::now() > m_deadline;
    m_deadline = std::chrono::steady_clock::time_point::max();
    if (late)
        return TimedOut;
    if (m_error < 0)
        return NotOpened;

    // A negative result matches no index below, so a default request then ends as NoAudioStream.
    const int best = ff.av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    int count = 0;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVStream* stream = m_format->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        ++count;
        // With video, audio, audio, a chosenStream of 2 gives m_stream 2 and m_chosen 2. A
        // chosenStream of 0 cannot match `count`, which is at least 1 here.
        if ((chosenStream == 0 && int(i) == best) || count == chosenStream) {
            m_stream = int(i);
            m_chosen = count;
        }
    }
    if (count == 0)
        return NoAudioStream;
    if (m_stream >= 0 && demuxerName() == QLatin1String("dsf"))
        m_dsfFrames = DsfFrames(path);
    if (m_stream < 0)
        return chosenStream > 0 ? NoSuchStream : NoAudioStream;
    return Opened;
}

const AVStream& OtherInput::stream() const {
    return *m_format->streams[m_stream];
}

const AVCodecParameters& OtherInput::parameters() const {
    return *stream().codecpar;
}

QString OtherInput::demuxerName() const {
    return m_format && m_format->iformat ? QString::fromLatin1(m_format->iformat->name) : QString();
}

bool OtherInput::isDsd() const {
    return IsDsdCodec(parameters().codec_id);
}

int OtherInput::decodedRate() const {
    return isDsd() ? kDsdPcmRate : parameters().sample_rate;
}

bool OtherInput::lengthIsExact() const {
    const AVStream& s = stream();
    const int rate = parameters().sample_rate;
    // CAF's demuxer counts whole packets, the last one's padding too, not the frames its packet table
    // says are valid.
    if (demuxerName() == QLatin1String("caf"))
        return false;
    if (m_dsfFrames > 0)
        return true;
    // A time base of 1/44100 at 44100 Hz makes one tick one sample; milliseconds (1/1000) do not
    // qualify, nor does a duration worked out from the bit rate.
    return s.duration > 0 && rate > 0 && s.time_base.num == 1 && s.time_base.den == rate &&
           m_format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
}

int64_t OtherInput::frames() const {
    const AVStream& s = stream();
    const int rate = decodedRate();
    if (rate <= 0)
        return 0;
    if (m_dsfFrames > 0)
        return m_dsfFrames;
    // The stream's own duration goes before the container's, which may cover other streams: 10000
    // ticks of 1/1000 at 48000 give 480000 frames.
    if (s.duration > 0 && s.time_base.num > 0 && s.time_base.den > 0)
        return Ffmpeg().av_rescale_q(s.duration, s.time_base, AVRational{1, rate});
    if (m_format->duration > 0)
        return Ffmpeg().av_rescale_q(m_format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate});
    return 0;
}

int64_t OtherInput::countFrames() {
    AVPacket* packet = Ffmpeg().av_packet_alloc();
    if (!packet)
        return 0;
    m_deadline = std::chrono::steady_clock::now() + kOpenDeadline;
    int64_t duration = 0;
    bool told = true;
    while (told && Ffmpeg().av_read_frame(m_format, packet) >= 0) {
        if (packet->stream_index == m_stream) {
            // One packet without a duration spoils the sum, so the loop stops and the result is 0.
            told = packet->duration > 0;
            duration += packet->duration;
        }
        Ffmpeg().av_packet_unref(packet);
    }
    Ffmpeg().av_packet_free(&packet);
    // Running out of time also ends the loop, and the partial sum must not pass for a length.
    const bool late = std::chrono::steady_clock::now() > m_deadline;
    m_deadline = std::chrono::steady_clock::time_point::max();
    const AVStream& s = stream();
    if (!told || late || duration <= 0 || s.time_base.num <= 0 || s.time_base.den <= 0)
        return 0;
    return Ffmpeg().av_rescale_q(duration, s.time_base, AVRational{1, decodedRate()});
}

QStringList OtherInput::audioStreamDescriptions() const {
    QStringList descriptions;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVStream* s = m_format->streams[i];
        if (s->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        QStringList parts{QString::fromLatin1(Ffmpeg().avcodec_get_name(s->codecpar->codec_id)).toUpper(),
                          ChannelsText(s->codecpar->ch_layout.nb_channels)};
        for (const char* key : {"language", "title"}) {
            if (const AVDictionaryEntry* entry = Ffmpeg().av_dict_get(s->metadata, key, nullptr, 0))
                parts << QString::fromUtf8(entry->value).simplified();
        }
        // Numbered among the audio streams only, from 1, as open() takes chosenStream; a video
        // stream in front does not shift the numbers.
        descriptions
            << QStringLiteral("%1: %2").arg(descriptions.size() + 1).arg(parts.join(QStringLiteral(", ")));
    }
    return descriptions;
}
