/*
 * Converts between UTF-16 text and Windows-1252 bytes with one table for 0x80 to 0x9F, which
 * decoding indexes and encoding searches.
 */
#include "engine/windows1252.h"

#include <array>

namespace {

// The characters of bytes 0x80 to 0x9F; every other byte is the Latin-1 character of the same value.
// Zero marks the bytes that Windows-1252 leaves undefined.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char ByteOf(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // U+20AC is found at index 0 and gives 0x80. A zero entry matches only the control character
    // of its own position: U+0081 gives 0x81, but U+0080 matches nothing and becomes "?". A NUL
    // character has already returned above, so it cannot match a zero entry.
    for (size_t i = 0; i < kHighControlRange.size(); ++i) {
        const char16_t mapped = kHighControlRange[i];
        if (mapped == c || (mapped == 0 && c == 0x80 + i))
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

QByteArray ToWindows1252(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A lone surrogate is not skipped here; ByteOf turns it into "?" as well.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes.append('?');
            ++i;
            continue;
        }
        bytes.append(ByteOf(c.unicode()));
    }
    return bytes;
}

QString FromWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        const bool high = value >= 0x80 && value < 0xA0;
        // Byte 0x93 reads index 19, U+201C; a zero entry falls back to the byte's own value.
        const char16_t mapped = high ? kHighControlRange[value - 0x80] : 0;
        *out++ = QChar(mapped != 0 ? mapped : char16_t(value));
    }
    return text;
}
