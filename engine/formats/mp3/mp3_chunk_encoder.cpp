#include "engine/formats/mp3/mp3_chunk_encoder.h"

#include "engine/formats/mp3/mp3_info_frame.h"

#include <QByteArray>
#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

using namespace lame_enc;

namespace mp3 {
namespace {

constexpr float kToSixteenBitScale = 1.0f / 65536.0f;
// An open LAME stream, closed (unflushed unless finished) when it goes.
class LameStream {
public:
    explicit LameStream(const LameEntryPoints& lame) : m_lame(lame) {}
    ~LameStream() {
        if (m_handle != 0)
            m_lame.closeStream(m_handle);
    }
    LameStream(const LameStream&) = delete;
    LameStream& operator=(const LameStream&) = delete;

    bool open(const LameConfig& config) {
        uint32_t chunkSize = 0;
        uint32_t outputSize = 0;
        if (OpenLameStream(m_lame, config, chunkSize, outputSize, m_handle) != kOk || chunkSize == 0)
            return false;
        m_channels = config.mode == kModeMono ? 1 : 2;
        m_blockFrames = chunkSize / m_channels;
        m_output.resize(outputSize);
        m_left.resize(m_blockFrames);
        m_right.resize(m_channels == 2 ? m_blockFrames : 0);
        return true;
    }

    uint32_t blockFrames() const { return m_blockFrames; }

    // Encodes up to blockFrames() frames (null `samples`: silence) and appends the output to `into`.
    bool encode(const int32_t* samples, uint32_t frames, std::vector<uint8_t>& into) {
        for (uint32_t i = 0; i < frames; ++i) {
            m_left[i] = samples ? static_cast<float>(samples[i * m_channels]) * kToSixteenBitScale : 0.0f;
            if (m_channels == 2)
                m_right[i] = samples ? static_cast<float>(samples[i * 2 + 1]) * kToSixteenBitScale : 0.0f;
        }
        uint32_t bytes = 0;
        if (m_lame.encodeChunk(m_handle, frames, m_left.data(), m_channels == 2 ? m_right.data() : nullptr,
                               m_output.data(), &bytes) != kOk)
            return false;
        into.insert(into.end(), m_output.begin(),
                    m_output.begin() + std::min<size_t>(bytes, m_output.size()));
        return true;
    }

    bool flush(std::vector<uint8_t>& into) {
        uint32_t bytes = 0;
        if (m_lame.deinitStream(m_handle, m_output.data(), &bytes) != kOk)
            return false;
        into.insert(into.end(), m_output.begin(),
                    m_output.begin() + std::min<size_t>(bytes, m_output.size()));
        return true;
    }

    // Closes the stream now; its handle is what the library keeps the header frame under.
    StreamHandle close() {
        const StreamHandle handle = m_handle;
        m_lame.closeStream(m_handle);
        m_handle = 0;
        return handle;
    }

private:
    const LameEntryPoints& m_lame;
    StreamHandle m_handle = 0;
    uint32_t m_channels = 2;
    uint32_t m_blockFrames = 0;
    std::vector<uint8_t> m_output;
    std::vector<float> m_left;
    std::vector<float> m_right;
};

// Whole frames in `bytes` from `offset` on; moves `offset` past them.
uint64_t CountFrames(const std::vector<uint8_t>& bytes, size_t& offset) {
    uint64_t frames = 0;
    while (const std::optional<FrameHeader> header =
               ReadFrameHeader(bytes.data() + offset, bytes.size() - offset)) {
        if (offset + header->length > bytes.size())
            break;
        offset += header->length;
        ++frames;
    }
    return frames;
}

// The header frame the library writes for a finished stream, read back from an anonymous file: the
// library's rewrite takes a file name and only rewrites a file that holds exactly that stream's output.
std::optional<std::vector<uint8_t>> LibraryHeaderFrame(const LameEntryPoints& lame, StreamHandle handle,
                                                       const std::vector<uint8_t>& output) {
    const int fd = ::memfd_create("sonavert-mp3-probe", MFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> frame;
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(fd);
    const std::optional<FrameHeader> header = ReadFrameHeader(output.data(), output.size());
    if (header && header->length <= output.size() &&
        ::write(fd, output.data(), output.size()) == static_cast<ssize_t>(output.size())) {
        const uint32_t result = lame.writeInfoTag ? lame.writeInfoTag(handle, name.constData())
                                                  : lame.writeVbrHeader(name.constData());
        std::vector<uint8_t> bytes(header->length);
        if (result == kOk && ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()))
            frame = std::move(bytes);
    }
    ::close(fd);
    return frame;
}

} // namespace

uint64_t StreamFrames(uint64_t totalSamples, uint32_t frameSamples) {
    return (kEncoderDelay + totalSamples + StreamPadding(totalSamples, frameSamples)) / frameSamples;
}

uint32_t StreamPadding(uint64_t totalSamples, uint32_t frameSamples) {
    uint32_t padding = frameSamples - static_cast<uint32_t>((kEncoderDelay + totalSamples) % frameSamples);
    if (padding < 576)
        padding += frameSamples;
    return padding;
}

std::optional<StreamShape> ProbeStream(const LameEntryPoints& lame, const LameConfig& config) {
    LameConfig probeConfig = config;
    probeConfig.writeVbrHeader = 1;
    LameStream stream(lame);
    if (!stream.open(probeConfig))
        return std::nullopt;
    std::vector<uint8_t> output;
    for (int block = 0; block < 4; ++block) {
        if (!stream.encode(nullptr, stream.blockFrames(), output))
            return std::nullopt;
    }
    if (!stream.flush(output))
        return std::nullopt;
    const StreamHandle handle = stream.close();
    std::optional<std::vector<uint8_t>> headerFrame = LibraryHeaderFrame(lame, handle, output);
    if (!headerFrame)
        return std::nullopt;
    const std::optional<FrameHeader> header = ReadFrameHeader(headerFrame->data(), headerFrame->size());
    if (!header || header->sampleRate != static_cast<int>(config.sampleRate))
        return std::nullopt;
    // A header frame the joiner could not fill in (another library's layout) keeps the task to one stream
    // now rather than failing it after the last chunk.
    if (!BuildInfoFrame(*headerFrame, JoinedStreamFacts{}))
        return std::nullopt;
    StreamShape shape;
    shape.frameSamples = header->samples;
    shape.version = header->version;
    shape.sampleRate = header->sampleRate;
    shape.channels = header->channels;
    shape.useReservoir = config.noReservoir == 0;
    shape.libraryHeaderFrame = std::move(*headerFrame);
    return shape;
}

std::optional<FrameRange> FramesTakenFrom(const ChunkPlace& place, uint32_t frameSamples) {
    if (place.preroll > place.firstFrame || place.inputStart() % frameSamples != 0)
        return std::nullopt;
    FrameRange range;
    if (place.firstFrame > 0) {
        // The frames before the join come from the previous chunk; a cold encoder's first frames are
        // left out.
        if (place.preroll < kJoinMargin + frameSamples)
            return std::nullopt;
        range.first = (place.firstFrame - kJoinMargin) / frameSamples;
    }
    const uint64_t end = place.firstFrame + place.bodyFrames;
    if (place.last)
        range.end = StreamFrames(end, frameSamples);
    else if (end >= kJoinMargin)
        range.end = (end - kJoinMargin) / frameSamples;
    if (range.end < range.first)
        return std::nullopt;
    return range;
}

std::optional<CodedChunk> EncodeChunk(const LameEntryPoints& lame, const LameConfig& config,
                                      const StreamShape& shape, const ChunkPlace& place,
                                      const int32_t* samples) {
    const std::optional<FrameRange> range = FramesTakenFrom(place, shape.frameSamples);
    if (!range)
        return std::nullopt;
    LameConfig chunkConfig = config;
    chunkConfig.writeVbrHeader = 0;
    LameStream stream(lame);
    if (!stream.open(chunkConfig))
        return std::nullopt;

    CodedChunk coded;
    coded.firstFrameIndex = place.inputStart() / shape.frameSamples;
    const uint64_t wanted = range->end - coded.firstFrameIndex;
    const uint32_t channels = static_cast<uint32_t>(shape.channels);
    const uint64_t inputFrames = uint64_t(place.preroll) + place.bodyFrames;
    for (uint64_t done = 0; done < inputFrames;) {
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(stream.blockFrames(), inputFrames - done));
        if (!stream.encode(samples + done * channels, n, coded.bytes))
            return std::nullopt;
        done += n;
    }
    if (!stream.flush(coded.bytes))
        return std::nullopt;
    // The finished stream leaves its (empty) header frame with the library until a rewrite claims it;
    // left there, a chunk's would push out the header frames other tasks have yet to write.
    LibraryHeaderFrame(lame, stream.close(), coded.bytes);
    size_t parsed = 0;
    if (CountFrames(coded.bytes, parsed) < wanted)
        return std::nullopt;
    size_t keep = 0;
    for (uint64_t i = 0; i < wanted; ++i)
        keep += ReadFrameHeader(coded.bytes.data() + keep, coded.bytes.size() - keep)->length;
    coded.bytes.resize(keep);
    return coded;
}

} // namespace mp3
