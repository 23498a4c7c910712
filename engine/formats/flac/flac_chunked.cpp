#include "engine/formats/flac/flac_chunked.h"

#include "engine/formats/flac/flac_frames.h"

#include <FLAC/format.h>
#include <FLAC/stream_encoder.h>
#include <QCryptographicHash>
#include <algorithm>
#include <unistd.h>

namespace {

constexpr uint32_t kChunkSeconds = 5;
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

struct EncoderHandle {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    ~EncoderHandle() {
        if (encoder)
            FLAC__stream_encoder_delete(encoder);
    }
};

// The MD5 of STREAMINFO: every sample, interleaved, little-endian in whole bytes of its depth.
void AddToMd5(QCryptographicHash& md5, const std::vector<int32_t>& samples, uint32_t bits) {
    const uint32_t bytes = (bits + 7) / 8;
    std::vector<char> packed(samples.size() * bytes);
    char* to = packed.data();
    for (const int32_t sample : samples) {
        for (uint32_t b = 0; b < bytes; ++b)
            *to++ = char(uint32_t(sample) >> (8 * b));
    }
    md5.addData(QByteArrayView(packed.data(), qsizetype(packed.size())));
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
        if (m_run.verifyOutput)
            m_run.writtenPcm.addRightJustified(chunk.samples.data(), chunk.samples.size(), m_format.bits);
        AddToMd5(m_md5, chunk.samples, m_format.bits);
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
    const uint64_t wanted = uint64_t(format.sampleRate) * kChunkSeconds;
    const uint64_t blocks = std::max<uint64_t>((wanted + format.blockSize - 1) / format.blockSize, 1);
    return uint32_t(std::min<uint64_t>(blocks * format.blockSize, UINT32_MAX / 2));
}

std::optional<CodedFlacChunk> EncodeFlacChunk(const FlacChunkFormat& format, const AudioChunk& chunk) {
    EncoderHandle handle;
    FLAC__StreamEncoder* encoder = handle.encoder;
    if (!encoder || format.blockSize == 0 || chunk.firstFrame % format.blockSize != 0)
        return std::nullopt;
    bool ok = FLAC__stream_encoder_set_channels(encoder, format.channels) &&
              FLAC__stream_encoder_set_bits_per_sample(encoder, format.bits) &&
              FLAC__stream_encoder_set_sample_rate(encoder, format.sampleRate) &&
              FLAC__stream_encoder_set_compression_level(encoder, format.compression) &&
              FLAC__stream_encoder_set_blocksize(encoder, format.blockSize);
    if (!FLAC__format_sample_rate_is_subset(format.sampleRate))
        ok = ok && FLAC__stream_encoder_set_streamable_subset(encoder, false);
    ChunkOutput output;
    if (!ok || FLAC__stream_encoder_init_stream(encoder, KeepFrame, nullptr, nullptr, nullptr, &output) !=
                   FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return std::nullopt;
    const uint64_t frames = chunk.bodyFrames();
    const int32_t* body = chunk.samples.data() + size_t(chunk.prerollFrames) * format.channels;
    const bool encoded =
        frames == 0 || FLAC__stream_encoder_process_interleaved(encoder, body, uint32_t(frames));
    if (!(FLAC__stream_encoder_finish(encoder) && encoded))
        return std::nullopt;

    // Each encoder numbers its frames from 0; in the joined stream they go on from the chunk's place.
    CodedFlacChunk coded;
    coded.bytes.reserve(output.bytes.size() + output.frameSizes.size() * 4);
    coded.frameSizes.reserve(output.frameSizes.size());
    uint64_t number = chunk.firstFrame / format.blockSize;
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
    std::atomic<bool> chunkFailed{false}; // written by any worker, read here once they ended
    const bool encoded = RunChunkedEncoder<CodedFlacChunk>(
        run, FlacChunkFrames(format), 0, run.chunkThreads,
        [&format, &chunkFailed](const AudioChunk& chunk) {
            std::optional<CodedFlacChunk> coded = EncodeFlacChunk(format, chunk);
            if (!coded)
                chunkFailed = true;
            return coded;
        },
        [&join](CodedFlacChunk&& coded, const AudioChunk& chunk) {
            return join.add(std::move(coded), chunk);
        },
        [&reducer](AudioChunk& chunk) {
            reducer.reduce(chunk.samples.data(), chunk.samples.data(), chunk.samples.size());
        });
    if (chunkFailed && !writes.failed()) {
        run.postError(QStringLiteral("Invalid FLAC format."));
        run.control->stop();
    }
    // A cancelled run still completes its STREAMINFO, as a single encoder's does.
    if (!writes.failed())
        join.finish();
    // Stopped from outside (a cancel, another stage's failure) is no failure of the encoder's.
    return !chunkFailed && !writes.failed() && (encoded || !run.isRunning());
}
