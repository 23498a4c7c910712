// The properties reader of the other audio: the stream through FFmpeg, the tags through TagLib where
// it reads the kind (APE tags of APE, WavPack and Musepack; ID3v2 of AIFF and TTA; ASF; MP4), else
// from FFmpeg's metadata (Matroska, DSF's ID3v2, AVI...).
#include "engine/ansi_path.h"
#include "engine/formats/ffmpeg/ffmpeg_library.h"
#include "engine/formats/other/other_format.h"
#include "engine/formats/other/other_tags.h"
#include "engine/pipeline/open_failure.h"

#include <QFileInfo>
#include <cerrno>

namespace {

bool IsLosslessCodec(int id) {
    switch (id) {
    case AV_CODEC_ID_APE:
    case AV_CODEC_ID_WAVPACK:
    case AV_CODEC_ID_TTA:
    case AV_CODEC_ID_TAK:
    case AV_CODEC_ID_WMALOSSLESS:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_TRUEHD:
    case AV_CODEC_ID_MLP:
        return true;
    default:
        return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT; // PCM
    }
}

// The depth a lossless stream keeps, as the decoder reports it.
void TakeDepth(MediaProperties& read, const OtherInput& input) {
    const AVCodecParameters& codec = input.parameters();
    if (input.isDsd()) {
        read.bitsPerSample = 24; // what a lossless output of DSD's PCM keeps
        return;
    }
    if (!IsLosslessCodec(codec.codec_id))
        return;
    const auto format = static_cast<AVSampleFormat>(codec.format);
    const AVSampleFormat packed = Ffmpeg().av_get_packed_sample_fmt(format);
    if (packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL) {
        read.bitsPerSample = 32;
        read.floatingPoint = true;
        return;
    }
    int bits = codec.bits_per_raw_sample > 0 ? codec.bits_per_raw_sample : codec.bits_per_coded_sample;
    if (bits <= 0)
        bits = packed == AV_SAMPLE_FMT_U8 ? 8 : packed == AV_SAMPLE_FMT_S16 ? 16 : 32;
    read.bitsPerSample = bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
}

// A stream whose container names no length: TagLib's reading of its header, else the packets' own
// durations.
int64_t UnnamedLength(const QString& path, OtherInput& input) {
    const int64_t frames = TagLibFrames(path, input.decodedRate());
    return frames > 0 ? frames : input.countFrames();
}

} // namespace

QString OtherOpenFailureText(OtherInput::Result result) {
    switch (result) {
    case OtherInput::NoAudioStream:
        return QStringLiteral("File Error: The file holds no audio stream");
    case OtherInput::NoSuchStream:
        return QStringLiteral("File Error: The file holds no such audio stream");
    case OtherInput::TimedOut:
        return QStringLiteral("File Error: The file's format could not be recognised in time");
    default:
        return QStringLiteral("File Error: The file's format is not recognised or the file is damaged");
    }
}

void ReadOtherProperties(MediaProperties& read, const QString& path, FormatReadingContext*) {
    QString missing;
    if (!LoadFfmpeg(&missing)) {
        read.messages.push_back({FfmpegMissingText(missing), true});
        read.markUnreadable();
        return;
    }
    OtherInput input;
    const OtherInput::Result opened = input.open(path, read.chosenStream);
    if (opened != OtherInput::Opened) {
        if (opened == OtherInput::NotOpened &&
            (input.error() == AVERROR(ENOENT) || input.error() == AVERROR(EACCES)))
            read.messages.push_back({CouldNotOpenFileText(path), false});
        read.markUnreadable(OtherOpenFailureText(opened));
        return;
    }
    const QString extension = QFileInfo(path).suffix().toLower();
    read.typeText = OtherTypeText(input, extension);
    const QStringList streams = input.audioStreamDescriptions();
    if (streams.size() > 1)
        read.audioStreams = streams;
    read.chosenStream = input.chosenStream();
    const AVCodecParameters& codec = input.parameters();
    if (!Ffmpeg().avcodec_find_decoder(codec.codec_id)) {
        read.markUnreadable(
            QStringLiteral("File Error: FFmpeg has no decoder for the stream's %1").arg(read.typeText));
        return;
    }
    const int64_t stated = HeaderStatedFrames(path, input);
    const int64_t named = stated > 0 ? stated : input.frames();
    // The metadata is read before the packets are counted, which spends the input.
    if (!ReadTagLibTags(read, path))
        ReadFfmpegTags(read, input);
    if (!read.takeStream(codec.ch_layout.nb_channels, input.decodedRate(),
                         named > 0 ? named : UnnamedLength(path, input)))
        return;
    TakeDepth(read, input);
    // DSD is no lossy coding: it is converted like a lossless source.
    read.lossy = !input.isDsd() && !IsLosslessCodec(codec.codec_id);
    if (read.duration > 0) {
        const double bits = codec.bit_rate > 0 ? double(codec.bit_rate) * read.duration
                                               : double(QFileInfo(path).size()) * 8.0;
        read.bitrate = static_cast<int32_t>(bits / read.duration / 1000.0 + 0.5);
    }
}
