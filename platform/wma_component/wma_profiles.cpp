#include "platform/wma_component/wma_profiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace wmafile {

namespace {

// Above any rate the options offer; the search for an accepted rate stops here.
constexpr int kHighestKbps = 1000;

bool EncoderAccepts(const AVCodec* codec, int kbps, int sampleRate, int channels) {
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return false;
    // A refused rate is an expected answer here, not an error worth printing.
    context->log_level_offset = AV_LOG_TRACE * 2;
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    context->sample_rate = sampleRate;
    av_channel_layout_default(&context->ch_layout, channels);
    context->bit_rate = int64_t(kbps) * 1000;
    const bool accepted = avcodec_open2(context, codec, nullptr) >= 0;
    avcodec_free_context(&context);
    return accepted;
}

} // namespace

int SettleBitrate(int kbps, int sampleRate, int channels) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec)
        return 0;
    // The encoder refuses rates below a floor (the same floor for every format it takes), so walking
    // up one kbit/s at a time from a low request ends within a few dozen quiet trial opens.
    for (int candidate = kbps < 1 ? 1 : kbps; candidate <= kHighestKbps; ++candidate) {
        if (EncoderAccepts(codec, candidate, sampleRate, channels))
            return candidate;
    }
    return 0;
}

bool LoadProfiles(const std::string& path, std::map<int, WmaProfile>* profiles) {
    // A folder opens as a stream on Linux and then reads as empty; only a regular file is a profile file.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream file(path);
    if (!file.is_open())
        return false;
    std::map<int, WmaProfile> loaded;
    // The settled rate depends only on the format, so trial opens are shared between profiles.
    std::map<std::tuple<int, int, int>, int> settled;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        WmaProfile profile;
        std::string mode;
        std::string rest;
        if (!(fields >> profile.number >> profile.requestedKbps >> profile.sampleRate >> profile.channels >>
              mode) ||
            fields >> rest)
            continue;
        if (profile.number < 0 || profile.number > 32767 || profile.requestedKbps < 0 ||
            profile.requestedKbps > kHighestKbps || profile.sampleRate < 8000 || profile.sampleRate > 48000 ||
            profile.channels < 1 || profile.channels > 2)
            continue;
        if (mode == "LowDelayCBR")
            profile.lowDelay = true;
        else if (mode != "CBR")
            continue;
        const auto key = std::make_tuple(profile.requestedKbps, profile.sampleRate, profile.channels);
        auto found = settled.find(key);
        if (found == settled.end())
            found =
                settled
                    .emplace(key, SettleBitrate(profile.requestedKbps, profile.sampleRate, profile.channels))
                    .first;
        profile.kbps = found->second;
        if (profile.kbps == 0)
            continue;
        loaded[profile.number] = profile;
    }
    if (file.bad())
        return false;
    *profiles = std::move(loaded);
    return true;
}

std::u16string ProfileDescription(const WmaProfile& profile) {
    // Low-delay profiles are encoded as plain CBR, so that is what the text says.
    char text[96];
    std::snprintf(text, sizeof text, " WMA 9.2 %4dkbps; %5d Hz; %6s; CBR;", profile.kbps, profile.sampleRate,
                  profile.channels == 1 ? "Mono" : "Stereo");
    std::u16string result;
    for (const char* c = text; *c; ++c)
        result.push_back(char16_t(static_cast<unsigned char>(*c)));
    return result;
}

} // namespace wmafile
