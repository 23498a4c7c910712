// The Type cell of the other audio: the container and codec named as users know them.
#include "engine/formats/ffmpeg/ffmpeg_library.h"
#include "engine/formats/other/other_format.h"

#include <array>

namespace {

struct Name {
    int codec;
    const char* text;
};

// Codecs by the names their users give them; any other by FFmpeg's short name in capitals.
constexpr std::array<Name, 28> kCodecNames = {{
    {AV_CODEC_ID_AAC, "AAC"},
    {AV_CODEC_ID_MP3, "MP3"},
    {AV_CODEC_ID_MP2, "MP2"},
    {AV_CODEC_ID_OPUS, "Opus"},
    {AV_CODEC_ID_VORBIS, "Vorbis"},
    {AV_CODEC_ID_FLAC, "FLAC"},
    {AV_CODEC_ID_ALAC, "ALAC"},
    {AV_CODEC_ID_AC3, "AC-3"},
    {AV_CODEC_ID_EAC3, "E-AC-3"},
    {AV_CODEC_ID_DTS, "DTS"},
    {AV_CODEC_ID_TRUEHD, "TrueHD"},
    {AV_CODEC_ID_MLP, "MLP"},
    {AV_CODEC_ID_APE, "APE"},
    {AV_CODEC_ID_WAVPACK, "WavPack"},
    {AV_CODEC_ID_TTA, "TTA"},
    {AV_CODEC_ID_TAK, "TAK"},
    {AV_CODEC_ID_MUSEPACK7, "Musepack"},
    {AV_CODEC_ID_MUSEPACK8, "Musepack"},
    {AV_CODEC_ID_WMAV1, "WMA"},
    {AV_CODEC_ID_WMAV2, "WMA"},
    {AV_CODEC_ID_WMAPRO, "WMA Pro"},
    {AV_CODEC_ID_WMALOSSLESS, "WMA Lossless"},
    {AV_CODEC_ID_WMAVOICE, "WMA Voice"},
    {AV_CODEC_ID_DSD_LSBF, "DSD"},
    {AV_CODEC_ID_DSD_MSBF, "DSD"},
    {AV_CODEC_ID_DSD_LSBF_PLANAR, "DSD"},
    {AV_CODEC_ID_DSD_MSBF_PLANAR, "DSD"},
    {AV_CODEC_ID_AMR_NB, "AMR"},
}};

QString CodecText(const AVCodecParameters& codec) {
    if (codec.codec_id >= AV_CODEC_ID_FIRST_AUDIO && codec.codec_id < AV_CODEC_ID_ADPCM_IMA_QT)
        return QStringLiteral("PCM");
    for (const Name& name : kCodecNames) {
        if (name.codec == codec.codec_id)
            return QString::fromLatin1(name.text);
    }
    return QString::fromLatin1(Ffmpeg().avcodec_get_name(codec.codec_id)).toUpper();
}

// Containers that hold one codec, or name the file by themselves: the container alone.
struct Container {
    const char* demuxer; // the demuxer's first name
    const char* text;
    int usualCodec; // the codec the container alone stands for; AV_CODEC_ID_NONE for PCM
};

constexpr std::array<Container, 17> kContainers = {{
    {"ape", "APE", AV_CODEC_ID_APE},
    {"wv", "WavPack", AV_CODEC_ID_WAVPACK},
    {"aiff", "AIFF", AV_CODEC_ID_NONE},
    {"dsf", "DSD", AV_CODEC_ID_NONE},
    {"iff", "DSD", AV_CODEC_ID_NONE},
    {"tak", "TAK", AV_CODEC_ID_TAK},
    {"mpc", "Musepack", AV_CODEC_ID_MUSEPACK7},
    {"mpc8", "Musepack", AV_CODEC_ID_MUSEPACK8},
    {"tta", "TTA", AV_CODEC_ID_TTA},
    {"ac3", "AC-3", AV_CODEC_ID_AC3},
    {"eac3", "E-AC-3", AV_CODEC_ID_EAC3},
    {"dts", "DTS", AV_CODEC_ID_DTS},
    {"dtshd", "DTS-HD", AV_CODEC_ID_DTS},
    {"truehd", "TrueHD", AV_CODEC_ID_TRUEHD},
    {"au", "AU", AV_CODEC_ID_NONE},
    {"w64", "W64", AV_CODEC_ID_NONE},
    {"caf", "CAF", AV_CODEC_ID_NONE},
}};

bool IsPcm(const AVCodecParameters& codec) {
    return codec.codec_id >= AV_CODEC_ID_FIRST_AUDIO && codec.codec_id < AV_CODEC_ID_ADPCM_IMA_QT;
}

} // namespace

QString OtherTypeText(const OtherInput& input, const QString& extension) {
    const AVCodecParameters& codec = input.parameters();
    const QString demuxer = input.demuxerName().section(u',', 0, 0);
    const QString codecText = CodecText(codec);
    if (input.isDsd())
        return QStringLiteral("DSD");
    // A WMA file is named by what it holds: WMA Lossless, Pro or Voice.
    if (demuxer == QLatin1String("asf"))
        return codecText.startsWith(QLatin1String("WMA")) ? codecText
                                                          : QStringLiteral("WMA (%1)").arg(codecText);
    for (const Container& container : kContainers) {
        if (demuxer != QLatin1String(container.demuxer))
            continue;
        const bool usual =
            container.usualCodec == AV_CODEC_ID_NONE ? IsPcm(codec) : container.usualCodec == codec.codec_id;
        const QString text = QString::fromLatin1(container.text);
        return usual ? text : QStringLiteral("%1 (%2)").arg(text, codecText);
    }
    // A RIFF file's own names: RF64 and WAV hold PCM.
    if (demuxer == QLatin1String("wav")) {
        const QString text =
            extension == QLatin1String("rf64") ? QStringLiteral("RF64") : QStringLiteral("WAV");
        return IsPcm(codec) ? text : QStringLiteral("%1 (%2)").arg(text, codecText);
    }
    // One demuxer reads several containers (Matroska and WebM; MP4, MOV and M4A): the file's extension
    // names the one users see.
    const QString container = extension.isEmpty() ? demuxer.toUpper() : extension.toUpper();
    const QString shown = container == QLatin1String("WEBM") ? QStringLiteral("WebM") : container;
    return QStringLiteral("%1 (%2)").arg(shown, codecText);
}
