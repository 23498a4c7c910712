// The calling interface of our LAME encoder library (lame_enc.so): its configuration record, its
// error numbers and the six entry points, shared by the library and by the engine that loads it at
// run time. Both sides are built from this one header, so the layout below is the whole contract.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace lame_enc {

// Error numbers of the entry points. The engine shows them in its log lines as plain numbers.
inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kInvalidFormat = 1;           // not the LAME-specific record, or too short
inline constexpr uint32_t kInvalidFormatParameters = 2; // rate, mode or bit rate not encodable as asked
inline constexpr uint32_t kNoMoreHandles = 3;
inline constexpr uint32_t kInvalidHandle = 4; // unknown stream, or a call out of order
inline constexpr uint32_t kBufferTooSmall = 5;
inline constexpr uint32_t kNullArgument = 6;
inline constexpr uint32_t kEncoderFailure = 7;   // libmp3lame reported an internal failure
inline constexpr uint32_t kFileError = 8;        // the header rewrite could not open, read or write the file
inline constexpr uint32_t kNoMatchingStream = 9; // the file holds no stream this process finished

// The record's `configKind` for the LAME-specific variant, the only one this library reads.
inline constexpr uint32_t kLameConfigKind = 256;

// Channel modes in libmp3lame's numbering; mono takes one input channel, the others two.
inline constexpr int32_t kModeStereo = 0;
inline constexpr int32_t kModeJointStereo = 1;
inline constexpr int32_t kModeDualChannel = 2;
inline constexpr int32_t kModeMono = 3;

// `vbrMethod` in the published numbering. "New" and "mtrh" are both libmp3lame's vbr_mtrh, the method of
// its -V presets, and "old" is vbr_rh. A record with enableVbr must name one of those three: "default"
// is what a zero-filled record holds, so it does not tell a variable bit rate that was asked for from a
// stray flag, and average bit rate is not offered.
inline constexpr int32_t kVbrMethodNone = -1;
inline constexpr int32_t kVbrMethodDefault = 0;
inline constexpr int32_t kVbrMethodOld = 1;
inline constexpr int32_t kVbrMethodNew = 2;
inline constexpr int32_t kVbrMethodMtrh = 3;
inline constexpr int32_t kVbrMethodAbr = 4;

// The configuration record: 331 bytes, packed, little-endian, zero-filled before the fields are set.
// Read in place by the library, hence the checks on byte order and layout below.
#pragma pack(push, 1)
struct LameConfig {
    uint32_t configKind;   // kLameConfigKind
    uint32_t version;      // 1
    uint32_t size;         // sizeof(LameConfig)
    uint32_t sampleRate;   // of the input, in Hz
    uint32_t reSampleRate; // output rate in Hz; 0 keeps the input rate
    int32_t mode;
    uint32_t bitrate;     // constant bit rate in kbit/s; with enableVbr the lowest a frame takes, 0 none
    uint32_t maxBitrate;  // variable bit rate only: the highest a frame takes, 0 none
    int32_t preset;       // -1: none
    uint32_t mpegVersion; // informative: the output rate decides the MPEG version
    uint32_t psyModel;
    uint32_t emphasis;
    uint32_t privateBit;
    uint32_t crc;
    uint32_t copyright;
    uint32_t original;
    uint32_t writeVbrHeader;
    uint32_t enableVbr;  // 0 constant bit rate, else variable by vbrMethod at vbrQuality
    int32_t vbrQuality;  // 0 (best, largest) to 9, as lame's -V
    uint32_t abrBitrate; // unused
    int32_t vbrMethod;   // kVbrMethod*
    uint32_t noReservoir;
    uint32_t strictIso;
    // 16 bits: the low byte is the quality q (0 best, 9 fastest) and the high byte 255 - q, so that a
    // record without a quality (0) is told apart from q = 0 (0xFF00).
    uint16_t quality;
    uint8_t reserved[237];
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "the record is read in place as little-endian");
static_assert(sizeof(LameConfig) == 331);
static_assert(offsetof(LameConfig, sampleRate) == 12);
static_assert(offsetof(LameConfig, mode) == 20);
static_assert(offsetof(LameConfig, bitrate) == 24);
static_assert(offsetof(LameConfig, preset) == 32);
static_assert(offsetof(LameConfig, writeVbrHeader) == 64);
static_assert(offsetof(LameConfig, enableVbr) == 68);
static_assert(offsetof(LameConfig, vbrQuality) == 72);
static_assert(offsetof(LameConfig, vbrMethod) == 80);
static_assert(offsetof(LameConfig, noReservoir) == 84);
static_assert(offsetof(LameConfig, strictIso) == 88);
static_assert(offsetof(LameConfig, quality) == 92);
static_assert(offsetof(LameConfig, reserved) == 94);

// The quality field for q.
constexpr uint16_t QualityField(uint32_t q) {
    return static_cast<uint16_t>(((255u - q) << 8) | q);
}

// 0 is never a valid handle, so a handle variable set to 0 before beInitStream can always be passed to
// beCloseStream.
using StreamHandle = uint32_t;

// The stream opens with four standard arguments followed by fifteen values of the published interface
// (two integers, seven string pointers, six integers) that this library accepts and ignores. Spelling
// them out keeps caller and callee on one prototype.
using InitStreamFunction = uint32_t (*)(const LameConfig* config, uint32_t* samplesPerChunk,
                                        uint32_t* outputBufferSize, StreamHandle* stream, int32_t, int32_t,
                                        const char*, const char*, const char*, const char*, const char*,
                                        const char*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                        int32_t);
// Samples at 16-bit scale (-32768 to 32767), one array per channel; `right` is null for mono.
using EncodeChunkFloatS16NIFunction = uint32_t (*)(StreamHandle stream, uint32_t frames, const float* left,
                                                   const float* right, uint8_t* output,
                                                   uint32_t* outputBytes);
using DeinitStreamFunction = uint32_t (*)(StreamHandle stream, uint8_t* output, uint32_t* outputBytes);
using CloseStreamFunction = uint32_t (*)(StreamHandle stream);
using WriteVBRHeaderFunction = uint32_t (*)(const char* fileName);
using WriteInfoTagFunction = uint32_t (*)(StreamHandle stream, const char* fileName);

inline constexpr const char* kInitStreamName = "beInitStream";
inline constexpr const char* kEncodeChunkFloatS16NIName = "beEncodeChunkFloatS16NI";
inline constexpr const char* kDeinitStreamName = "beDeinitStream";
inline constexpr const char* kCloseStreamName = "beCloseStream";
inline constexpr const char* kWriteVBRHeaderName = "beWriteVBRHeader";
inline constexpr const char* kWriteInfoTagName = "beWriteInfoTag";

} // namespace lame_enc
