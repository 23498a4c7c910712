/*
 * Patches one 64-bit field of an ASF header in place. The header is read whole into memory and its
 * objects are walked by their declared sizes until the File Properties object turns up; the disk
 * is touched only if the size there differs from the file's. Each size is checked before it is
 * used to read or step.
 */
#include "engine/formats/wma/asf_file_size.h"

#include <QFile>
#include <algorithm>
#include <cstdint>

namespace {

// The GUIDs as they are stored: the first three fields little-endian.
constexpr uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

constexpr qsizetype kObjectHeader = 24;      // GUID and 64-bit size
constexpr qsizetype kHeaderObjectFixed = 30; // ... then the object count and two reserved bytes
constexpr qsizetype kFileSizeAt = 40;        // in the File Properties object: after its file id
constexpr qsizetype kFilePropertiesSize = 104;

bool IsGuid(const QByteArray& bytes, qsizetype at, const uint8_t (&guid)[16]) {
    return at + 16 <= bytes.size() && std::equal(guid, guid + 16, bytes.constData() + at,
                                                 [](uint8_t a, char b) { return a == uint8_t(b); });
}

// Builds the value from the last byte down: 10 02 gives 0x0210, 528. The caller makes sure the
// bytes exist.
uint64_t Little(const QByteArray& bytes, qsizetype at, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

} // namespace

bool DeclareAsfFileSize(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray start = file.read(kHeaderObjectFixed);
    if (start.size() < kHeaderObjectFixed || !IsGuid(start, 0, kHeaderObject))
        return false;
    const uint64_t headerSize = Little(start, 16, 8);
    // The lower bound keeps the read length below from going negative, the upper one keeps it
    // within the file.
    if (headerSize < uint64_t(kHeaderObjectFixed) || headerSize > uint64_t(file.size()))
        return false;
    const QByteArray header = start + file.read(qint64(headerSize) - kHeaderObjectFixed);
    if (uint64_t(header.size()) != headerSize)
        return false;

    // The File Properties object is one of the header's own objects, not inside the extension.
    for (qsizetype at = kHeaderObjectFixed; header.size() - at >= kObjectHeader;) {
        const uint64_t size = Little(header, at + 16, 8);
        // A size under 24 could stall the walk (0 would never advance); one past the header's end
        // would carry it outside the buffer.
        if (size < uint64_t(kObjectHeader) || size > uint64_t(header.size() - at))
            return false;
        if (IsGuid(header, at, kFileProperties)) {
            if (size < uint64_t(kFilePropertiesSize))
                return false;
            const uint64_t actual = uint64_t(file.size());
            if (Little(header, at + kFileSizeAt, 8) == actual)
                return true;
            QByteArray field(8, '\0');
            for (int i = 0; i < 8; ++i)
                field[i] = char(uint8_t(actual >> (8 * i)));
            // The buffer starts at file offset 0, so `at` serves as a file position too: an object
            // at 30 has its field at 70. Flushing brings a failed write into the result.
            return file.seek(at + kFileSizeAt) && file.write(field) == field.size() && file.flush();
        }
        at += qsizetype(size);
    }
    return false;
}
