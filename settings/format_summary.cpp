#include "settings/format_summary.h"

#include "engine/audio_format.h"

#include <string>

namespace {

// WAV and Ogg Vorbis: 0 automatic, 1 mono, 2 stereo.
QString ChannelText(int32_t channels) {
    switch (channels) {
    case 1:
        return QStringLiteral(" Mono;");
    case 2:
        return QStringLiteral(" Stereo;");
    default:
        return QStringLiteral(" Automatic Channel;");
    }
}

QString Mp3ChannelText(int32_t mode) {
    switch (mode) {
    case 3:
        return QStringLiteral(" Joint Stereo;");
    case 4:
        return QStringLiteral(" Dual Channel;");
    default:
        return ChannelText(mode);
    }
}

int Rate(int32_t index) {
    return int(SampleRateTable[size_t(index)]);
}

} // namespace

QString WmaProfileDescription(const WmaInstance& writer, int32_t profile) {
    if (!writer || writer->SetProfileIndex(int16_t(profile)) != wmafile::kOk)
        return {};
    // The component cuts the text to the buffer it is given: a larger one until the text fits.
    std::u16string text;
    for (int32_t capacity = 256; capacity <= 65536; capacity *= 4) {
        std::u16string buffer(size_t(capacity), u'\0');
        if (writer->GetProfileDescription(buffer.data(), capacity) != wmafile::kOk)
            return {};
        text.assign(buffer.data());
        if (text.size() + 1 < size_t(capacity))
            break;
    }
    return QString::fromStdU16String(text);
}

QString FormatSummary(const OutputSettings& settings, const WmaInstance& wmaWriter) {
    ConverterSettings checked;
    checked.output = settings;
    ValidateSettings(checked);
    const OutputSettings& s = checked.output;

    switch (s.outputFormat) {
    case AudioFormat::Wav:
        return (s.wavSubFormat == 0 ? QStringLiteral("WAV:  Unsigned 8 bit PCM")
                                    : QStringLiteral("WAV:  Signed 16 bit PCM")) +
               (s.wavRateIndex != 0 ? QString::asprintf(" %5d Hz;", Rate(s.wavRateIndex))
                                    : QStringLiteral(" Automatic Frequency;")) +
               ChannelText(s.wavChannels);
    case AudioFormat::Wma: {
        const QString description = WmaProfileDescription(wmaWriter, s.wmaProfileIndex);
        return QStringLiteral("WMA:  ") +
               (description.isEmpty() ? QStringLiteral("Profile %1").arg(s.wmaProfileIndex) : description);
    }
    case AudioFormat::Ogg:
        return (s.oggRateIndex != 0 ? QString::asprintf("OGG: %5d Hz;", Rate(s.oggRateIndex))
                                    : QStringLiteral("OGG: Automatic Frequency;")) +
               ChannelText(s.oggChannels) + QString::asprintf(" Quality : %.1f;", s.oggQuality / 10.0);
    default: {
        const int kbps = int(BitrateTable[size_t(s.mp3BitrateIndex)]);
        return QStringLiteral("MP3:  ") +
               (s.mp3RateIndex != 0 ? QString::asprintf("CBR %3d kbps; %5d Hz;", kbps, Rate(s.mp3RateIndex))
                                    : QString::asprintf("CBR %3d kbps; Automatic Frequency;", kbps)) +
               Mp3ChannelText(s.mp3ChannelMode);
    }
    }
}
