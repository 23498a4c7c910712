// The quality at the joins of a chunked Opus or AAC encode: the peak of the difference between the
// decodes of a chunked and a single-stream encode of the same source, in the 100 ms around each join
// against every 100 ms window elsewhere, and the decoded lengths.
//
//   bench_chunk_joins opus|aac SOURCE_RATE CHANNELS SINGLE.wav CHUNKED.wav
//
// The WAV files are the two encodes decoded (Opus at 48 kHz, AAC at the source's rate). The joins lie
// where the encoder stages cut the stream, as they cut it for that rate and channel count. Prints one
// line of figures and "ok" when the worst join is within 3 dB of the worst window elsewhere.
#include "engine/formats/m4a/aac_chunks.h"
#include "engine/formats/opus/opus_chunks.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sndfile.h>
#include <vector>

namespace {

bool ReadFloats(const char* path, int channels, std::vector<float>& samples) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file || info.channels != channels) {
        if (file)
            sf_close(file);
        return false;
    }
    samples.resize(size_t(info.frames) * size_t(channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return read == info.frames;
}

double PeakDb(const std::vector<float>& a, const std::vector<float>& b, int channels, int64_t from,
              int64_t to) {
    double peak = 1e-9;
    for (int64_t i = std::max<int64_t>(from, 0) * channels; i < to * channels; ++i)
        peak = std::max(peak, double(std::abs(a[size_t(i)] - b[size_t(i)])));
    return 20.0 * std::log10(peak);
}

// The body frames of a chunk at the source's rate, as the format's encoder stage cuts them.
int64_t ChunkFrames(const QString& format, int rate, int channels) {
    if (format == QStringLiteral("opus")) {
        const auto plan = MakeOpusChunkPlan(channels, uint32_t(rate), 128000, true);
        return plan ? plan->chunkFrames() : 0;
    }
    if (!LoadFfmpeg())
        return 0;
    AVCodecContext* encoder = Ffmpeg().avcodec_alloc_context3(nullptr);
    encoder->sample_rate = rate;
    encoder->frame_size = 1024; // FFmpeg's AAC encoder
    Ffmpeg().av_channel_layout_default(&encoder->ch_layout, channels);
    const int64_t frames = AacChunkShapeOf(*encoder).chunkFrames;
    Ffmpeg().avcodec_free_context(&encoder);
    return frames;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: bench_chunk_joins opus|aac SOURCE_RATE CHANNELS SINGLE.wav CHUNKED.wav\n");
        return 2;
    }
    const QString format = QString::fromLatin1(argv[1]);
    const int rate = std::atoi(argv[2]);
    const int channels = std::atoi(argv[3]);
    const int64_t chunk = ChunkFrames(format, rate, channels);
    std::vector<float> single;
    std::vector<float> chunked;
    if (chunk <= 0 || !ReadFloats(argv[4], channels, single) || !ReadFloats(argv[5], channels, chunked)) {
        std::fprintf(stderr, "cannot read the decodes\n");
        return 1;
    }
    const int decodedRate = format == QStringLiteral("opus") ? 48000 : rate;
    const auto frames = int64_t(std::min(single.size(), chunked.size()) / size_t(channels));
    const int64_t window = decodedRate / 10;
    std::vector<int64_t> joins;
    for (int64_t k = 1; k * chunk * decodedRate / rate + window < frames; ++k)
        joins.push_back(k * chunk * decodedRate / rate);
    double worstJoin = -200.0;
    double sumJoin = 0.0;
    for (const int64_t join : joins) {
        const double peak = PeakDb(single, chunked, channels, join - window / 2, join + window / 2);
        worstJoin = std::max(worstJoin, peak);
        sumJoin += peak;
    }
    std::vector<double> elsewhere;
    for (int64_t from = window; from + 2 * window <= frames; from += window) {
        const bool nearJoin = std::any_of(joins.begin(), joins.end(), [&](int64_t join) {
            return from + window > join - window / 2 && from < join + window / 2;
        });
        if (!nearJoin)
            elsewhere.push_back(PeakDb(single, chunked, channels, from, from + window));
    }
    if (joins.empty() || elsewhere.empty()) {
        std::fprintf(stderr, "too short for a join\n");
        return 1;
    }
    std::sort(elsewhere.begin(), elsewhere.end());
    const bool ok = worstJoin <= elsewhere.back() + 3.0;
    std::printf(
        "%s joins: %zu, peak difference at the joins worst %.1f mean %.1f dBFS; elsewhere (%zu windows) "
        "worst %.1f median %.1f dBFS; decoded %zu and %zu frames  %s\n",
        qPrintable(format), joins.size(), worstJoin, sumJoin / double(joins.size()), elsewhere.size(),
        elsewhere.back(), elsewhere[elsewhere.size() / 2], single.size() / size_t(channels),
        chunked.size() / size_t(channels), ok ? "ok" : "MISSED");
    return ok ? 0 : 1;
}
