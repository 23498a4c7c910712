#include "engine/formats/flac/flac_chunked.h"

#include "engine/formats/flac/flac_frames.h"

#include <FLAC/format.h>
#include <FLAC/stream_encoder.h>
#include <QCryptographicHash>
#include <algorithm>
#include <array>
#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr uint32_t kChunkSeconds = 5;
// At most this many samples in a chunk, so that a stream of many channels at a high rate keeps the
// chunks in flight to a few megabytes each.
constexpr uint64_t kMostChunkSamples = 1 << 20;
// Seek points every ten seconds, as the single-stream encoder places them.
constexpr uint64_t kSeekPointSeconds = 10;

// What one chunk's encoder wrote: the frames one after another, each from one call (libFLAC hands a
// whole frame to each write of audio; the metadata, written with no samples, is left out).
struct ChunkOutput {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> frameSizes;
};

FLAC__StreamEncoderWriteStatus KeepFrame(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                         uint32_t samples, uint32_t, void* client) {
    if (samples == 0)
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    auto& output = *static_cast<ChunkOutput*>(client);
    output.bytes.insert(output.bytes.end(), buffer, buffer + bytes);
    output.frameSizes.push_back(uint32_t(bytes));
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Each chunk's encoder would hash its own samples for an MD5 that is of no use, the stream's being taken
// as the chunks are joined: a tenth of the encoding's work. libFLAC exports the switch for its own tools
// without declaring it in its public headers, so it is looked up, and where a build lacks it the
// chunks are hashed as before.
void SkipChunkMd5(FLAC__StreamEncoder* encoder) {
    using SetDoMd5 = FLAC__bool (*)(FLAC__StreamEncoder*, FLAC__bool);
    static const auto setDoMd5 =
        reinterpret_cast<SetDoMd5>(::dlsym(RTLD_DEFAULT, "FLAC__stream_encoder_set_do_md5"));
    if (setDoMd5)
        setDoMd5(encoder, false);
}

struct EncoderHandle {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    ~EncoderHandle() {
        if (encoder)
            FLAC__stream_encoder_delete(encoder);
    }
};

// The MD5 of STREAMINFO: every sample, interleaved, little-endian in whole bytes of its depth.
// On the encoder thread, which every chunk passes through: packed a stretch at a time, 16-bit samples
// (the common case) by a loop the compiler makes wide.
void AddToMd5(QCryptographicHash& md5, const std::vector<int32_t>& samples, uint32_t bits) {
    constexpr size_t kStretch = 16384;
    const uint32_t bytes = (bits + 7) / 8;
    std::array<uint8_t, kStretch * 4> packed;
    for (size_t from = 0; from < samples.size(); from += kStretch) {
        const size_t n = std::min(kStretch, samples.size() - from);
        const int32_t* in = samples.data() + from;
        uint8_t* to = packed.data();
        if (bytes == 2) {
            for (size_t i = 0; i < n; ++i) {
                to[2 * i] = uint8_t(in[i]);
                to[2 * i + 1] = uint8_t(in[i] >> 8);
            }
        } else {
            for (size_t i = 0; i < n; ++i) {
                for (uint32_t b = 0; b < bytes; ++b)
                    *to++ = uint8_t(uint32_t(in[i]) >> (8 * b));
            }
        }
        md5.addData(QByteArrayView(packed.data(), qsizetype(n * bytes)));
    }
}

// Writes `bytes` at `offset` of the output, leaving its position where it was.
bool WriteAt(int fd, const std::vector<uint8_t>& bytes, off_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The joined stream as far as it is written: its frames' sizes and offsets, the seek points it reached,
// and the MD5 of its samples. The encoder thread's alone.
class FlacJoin {
public:
    FlacJoin(TaskRun& run, int fd, const FlacChunkFormat& format, uint32_t seekPoints,
             OutputWriteCheck& writes)
        : m_run(run), m_fd(fd), m_format(format), m_seekPoints(seekPoints), m_writes(writes),
          m_md5(QCryptographicHash::Md5) {
        m_spacing = std::max<uint64_t>(uint64_t(format.sampleRate) * kSeekPointSeconds, 1);
    }

    bool writeHeader() {
        const std::vector<uint8_t> header = FlacStreamHeader(info(false), points(), FLAC__VENDOR_STRING);
        return m_writes.check(WriteAll(m_fd, header.data(), header.size()));
    }

    bool add(CodedFlacChunk&& coded, const AudioChunk& chunk) {
        const std::vector<int32_t>& samples = coded.samples.empty() ? chunk.samples : coded.samples;
        if (m_run.verifyOutput)
            m_run.writtenPcm.addRightJustified(samples.data(), samples.size(), m_format.bits);
        AddToMd5(m_md5, samples, m_format.bits);
        uint64_t frameStart = chunk.firstFrame;
        const uint64_t chunkEnd = chunk.firstFrame + chunk.bodyFrames();
        for (const uint32_t size : coded.frameSizes) {
            const auto frameSamples = uint32_t(std::min<uint64_t>(m_format.blockSize, chunkEnd - frameStart));
            m_minFrame = std::min(m_minFrame, size);
            m_maxFrame = std::max(m_maxFrame, size);
            // The point of each ten seconds names the frame that holds that sample.
            while (m_reached.size() < m_seekPoints && m_nextTarget < frameStart + frameSamples) {
                if (m_reached.empty() || m_reached.back().sample != frameStart)
                    m_reached.push_back({frameStart, m_framesBytes, frameSamples});
                m_nextTarget += m_spacing;
            }
            m_framesBytes += size;
            frameStart += frameSamples;
        }
        m_totalFrames = chunkEnd;
        return m_writes.check(WriteAll(m_fd, coded.bytes.data(), coded.bytes.size()));
    }

    // STREAMINFO and the seek table for what was joined, in place of the first ones.
    bool finish() {
        return m_writes.check(WriteAt(m_fd, FlacStreamHeader(info(true), points(), FLAC__VENDOR_STRING), 0));
    }

private:
    FlacStreamInfo info(bool complete) {
        FlacStreamInfo info;
        info.minBlockSize = info.maxBlockSize = m_format.blockSize;
        info.sampleRate = m_format.sampleRate;
        info.channels = m_format.channels;
        info.bitsPerSample = m_format.bits;
        // Until the stream is finished, STREAMINFO states no length, so a file cut off by a crash is never
        // taken for a complete output.
        if (complete) {
            info.totalFrames = m_totalFrames;
            if (m_maxFrame > 0) {
                info.minFrameSize = m_minFrame;
                info.maxFrameSize = m_maxFrame;
            }
            const QByteArray md5 = m_md5.result();
            std::copy(md5.begin(), md5.begin() + 16, info.md5.begin());
        }
        return info;
    }

    std::vector<FlacSeekPoint> points() const {
        std::vector<FlacSeekPoint> all = m_reached;
        all.resize(m_seekPoints); // the rest stay placeholders, which readers skip
        return all;
    }

    TaskRun& m_run;
    const int m_fd;
    const FlacChunkFormat m_format;
    const uint32_t m_seekPoints;
    OutputWriteCheck& m_writes;
    QCryptographicHash m_md5;
    uint64_t m_spacing = 1;
    uint64_t m_framesBytes = 0;
    uint64_t m_totalFrames = 0;
    uint64_t m_nextTarget = 0;
    uint32_t m_minFrame = UINT32_MAX;
    uint32_t m_maxFrame = 0;
    std::vector<FlacSeekPoint> m_reached;
};

} // namespace

uint32_t FlacLevelBlockSize(uint32_t compression) {
    return compression <= 2 ? 1152 : 4096;
}

uint32_t FlacChunkFrames(const FlacChunkFormat& format) {
    if (format.blockSize == 0)
        return 1;
    const uint64_t wanted = std::min<uint64_t>(uint64_t(format.sampleRate) * kChunkSeconds,
                                               kMostChunkSamples / std::max(format.channels, 1u));
    const uint64_t blocks = std::max<uint64_t>((wanted + format.blockSize - 1) / format.blockSize, 1);
    return uint32_t(std::min<uint64_t>(blocks * format.blockSize, UINT32_MAX / 2));
}

std::optional<CodedFlacChunk> EncodeFlacChunk(const FlacChunkFormat& format, const AudioChunk& chunk) {
    return EncodeFlacChunk(format, chunk.firstFrame,
                           chunk.samples.data() + size_t(chunk.prerollFrames) * format.channels,
                           chunk.bodyFrames());
}

std::optional<CodedFlacChunk> EncodeFlacChunk(const FlacChunkFormat& format, uint64_t firstFrame,
                                              const int32_t* body, uint64_t frames) {
    EncoderHandle handle;
    FLAC__StreamEncoder* encoder = handle.encoder;
    if (!encoder || format.blockSize == 0 || firstFrame % format.blockSize != 0)
        return std::nullopt;
    bool ok = FLAC__stream_encoder_set_channels(encoder, format.channels) &&
              FLAC__stream_encoder_set_bits_per_sample(encoder, format.bits) &&
              FLAC__stream_encoder_set_sample_rate(encoder, format.sampleRate) &&
              FLAC__stream_encoder_set_compression_level(encoder, format.compression) &&
              FLAC__stream_encoder_set_blocksize(encoder, format.blockSize);
    if (!FLAC__format_sample_rate_is_subset(format.sampleRate))
        ok = ok && FLAC__stream_encoder_set_streamable_subset(encoder, false);
    SkipChunkMd5(encoder);
    ChunkOutput output;
    // Room for frames of the raw samples' size, which a frame barely exceeds only on noise.
    output.bytes.reserve(frames * format.channels * ((format.bits + 7) / 8) + 65536);
    if (!ok || FLAC__stream_encoder_init_stream(encoder, KeepFrame, nullptr, nullptr, nullptr, &output) !=
                   FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return std::nullopt;
    const bool encoded =
        frames == 0 || FLAC__stream_encoder_process_interleaved(encoder, body, uint32_t(frames));
    if (!(FLAC__stream_encoder_finish(encoder) && encoded))
        return std::nullopt;

    // Each encoder numbers its frames from 0; in the joined stream they go on from the chunk's place.
    CodedFlacChunk coded;
    coded.bytes.reserve(output.bytes.size() + output.frameSizes.size() * 4);
    coded.frameSizes.reserve(output.frameSizes.size());
    uint64_t number = firstFrame / format.blockSize;
    size_t offset = 0;
    for (const uint32_t size : output.frameSizes) {
        const size_t before = coded.bytes.size();
        if (!RenumberFlacFrame(output.bytes.data() + offset, size, number++, coded.bytes))
            return std::nullopt;
        coded.frameSizes.push_back(uint32_t(coded.bytes.size() - before));
        offset += size;
    }
    return coded;
}

bool EncodeFlacInChunks(TaskRun& run, int fd, const FlacChunkFormat& format, uint32_t seekPoints,
                        SampleReducer& reducer, OutputWriteCheck& writes) {
    FlacJoin join(run, fd, format, seekPoints, writes);
    if (!join.writeHeader())
        return false;
    // Dither goes through the stream in order, on the encoder thread; a plain shift is made by the
    // chunk's worker, off the thread every chunk passes through.
    const bool dithers = reducer.dithers();
    std::function<void(AudioChunk&)> reduceInOrder;
    if (dithers) {
        reduceInOrder = [&reducer](AudioChunk& chunk) {
            reducer.reduce(chunk.samples.data(), chunk.samples.data(), chunk.samples.size());
        };
    }
    const bool encoded = RunChunkedEncoder<CodedFlacChunk>(
        run, FlacChunkFrames(format), 0, run.chunkThreads,
        [&format, dithers](const AudioChunk& chunk) -> std::optional<CodedFlacChunk> {
            if (dithers)
                return EncodeFlacChunk(format, chunk);
            std::vector<int32_t> reduced(chunk.samples.size());
            ReduceWithoutDither(chunk.samples.data(), reduced.data(), reduced.size(), format.bits);
            std::optional<CodedFlacChunk> coded =
                EncodeFlacChunk(format, chunk.firstFrame, reduced.data(), chunk.bodyFrames());
            if (coded)
                coded->samples = std::move(reduced);
            return coded;
        },
        [&join](CodedFlacChunk&& coded, const AudioChunk& chunk) {
            return join.add(std::move(coded), chunk);
        },
        reduceInOrder);
    // A run stopped from outside (a cancel, another stage's failure) is no failure of the encoder's; a
    // failed write has been reported; anything else is a chunk libFLAC did not encode.
    const bool chunkFailed = !encoded && run.isRunning() && !writes.failed();
    if (chunkFailed) {
        run.postError(QStringLiteral("Invalid FLAC format."));
        run.control->stop();
    }
    // A cancelled run still completes its STREAMINFO, as a single encoder's does.
    if (!writes.failed())
        join.finish();
    return !chunkFailed && !writes.failed();
}
