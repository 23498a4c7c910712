// The component object: IWmaFile2 over one reader and one writer, and the two C entry points through
// which the component registry finds and creates it. An instance is used by one thread at a time (the
// interface's contract), so it keeps no locks.
#include "platform/wma_component/wma_file_interface.h"
#include "platform/wma_component/wma_profiles.h"
#include "platform/wma_component/wma_reader.h"
#include "platform/wma_component/wma_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <strings.h>

namespace wmafile {

namespace {

// What SetFormat accepts: the converter exchanges mono or stereo at the usual rates; the bounds are
// wider so that odd sources still convert, and narrow enough that a garbage value is refused.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 384000;
constexpr int kMostChannels = 8;
constexpr int kMostFramesPerRead = 128;

// Automation strings are UTF-16; file names on this system are UTF-8 bytes. An unpaired surrogate
// cannot name a file, so it makes the path invalid.
bool ToUtf8(const char16_t* text, std::string* out) {
    if (!text)
        return false;
    out->clear();
    for (const char16_t* c = text; *c; ++c) {
        uint32_t code = *c;
        if (code >= 0xD800 && code <= 0xDBFF) {
            const uint32_t low = c[1];
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++c;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        if (code < 0x80) {
            out->push_back(char(code));
        } else if (code < 0x800) {
            out->push_back(char(0xC0 | (code >> 6)));
            out->push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out->push_back(char(0xE0 | (code >> 12)));
            out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(char(0x80 | (code & 0x3F)));
        } else {
            out->push_back(char(0xF0 | (code >> 18)));
            out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return !out->empty();
}

int32_t ClampToInt32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

class WmaFile2 final : public IWmaFile2 {
public:
    Status OpenRead(const char16_t* path) override {
        std::string file;
        if (!ToUtf8(path, &file))
            return kInvalidArgument;
        if (m_mode != Mode::Closed)
            return kAlreadyOpen;
        const Status status = m_reader.open(file, m_rate, m_channels);
        if (status == kOk)
            m_mode = Mode::Reading;
        return status;
    }

    Status Close() override {
        const Mode mode = m_mode;
        m_mode = Mode::Closed;
        if (mode == Mode::Reading) {
            m_reader.close();
            return kOk;
        }
        if (mode == Mode::Writing)
            return m_writer.close();
        return kOk;
    }

    Status OpenWrite(const char16_t* path) override {
        std::string file;
        if (!ToUtf8(path, &file))
            return kInvalidArgument;
        if (m_mode != Mode::Closed)
            return kAlreadyOpen;
        const auto profile = m_profiles.find(m_profile);
        if (profile == m_profiles.end())
            return kNoProfile;
        const Status status = m_writer.open(file, profile->second, m_rate, m_channels);
        if (status == kOk)
            m_mode = Mode::Writing;
        return status;
    }

    Status WriteSamples(const int16_t* samples, int32_t count) override {
        if (m_mode != Mode::Writing)
            return kNotOpen;
        return m_writer.write(samples, count);
    }

    Status ReadSamples(int32_t frames, int16_t* buffer, int32_t capacity, int32_t* count) override {
        if (!count)
            return kInvalidArgument;
        *count = 0;
        if (m_mode != Mode::Reading)
            return kNotOpen;
        if (!buffer || frames < 1 || frames > kMostFramesPerRead || capacity < 1)
            return kInvalidArgument;
        return m_reader.read(frames, buffer, capacity, count);
    }

    Status SetFormat(int32_t sampleRate, int32_t channels) override {
        if (sampleRate < kLowestRate || sampleRate > kHighestRate || channels < 1 || channels > kMostChannels)
            return kInvalidArgument;
        // The open file was set up for the format it was opened with.
        if (m_mode != Mode::Closed)
            return kAlreadyOpen;
        m_rate = sampleRate;
        m_channels = channels;
        return kOk;
    }

    Status SetProfileFile(const char16_t* path) override {
        std::string file;
        if (!ToUtf8(path, &file))
            return kInvalidArgument;
        std::map<int, WmaProfile> profiles;
        if (!LoadProfiles(file, &profiles))
            return kFailed;
        m_profiles = std::move(profiles);
        return kOk;
    }

    Status GetLengthFrames(int32_t* frames) override {
        return property(frames, m_reader.lengthFrames(), m_writer.framesWritten());
    }
    Status GetChannels(int32_t* channels) override {
        return property(channels, m_reader.channels(), m_writer.channels());
    }
    Status GetDurationMs(int32_t* milliseconds) override {
        const int64_t writtenMs =
            m_writer.sampleRate() > 0 ? m_writer.framesWritten() * 1000 / m_writer.sampleRate() : 0;
        return property(milliseconds, m_reader.durationMs(), writtenMs);
    }
    Status GetSampleRate(int32_t* sampleRate) override {
        return property(sampleRate, m_reader.sampleRate(), m_writer.sampleRate());
    }

    Status IsOpen(int16_t* open) override {
        if (!open)
            return kInvalidArgument;
        *open = m_mode == Mode::Closed ? kFalse : kTrue;
        return kOk;
    }

    Status SetProfileIndex(int16_t profile) override {
        if (m_profiles.find(profile) == m_profiles.end())
            return kNoProfile;
        m_profile = profile;
        return kOk;
    }

    Status GetProfileDescription(char16_t* buffer, int32_t capacity) override {
        if (!buffer || capacity < 1)
            return kInvalidArgument;
        buffer[0] = 0;
        const auto profile = m_profiles.find(m_profile);
        if (profile == m_profiles.end())
            return kNoProfile;
        const std::u16string text = ProfileDescription(profile->second);
        const size_t length = std::min(text.size(), size_t(capacity) - 1);
        std::copy_n(text.data(), length, buffer);
        buffer[length] = 0;
        return kOk;
    }

    void Release() override {
        Close();
        delete this;
    }

private:
    enum class Mode { Closed, Reading, Writing };

    // The properties describe the open file: the one being read, or the one being written so far.
    Status property(int32_t* out, int64_t reading, int64_t writing) const {
        if (!out)
            return kInvalidArgument;
        *out = 0;
        if (m_mode == Mode::Closed)
            return kNotOpen;
        *out = ClampToInt32(m_mode == Mode::Reading ? reading : writing);
        return kOk;
    }

    Mode m_mode = Mode::Closed;
    int m_rate = 0; // 0 until SetFormat: the open file's own format
    int m_channels = 0;
    int m_profile = kDefaultProfile;
    std::map<int, WmaProfile> m_profiles;
    WmaReader m_reader;
    WmaWriter m_writer;
};

} // namespace

} // namespace wmafile

extern "C" {

__attribute__((visibility("default"))) wmafile::Status
SonavertComponentCreate(const char* classId, const char* interfaceId, void** instance) {
    if (!instance)
        return wmafile::kInvalidArgument;
    *instance = nullptr;
    if (!classId || !interfaceId)
        return wmafile::kInvalidArgument;
    // Class and interface ids are GUIDs, whose hex digits may come in either case.
    if (strcasecmp(classId, wmafile::kClassId) != 0)
        return wmafile::kNoClass;
    if (strcasecmp(interfaceId, wmafile::kInterfaceId) != 0)
        return wmafile::kNoInterface;
    auto* object = new (std::nothrow) wmafile::WmaFile2;
    if (!object)
        return wmafile::kFailed;
    *instance = static_cast<wmafile::IWmaFile2*>(object);
    return wmafile::kOk;
}

__attribute__((visibility("default"))) const char* SonavertComponentClasses() {
    return wmafile::kClassId;
}

} // extern "C"
