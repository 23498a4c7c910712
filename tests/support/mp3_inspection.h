// Reading MP3 files for tests: frame headers and the Info/Xing header parsed from the bytes, the audio
// decoded by libmpg123 (an independent decoder), and a tone fitted to the decoded signal.
// Users link libmpg123.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mpg123.h>
#include <numbers>
#include <optional>
#include <vector>

namespace mp3inspect {

// One MPEG-1/2/2.5 Layer III frame header, read from the file's bytes.
struct FrameHeader {
    int version = 0; // 1 (MPEG-1), 2 (MPEG-2) or 25 (MPEG-2.5)
    int bitrate = 0; // kbit/s
    int sampleRate = 0;
    int mode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    bool crc = false;
    bool privateBit = false;
    bool copyright = false;
    bool original = false;
    int emphasis = 0;
    size_t offset = 0;
    size_t length = 0;
    int mainDataBegin = 0;    // 0 in every frame when the bit reservoir is off
    size_t sideInfoStart = 0; // from the frame's start
    size_t sideInfoLength = 0;
};

inline std::optional<FrameHeader> ParseFrame(const QByteArray& file, size_t offset) {
    if (offset + 6 > size_t(file.size()))
        return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData()) + offset;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || ((p[1] >> 1) & 3) != 1) // sync, Layer III
        return std::nullopt;
    static constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static constexpr int kBitratesV1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int kBitratesV2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    const int versionBits = (p[1] >> 3) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (versionBits == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    FrameHeader h;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    const int row = h.version == 1 ? 0 : h.version == 2 ? 1 : 2;
    h.sampleRate = kRates[row][rateIndex];
    h.bitrate = (h.version == 1 ? kBitratesV1 : kBitratesV2)[bitrateIndex];
    h.crc = (p[1] & 1) == 0;
    h.privateBit = p[2] & 1;
    h.mode = p[3] >> 6;
    h.copyright = (p[3] >> 3) & 1;
    h.original = (p[3] >> 2) & 1;
    h.emphasis = p[3] & 3;
    const int padding = (p[2] >> 1) & 1;
    h.length = size_t((h.version == 1 ? 144000 : 72000) * h.bitrate / h.sampleRate + padding);
    h.offset = offset;
    h.sideInfoStart = h.crc ? 6 : 4;
    h.sideInfoLength = h.version == 1 ? (h.mode == 3 ? 17 : 32) : (h.mode == 3 ? 9 : 17);
    const uint8_t* side = p + h.sideInfoStart;
    h.mainDataBegin = h.version == 1 ? (side[0] << 1 | side[1] >> 7) : side[0];
    return h;
}

inline uint32_t BigEndian32(const QByteArray& file, size_t at) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The frames of an MP3 file and its Info/Xing header, if its first frame is one.
struct Mp3Layout {
    std::vector<FrameHeader> audioFrames; // after the header frame
    bool hasHeaderFrame = false;
    QByteArray marker; // "Info" (constant bit rate) or "Xing"
    uint32_t headerFrames = 0;
    uint32_t headerBytes = 0;
    size_t streamBytes = 0; // header frame and audio frames
};

inline Mp3Layout ReadLayout(const QString& path) {
    QFile f(path);
    Mp3Layout layout;
    if (!f.open(QIODevice::ReadOnly))
        return layout;
    const QByteArray file = f.readAll();
    size_t offset = 0;
    if (file.startsWith("ID3") && file.size() >= 10) { // a tag writer may have added one in front
        const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
        offset = 10 + (size_t(p[6]) << 21 | size_t(p[7]) << 14 | size_t(p[8]) << 7 | p[9]) +
                 ((p[5] & 0x10) ? 10 : 0);
    }
    const size_t start = offset;
    std::vector<FrameHeader> frames;
    while (auto frame = ParseFrame(file, offset)) {
        if (offset + frame->length > size_t(file.size()))
            break;
        frames.push_back(*frame);
        offset += frame->length;
    }
    layout.streamBytes = offset - start;
    if (frames.empty())
        return layout;
    // The Info/Xing tag follows the side information, where it would be without a CRC.
    const FrameHeader& first = frames.front();
    const size_t tag = first.offset + 4 + first.sideInfoLength;
    layout.marker = file.mid(qsizetype(tag), 4);
    layout.hasHeaderFrame = layout.marker == "Info" || layout.marker == "Xing";
    if (layout.hasHeaderFrame) {
        const uint32_t flags = BigEndian32(file, tag + 4);
        size_t field = tag + 8;
        if (flags & 1) {
            layout.headerFrames = BigEndian32(file, field);
            field += 4;
        }
        if (flags & 2)
            layout.headerBytes = BigEndian32(file, field);
        frames.erase(frames.begin());
    }
    layout.audioFrames = std::move(frames);
    return layout;
}

// The file decoded by libmpg123 as full-scale 32-bit samples, with the encoder's delay and padding
// removed as the LAME header describes them (gapless decoding).
struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<int32_t> samples;
    QString error;
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

inline Decoded DecodeMp3File(const QString& path) {
    Decoded out;
    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> handle(mpg123_new(nullptr, &err), mpg123_delete);
    mpg123_handle* h = handle.get();
    if (!h) {
        out.error = QString::fromLatin1(mpg123_plain_strerror(err));
        return out;
    }
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_32);
    if (mpg123_open(h, QFile::encodeName(path).constData()) != MPG123_OK) {
        out.error = QString::fromLatin1(mpg123_strerror(h));
        return out;
    }
    int encoding = 0;
    if (mpg123_getformat(h, &out.rate, &out.channels, &encoding) != MPG123_OK) {
        out.error = QString::fromLatin1(mpg123_strerror(h));
        return out;
    }
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(h, buffer.data(), buffer.size(), &done);
        const auto* samples = reinterpret_cast<const int32_t*>(buffer.data());
        out.samples.insert(out.samples.end(), samples, samples + done / 4);
        if (result == MPG123_DONE)
            break;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            out.error = QString::fromLatin1(mpg123_strerror(h));
            break;
        }
    }
    mpg123_close(h);
    return out;
}

// A tone of `hz` fitted to one channel over the middle of the signal (codecs ramp in and out at the
// edges): its amplitude and its phase at the first frame, as a fraction of full scale and in radians,
// and the root-mean-square of what is left over.
struct ToneFit {
    double amplitude = 0;
    double phase = 0;
    double residualRms = 0;
};

inline ToneFit FitTone(const Decoded& audio, int channel, double hz) {
    const size_t frames = audio.frames();
    const size_t begin = frames / 10, end = frames - frames / 10;
    auto sample = [&](size_t f) {
        return audio.samples[f * size_t(audio.channels) + size_t(channel)] / 2147483648.0;
    };
    auto angle = [&](size_t f) { return 2.0 * std::numbers::pi * hz * double(f) / double(audio.rate); };
    double s = 0, c = 0;
    for (size_t f = begin; f < end; ++f) {
        s += sample(f) * std::sin(angle(f));
        c += sample(f) * std::cos(angle(f));
    }
    ToneFit fit;
    const double n = double(end - begin);
    fit.amplitude = 2.0 * std::hypot(s, c) / n;
    fit.phase = std::atan2(c, s);
    double residual = 0;
    for (size_t f = begin; f < end; ++f) {
        const double r = sample(f) - fit.amplitude * std::sin(angle(f) + fit.phase);
        residual += r * r;
    }
    fit.residualRms = std::sqrt(residual / n);
    return fit;
}

inline double PhaseDistance(double a, double b) {
    return std::abs(std::remainder(a - b, 2.0 * std::numbers::pi));
}

inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The header frame counts exactly the audio frames that follow it and the bytes of the whole stream;
// LAME marks it "Info" for a constant bit rate and "Xing" for a variable one.
inline void VerifyHeaderFrame(const Mp3Layout& layout, const QByteArray& marker = QByteArray("Info")) {
    QVERIFY2(layout.hasHeaderFrame, layout.marker.toHex().constData());
    QCOMPARE(layout.marker, marker);
    QCOMPARE(size_t(layout.headerFrames), layout.audioFrames.size());
    QCOMPARE(size_t(layout.headerBytes), layout.streamBytes);
}

} // namespace mp3inspect
