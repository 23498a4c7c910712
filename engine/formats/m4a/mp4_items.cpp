/*
 * Maps tag fields to item names and converts track text to a number pair and back. A pair built by
 * TrackItem gives text that TrackItem parses to the same pair.
 */
#include "engine/formats/m4a/mp4_items.h"

#include <array>

TagLib::String Mp4ItemName(TagField field) {
    // In TagField's order.
    static const std::array<const char*, kTagFieldCount> names = {"\251ART", "aART",    "\251alb", "trkn",
                                                                  "\251nam", "\251gen", "\251day", "\251cmt"};
    // The byte \251 (0xA9) is a whole character only in Latin-1; read as UTF-8 the names would be
    // malformed.
    return TagLib::String(names[size_t(field)], TagLib::String::Latin1);
}

TagLib::MP4::Item TrackItem(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype slash = trimmed.indexOf(u'/');
    bool numberValid = false;
    // Starts true because "3" has no total to parse.
    bool totalValid = true;
    // The pair holds 16-bit numbers.
    const uint number = (slash < 0 ? trimmed : trimmed.left(slash)).trimmed().toUInt(&numberValid);
    const uint total = slash < 0 ? 0 : trimmed.mid(slash + 1).trimmed().toUInt(&totalValid);
    // One bad half rejects the whole text: "3/" fails on its empty total, while "3/0" passes and
    // reads back as "3".
    if (!numberValid || !totalValid || number == 0 || number > 65535 || total > 65535)
        return {};
    return TagLib::MP4::Item(static_cast<int>(number), static_cast<int>(total));
}

QString TrackText(const TagLib::MP4::Item& item) {
    const TagLib::MP4::Item::IntPair pair = item.toIntPair();
    if (pair.first <= 0)
        return {};
    return pair.second > 0 ? QStringLiteral("%1/%2").arg(pair.first).arg(pair.second)
                           : QString::number(pair.first);
}
