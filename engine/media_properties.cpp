#include "engine/media_properties.h"

namespace {

// Beyond what any real stream has: Opus and WAV's channel masks stop well below 255 channels, studio
// rates at 768 kHz (DSD is read as PCM at a fraction of its bit rate), and no single recording runs
// for a month. Within them every product the engine forms stays far inside 64 bits.
constexpr int64_t kMostChannels = 255;
constexpr int64_t kHighestRate = 1'536'000;
constexpr int64_t kLongestSeconds = 31LL * 24 * 3600;

} // namespace

QString ImplausibleStreamReason(int64_t channels, int64_t rate, int64_t frames) {
    if (channels < 1 || channels > kMostChannels)
        return QStringLiteral("File Error: The header claims %1 channels").arg(channels);
    if (rate < 1 || rate > kHighestRate)
        return QStringLiteral("File Error: The header claims a rate of %1 Hz").arg(rate);
    if (frames < 0 || frames / rate > kLongestSeconds)
        return QStringLiteral("File Error: The header claims a length of %1 hours").arg(frames / rate / 3600);
    return {};
}

bool MediaProperties::takeStream(int64_t streamChannels, int64_t rate, int64_t frames) {
    const QString reason = ImplausibleStreamReason(streamChannels, rate, std::max<int64_t>(frames, 0));
    if (!reason.isEmpty()) {
        markUnreadable(reason);
        return false;
    }
    channels = static_cast<uint32_t>(streamChannels);
    sampleRate = static_cast<uint32_t>(rate);
    if (frames > 0) {
        totalSamples = frames * streamChannels;
        duration = double(frames) / double(rate);
    }
    return true;
}
