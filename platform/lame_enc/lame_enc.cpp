// lame_enc.so: the LAME encoder library's published entry points, implemented over Debian's libmp3lame.
//
// Streams are kept in a registry under small integer handles, so a stale or made-up handle gets an error
// number instead of being followed as a pointer. Calls on one stream come from one thread at a time (the
// caller's encoder thread); different streams may run on different threads.
//
// The header frame: libmp3lame starts every stream with an empty frame and only knows its final
// content (frame count, byte count, seek table, encoder delay) after the flush. Callers write the
// encoded bytes themselves and ask for the header afterwards, after beCloseStream, either with the
// stream's handle (beWriteInfoTag) or with nothing but the file name (beWriteVBRHeader). So a closed,
// finished stream leaves its header frame behind together with a fingerprint of every byte it handed
// out. Both calls rewrite a file only when its first bytes are exactly that stream's output: a file
// name never picks another thread's stream, and a file that was cut short or changed is left alone.
#include "platform/lame_enc/lame_enc_interface.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <deque>
#include <fcntl.h>
#include <lame/lame.h>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <unistd.h>
#include <vector>

#define LAME_ENC_EXPORT extern "C" __attribute__((visibility("default")))

using namespace lame_enc;

namespace {

// Enough for the largest MPEG audio frame, which is what the header frame is.
constexpr size_t kMaxFrameBytes = 2880;
// Header frames that nobody asked for (a caller that failed half-way) are dropped oldest first.
constexpr size_t kMaxPendingHeaders = 16;
constexpr size_t kMaxOpenStreams = 1024;

// FNV-1a over a byte sequence, with its length: identifies a stream's output in a file.
class Fingerprint {
public:
    void add(const uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
            m_hash = (m_hash ^ data[i]) * 1099511628211ull;
        m_bytes += size;
    }
    uint64_t bytes() const { return m_bytes; }
    bool operator==(const Fingerprint&) const = default;

private:
    uint64_t m_hash = 14695981039346656037ull;
    uint64_t m_bytes = 0;
};

struct Stream {
    lame_t lame = nullptr;
    int channels = 0;
    uint32_t bufferSize = 0;
    bool finished = false; // flushed by beDeinitStream: no more input
    Fingerprint output;
    std::vector<uint8_t> headerFrame; // empty when libmp3lame wrote no header frame

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (lame)
            lame_close(lame);
    }
};

// What a closed, finished stream leaves for the header rewrite.
struct PendingHeader {
    StreamHandle handle = 0;
    Fingerprint output;
    std::vector<uint8_t> frame;
};

// Open streams and pending header frames, shared by every caller thread of the library. The mutex guards
// the containers only: a stream itself is used by the one thread that drives it, between lookups.
class Registry {
public:
    static Registry& instance() {
        static Registry registry;
        return registry;
    }

    uint32_t add(std::shared_ptr<Stream> stream, StreamHandle& handle) {
        std::lock_guard lock(m_mutex);
        if (m_streams.size() >= kMaxOpenStreams)
            return kNoMoreHandles;
        do {
            ++m_next;
        } while (m_next == 0 || m_streams.count(m_next) != 0 || isPending(m_next));
        handle = m_next;
        m_streams.emplace(handle, std::move(stream));
        return kOk;
    }

    std::shared_ptr<Stream> find(StreamHandle handle) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_streams.find(handle);
        return it == m_streams.end() ? nullptr : it->second;
    }

    std::shared_ptr<Stream> remove(StreamHandle handle) {
        std::lock_guard lock(m_mutex);
        const auto it = m_streams.find(handle);
        if (it == m_streams.end())
            return nullptr;
        std::shared_ptr<Stream> stream = std::move(it->second);
        m_streams.erase(it);
        return stream;
    }

    void keepHeader(PendingHeader header) {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(header));
        if (m_pending.size() > kMaxPendingHeaders)
            m_pending.pop_front();
    }

    // Pending headers, all or only the one of `handle`.
    std::vector<PendingHeader> pendingHeaders(std::optional<StreamHandle> handle) const {
        std::lock_guard lock(m_mutex);
        std::vector<PendingHeader> result;
        for (const PendingHeader& header : m_pending) {
            if (!handle || header.handle == *handle)
                result.push_back(header);
        }
        return result;
    }

    // Takes a pending header out; false when another call took it first.
    bool claimHeader(StreamHandle handle) {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                     [&](const PendingHeader& header) { return header.handle == handle; });
        if (it == m_pending.end())
            return false;
        m_pending.erase(it);
        return true;
    }

private:
    bool isPending(StreamHandle handle) const {
        return std::any_of(m_pending.begin(), m_pending.end(),
                           [&](const PendingHeader& header) { return header.handle == handle; });
    }

    mutable std::mutex m_mutex;
    std::map<StreamHandle, std::shared_ptr<Stream>> m_streams;
    std::deque<PendingHeader> m_pending;
    StreamHandle m_next = 0;
};

// libmp3lame sets up shared tables the first time a context is initialised, without a lock of its own.
std::mutex& LameInitMutex() {
    static std::mutex mutex;
    return mutex;
}

// A library has no console: libmp3lame's messages would land on the host program's stderr.
void Silent(const char*, va_list) {}

// libmp3lame's method for the record's; nullopt for one this library does not offer.
std::optional<vbr_mode> VbrMode(const LameConfig& config) {
    if (config.enableVbr == 0)
        return vbr_off;
    switch (config.vbrMethod) {
    case kVbrMethodNew:
    case kVbrMethodMtrh:
        return vbr_mtrh;
    case kVbrMethodOld:
        return vbr_rh;
    default:
        return std::nullopt;
    }
}

uint32_t OpenEncoder(const LameConfig& config, Stream& stream) {
    const std::optional<vbr_mode> vbr = VbrMode(config);
    if (config.mode < kModeStereo || config.mode > kModeMono || !vbr || config.emphasis > 3)
        return kInvalidFormatParameters;
    // Bounds that keep the values meaningful as libmp3lame's ints; it refuses what lies inside them.
    // A variable bit rate needs no bit rate: 0 leaves its lowest to libmp3lame.
    if (config.sampleRate == 0 || config.sampleRate > 768000 || config.reSampleRate > 768000 ||
        (*vbr == vbr_off && config.bitrate == 0) || config.bitrate > 640 || config.maxBitrate > 640)
        return kInvalidFormatParameters;
    if (*vbr != vbr_off && (config.vbrQuality < 0 || config.vbrQuality > 9))
        return kInvalidFormatParameters;
    stream.channels = config.mode == kModeMono ? 1 : 2;

    std::lock_guard lock(LameInitMutex());
    stream.lame = lame_init();
    if (!stream.lame)
        return kEncoderFailure;
    lame_t lame = stream.lame;
    lame_set_errorf(lame, Silent);
    lame_set_debugf(lame, Silent);
    lame_set_msgf(lame, Silent);
    lame_set_in_samplerate(lame, static_cast<int>(config.sampleRate));
    // 0 lets libmp3lame choose the output rate that suits the bit rate (44100 Hz at 8 kbit/s becomes
    // 8000 Hz), as the encoder's callers expect: any rate from the options works with any bit rate.
    lame_set_out_samplerate(lame, static_cast<int>(config.reSampleRate));
    lame_set_num_channels(lame, stream.channels);
    lame_set_mode(lame, static_cast<MPEG_mode>(config.mode));
    lame_set_VBR(lame, *vbr);
    if (*vbr == vbr_off) {
        lame_set_brate(lame, static_cast<int>(config.bitrate));
    } else {
        lame_set_VBR_quality(lame, static_cast<float>(config.vbrQuality));
        if (config.bitrate != 0)
            lame_set_VBR_min_bitrate_kbps(lame, static_cast<int>(config.bitrate));
        if (config.maxBitrate != 0)
            lame_set_VBR_max_bitrate_kbps(lame, static_cast<int>(config.maxBitrate));
    }
    const int q = config.quality & 0xFF;
    if ((config.quality >> 8) == 255 - q)
        lame_set_quality(lame, q); // otherwise libmp3lame's default
    lame_set_emphasis(lame, static_cast<int>(config.emphasis));
    lame_set_extension(lame, config.privateBit != 0);
    lame_set_error_protection(lame, config.crc != 0);
    lame_set_copyright(lame, config.copyright != 0);
    lame_set_original(lame, config.original != 0);
    lame_set_strict_ISO(lame, config.strictIso != 0);
    lame_set_disable_reservoir(lame, config.noReservoir != 0);
    lame_set_bWriteVbrTag(lame, config.writeVbrHeader != 0);
    if (lame_init_params(lame) < 0)
        return kInvalidFormatParameters;
    return kOk;
}

uint32_t OutputBufferSize(const LameConfig& config, uint32_t outputRate, uint32_t framesPerChunk) {
    const uint32_t expansion = std::max(1u, (outputRate + config.sampleRate - 1) / config.sampleRate);
    // libmp3lame's own worst case: 1.25 bytes per input frame plus 7200, which also covers the flush.
    return framesPerChunk * expansion * 5 / 4 + 7200;
}

uint32_t FromLameResult(int result) {
    return result == -1 ? kBufferTooSmall : kEncoderFailure;
}

bool WriteAllAt(int fd, const uint8_t* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

// Which candidate's output the file starts with, reading the file once.
std::optional<size_t> MatchFile(int fd, const std::vector<PendingHeader>& candidates) {
    std::vector<size_t> byLength(candidates.size());
    std::iota(byLength.begin(), byLength.end(), size_t{0});
    std::sort(byLength.begin(), byLength.end(), [&](size_t a, size_t b) {
        return candidates[a].output.bytes() < candidates[b].output.bytes();
    });
    Fingerprint file;
    std::vector<uint8_t> buffer(1 << 16);
    for (const size_t index : byLength) {
        const uint64_t length = candidates[index].output.bytes();
        while (file.bytes() < length) {
            const size_t wanted =
                static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - file.bytes()));
            const ssize_t got = ::pread(fd, buffer.data(), wanted, static_cast<off_t>(file.bytes()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt; // shorter than every remaining candidate
            file.add(buffer.data(), static_cast<size_t>(got));
        }
        if (file == candidates[index].output)
            return index;
    }
    return std::nullopt;
}

uint32_t RewriteHeaderFrame(const char* fileName, std::optional<StreamHandle> handle) {
    if (!fileName)
        return kNullArgument;
    const std::vector<PendingHeader> candidates = Registry::instance().pendingHeaders(handle);
    if (candidates.empty())
        return handle ? kInvalidHandle : kNoMatchingStream;

    const int fd = ::open(fileName, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return kFileError;
    uint32_t result = kNoMatchingStream;
    if (const std::optional<size_t> match = MatchFile(fd, candidates)) {
        const PendingHeader& header = candidates[*match];
        result = kOk;
        // The frame replaces libmp3lame's empty first frame, which has the same length.
        if (Registry::instance().claimHeader(header.handle) && !header.frame.empty() &&
            header.frame.size() <= header.output.bytes() &&
            !WriteAllAt(fd, header.frame.data(), header.frame.size(), 0))
            result = kFileError;
    }
    if (::close(fd) != 0 && result == kOk)
        result = kFileError;
    return result;
}

} // namespace

LAME_ENC_EXPORT uint32_t beInitStream(const LameConfig* config, uint32_t* samplesPerChunk,
                                      uint32_t* outputBufferSize, StreamHandle* stream, int32_t, int32_t,
                                      const char*, const char*, const char*, const char*, const char*,
                                      const char*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      int32_t) {
    if (stream)
        *stream = 0;
    if (!config || !samplesPerChunk || !outputBufferSize || !stream)
        return kNullArgument;
    // Only the fields up to the quality are read; the reserved tail may be missing.
    if (config->configKind != kLameConfigKind || config->version < 1 ||
        config->size < offsetof(LameConfig, reserved))
        return kInvalidFormat;

    auto created = std::make_shared<Stream>();
    if (const uint32_t result = OpenEncoder(*config, *created); result != kOk)
        return result;
    const auto framesPerChunk = static_cast<uint32_t>(lame_get_framesize(created->lame));
    created->bufferSize = OutputBufferSize(
        *config, static_cast<uint32_t>(lame_get_out_samplerate(created->lame)), framesPerChunk);
    const uint32_t chunkSamples = framesPerChunk * static_cast<uint32_t>(created->channels);
    const uint32_t bufferSize = created->bufferSize;

    StreamHandle handle = 0;
    if (const uint32_t result = Registry::instance().add(std::move(created), handle); result != kOk)
        return result;
    *samplesPerChunk = chunkSamples;
    *outputBufferSize = bufferSize;
    *stream = handle;
    return kOk;
}

LAME_ENC_EXPORT uint32_t beEncodeChunkFloatS16NI(StreamHandle handle, uint32_t frames, const float* left,
                                                 const float* right, uint8_t* output, uint32_t* outputBytes) {
    if (!output || !outputBytes)
        return kNullArgument;
    *outputBytes = 0;
    const std::shared_ptr<Stream> stream = Registry::instance().find(handle);
    if (!stream || stream->finished)
        return kInvalidHandle;
    if (frames == 0)
        return kOk; // the end of the input may come as an empty chunk
    if (!left || (stream->channels == 2 && !right))
        return kNullArgument;
    if (frames > INT_MAX)
        return kBufferTooSmall;

    const int result =
        lame_encode_buffer_float(stream->lame, left, stream->channels == 2 ? right : nullptr,
                                 static_cast<int>(frames), output, static_cast<int>(stream->bufferSize));
    if (result < 0)
        return FromLameResult(result);
    stream->output.add(output, static_cast<size_t>(result));
    *outputBytes = static_cast<uint32_t>(result);
    return kOk;
}

LAME_ENC_EXPORT uint32_t beDeinitStream(StreamHandle handle, uint8_t* output, uint32_t* outputBytes) {
    if (!output || !outputBytes)
        return kNullArgument;
    *outputBytes = 0;
    const std::shared_ptr<Stream> stream = Registry::instance().find(handle);
    if (!stream || stream->finished)
        return kInvalidHandle;

    const int result = lame_encode_flush(stream->lame, output, static_cast<int>(stream->bufferSize));
    if (result < 0)
        return FromLameResult(result);
    stream->finished = true;
    stream->output.add(output, static_cast<size_t>(result));
    *outputBytes = static_cast<uint32_t>(result);

    // Complete only now that the flush has counted the last frames.
    std::vector<uint8_t> frame(kMaxFrameBytes);
    const size_t frameBytes = lame_get_lametag_frame(stream->lame, frame.data(), frame.size());
    frame.resize(frameBytes <= frame.size() ? frameBytes : 0);
    stream->headerFrame = std::move(frame);
    return kOk;
}

LAME_ENC_EXPORT uint32_t beCloseStream(StreamHandle handle) {
    const std::shared_ptr<Stream> stream = Registry::instance().remove(handle);
    if (!stream)
        return kInvalidHandle;
    if (stream->finished)
        Registry::instance().keepHeader(
            PendingHeader{handle, stream->output, std::move(stream->headerFrame)});
    return kOk;
}

LAME_ENC_EXPORT uint32_t beWriteInfoTag(StreamHandle handle, const char* fileName) {
    return RewriteHeaderFrame(fileName, handle);
}

LAME_ENC_EXPORT uint32_t beWriteVBRHeader(const char* fileName) {
    return RewriteHeaderFrame(fileName, std::nullopt);
}
