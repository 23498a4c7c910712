#include "engine/formats/wma/asf_header_check.h"

#include <QFile>
#include <algorithm>
#include <cstdint>

namespace {

using Guid = uint8_t[16];

// The GUIDs as they are stored: the first three fields little-endian.
constexpr Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kHeaderExtension = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                   0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid kMetadata = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48,
                            0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA};
constexpr Guid kMetadataLibrary = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                   0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};
constexpr Guid kCodecList = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                             0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};

constexpr qsizetype kObjectHeader = 24;         // GUID and 64-bit size
constexpr qsizetype kHeaderObjectFixed = 30;    // ... then the object count and two reserved bytes
constexpr qsizetype kHeaderExtensionFixed = 46; // ... then a GUID, a word and the data size

class HeaderBytes {
public:
    explicit HeaderBytes(const QByteArray& bytes) : m_bytes(bytes) {}

    bool isGuid(qsizetype at, const Guid& guid) const {
        return at + 16 <= m_bytes.size() && std::equal(guid, guid + 16, m_bytes.constData() + at,
                                                       [](uint8_t a, char b) { return a == uint8_t(b); });
    }
    uint64_t little(qsizetype at, int bytes) const {
        uint64_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | uint8_t(m_bytes[at + i]);
        return value;
    }

    // The objects in [begin, end), `count` of them when count >= 0: each must fit, and each list
    // object must have room for what it counts, each entry at its smallest.
    bool objectsFit(qsizetype begin, qsizetype end, int64_t count) const {
        qsizetype at = begin;
        for (int64_t seen = 0; count < 0 ? at < end : seen < count; ++seen) {
            if (end - at < kObjectHeader)
                return false;
            const uint64_t size = little(at + 16, 8);
            if (size < uint64_t(kObjectHeader) || size > uint64_t(end - at))
                return false;
            if (!objectFits(at, qsizetype(size)))
                return false;
            at += qsizetype(size);
        }
        return true;
    }

private:
    bool objectFits(qsizetype at, qsizetype size) const {
        // Attribute: name length, type, value length (words), then the name and value.
        if (isGuid(at, kExtendedContentDescription))
            return listFits(at, size, kObjectHeader, 2, 6);
        // Record: two words, name length, type (words), value length (double word).
        if (isGuid(at, kMetadata) || isGuid(at, kMetadataLibrary))
            return listFits(at, size, kObjectHeader, 2, 12);
        // Entry: type, then the lengths of its name, description and information (words).
        if (isGuid(at, kCodecList))
            return listFits(at, size, kObjectHeader + 16, 4, 8);
        if (isGuid(at, kHeaderExtension)) {
            if (size < kHeaderExtensionFixed)
                return false;
            const uint64_t dataSize = little(at + 42, 4);
            return dataSize <= uint64_t(size - kHeaderExtensionFixed) &&
                   objectsFit(at + kHeaderExtensionFixed, at + kHeaderExtensionFixed + qsizetype(dataSize),
                              -1);
        }
        return true;
    }

    bool listFits(qsizetype at, qsizetype size, qsizetype countAt, int countBytes, int smallestEntry) const {
        if (size < countAt + countBytes)
            return false;
        const uint64_t count = little(at + countAt, countBytes);
        return count * uint64_t(smallestEntry) <= uint64_t(size - countAt - countBytes);
    }

    const QByteArray& m_bytes;
};

} // namespace

bool AsfHeaderIsPlausible(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(kHeaderObjectFixed);
    if (start.size() < kHeaderObjectFixed || !HeaderBytes(start).isGuid(0, kHeaderObject))
        return true; // not ASF at all: TagLib refuses it at once
    const uint64_t headerSize = HeaderBytes(start).little(16, 8);
    if (headerSize < uint64_t(kHeaderObjectFixed) || headerSize > uint64_t(file.size()))
        return false;
    const QByteArray header = start + file.read(qint64(headerSize) - kHeaderObjectFixed);
    if (uint64_t(header.size()) != headerSize)
        return false;
    const HeaderBytes bytes(header);
    return bytes.objectsFit(kHeaderObjectFixed, header.size(), int64_t(bytes.little(24, 4)));
}
