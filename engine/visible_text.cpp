/*
 * Copies a text character by character, writing control characters as visible hex escapes.
 */
#include "engine/visible_text.h"

namespace {

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

} // namespace

QString VisibleText(const QString& text) {
    QString visible;
    visible.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // A tab (9) becomes \x09, zero-padded to two digits.
        if (IsControl(code))
            visible += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else
            visible += c;
    }
    return visible;
}
