#include "batch/name_pattern.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <optional>
#include <sys/vfs.h>

namespace {

// The bytes kept free in the file's own part for its extension and a " (N)" that makes it unique.
constexpr int kFileNameReserve = 16;
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;

// How a placeholder reads its field: as it is, the number before a "/total", or the total.
enum class Reading { Text, Number, Total };

struct Placeholder {
    const char* name;
    QString NameTags::*field;
    Reading reading;
    const char* unknown;                   // a folder part that comes out empty is "Unknown <this>"
    QString NameTags::*numbered = nullptr; // for a total: the "number/total" text it may be part of
};
const std::array<Placeholder, 12> kPlaceholders = {{
    {"artist", &NameTags::artist, Reading::Text, "Artist"},
    {"albumartist", &NameTags::albumArtist, Reading::Text, "Artist"},
    {"album", &NameTags::album, Reading::Text, "Album"},
    {"title", &NameTags::title, Reading::Text, "Title"},
    {"track", &NameTags::track, Reading::Number, "Track"},
    {"tracktotal", &NameTags::trackTotal, Reading::Total, "Track Total", &NameTags::track},
    {"disc", &NameTags::disc, Reading::Number, "Disc"},
    {"disctotal", &NameTags::discTotal, Reading::Total, "Disc Total", &NameTags::disc},
    {"genre", &NameTags::genre, Reading::Text, "Genre"},
    {"year", &NameTags::year, Reading::Text, "Year"},
    {"name", &NameTags::name, Reading::Text, "Name"},
    {"folder", &NameTags::folder, Reading::Text, "Folder"},
}};

const Placeholder* FindPlaceholder(const QString& name) {
    for (const Placeholder& placeholder : kPlaceholders) {
        if (name.compare(QLatin1String(placeholder.name), Qt::CaseInsensitive) == 0)
            return &placeholder;
    }
    return nullptr;
}

// One alternative of a placeholder: a known name with an optional width ("track:02"), or literal text.
struct Alternative {
    const Placeholder* placeholder = nullptr;
    int width = 0;
    QString text;
};

// Splits at the first colon: "track:02" gives the track tag and width 2. With an unknown name the
// whole text is literal, colon included. A width that is not a number counts as 0, and one above 9
// becomes 9.
Alternative ParseAlternative(const QString& text) {
    Alternative alternative;
    const qsizetype colon = text.indexOf(u':');
    const QString name = colon < 0 ? text : text.left(colon);
    alternative.placeholder = FindPlaceholder(name.trimmed());
    if (!alternative.placeholder) {
        alternative.text = text;
        return alternative;
    }
    if (colon >= 0) {
        bool ok = false;
        const int width = text.mid(colon + 1).toInt(&ok);
        alternative.width = ok ? std::clamp(width, 0, 9) : 0;
    }
    return alternative;
}

// The leading number of a tag such as "3/12", padded with zeros; the tag as it is when it does not
// start with a digit.
QString Padded(const QString& value, int width) {
    qsizetype digits = 0;
    while (digits < value.size() && value[digits].isDigit())
        ++digits;
    if (digits == 0 || width == 0)
        return value;
    // What follows the digits is dropped: "3/12" with width 2 becomes "03". A longer number is not
    // cut, so "123" stays "123".
    return value.left(digits).rightJustified(width, u'0');
}

// What a placeholder stands for: a track or disc tagged "3/12" is number 3 of a total of 12.
QString PlaceholderValue(const Placeholder& placeholder, const NameTags& tags) {
    const QString& text = tags.*(placeholder.field);
    switch (placeholder.reading) {
    case Reading::Number:
        return text.section(u'/', 0, 0).trimmed();
    case Reading::Total: {
        const QString& numbered = tags.*(placeholder.numbered);
        const qsizetype slash = numbered.indexOf(u'/');
        const QString total = slash < 0 ? QString() : numbered.mid(slash + 1).trimmed();
        return total.isEmpty() ? text.trimmed() : total;
    }
    default:
        return text.trimmed();
    }
}

QString Expand(const Alternative& alternative, const NameTags& tags) {
    if (!alternative.placeholder)
        return alternative.text;
    return Padded(PlaceholderValue(*alternative.placeholder, tags), alternative.width);
}

// A name that starts with a dot is hidden: a tag such as "...Of Odd Names" must not hide its folder.
// A name of dots alone has nothing to keep and becomes underscores, as "." and ".." do.
QString WithoutLeadingDots(const QString& name) {
    qsizetype start = 0;
    while (start < name.size() && (name[start] == u'.' || name[start].isSpace()))
        ++start;
    if (start == 0)
        return name;
    if (start == name.size())
        return QString(name.size(), u'_');
    return name.mid(start);
}

bool IsRefusedElsewhere(char32_t c) {
    return c == U'\\' || c == U':' || c == U'*' || c == U'?' || c == U'"' || c == U'<' || c == U'>' ||
           c == U'|';
}

int Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

QString PatternProblem(const QString& pattern) {
    if (pattern.trimmed().isEmpty())
        return QStringLiteral("The name pattern is empty.");
    if (pattern.startsWith(u'/'))
        return QStringLiteral("The name pattern must be relative to the output folder.");
    for (const QChar c : pattern) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("The name pattern holds a control character.");
    }
    QString literal; // the current part's literal text, to find "." and ".." parts
    bool partHasPlaceholder = false;
    // Runs at each '/' and once after the last part. Parts with a placeholder pass, because their
    // text is not known yet; SafeNamePart turns a ".." that comes out of them into "__".
    const auto endPart = [&]() -> QString {
        const QString trimmed = literal.trimmed();
        if (!partHasPlaceholder && (trimmed == QStringLiteral(".") || trimmed == QStringLiteral("..")))
            return QStringLiteral("The name pattern must stay within the output folder.");
        literal.clear();
        partHasPlaceholder = false;
        return {};
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'}')
            return QStringLiteral("The name pattern has a '}' without its '{'.");
        if (c == u'/') {
            if (QString problem = endPart(); !problem.isEmpty())
                return problem;
            continue;
        }
        if (c != u'{') {
            literal += c;
            continue;
        }
        const qsizetype close = pattern.indexOf(u'}', i + 1);
        const qsizetype nested = pattern.indexOf(u'{', i + 1);
        // Placeholders do not nest, so a second '{' before the '}' means that the first was left
        // open.
        if (close < 0 || (nested >= 0 && nested < close))
            return QStringLiteral("The name pattern has a '{' without its '}'.");
        const QString inside = pattern.mid(i + 1, close - i - 1);
        // Only the first alternative must name a tag: {album|Unknown} passes, {Unknown|album} does
        // not.
        const Alternative first = ParseAlternative(inside.section(u'|', 0, 0));
        if (!first.placeholder)
            return QStringLiteral("The name pattern names no tag: {%1}").arg(inside);
        partHasPlaceholder = true;
        i = close;
    }
    return endPart();
}

QString ExpandPattern(const QString& pattern, const NameTags& tags, bool portable) {
    struct Part {
        QString text;
        bool fromFolder = false;            // made by {folder} alone: dropped when the source is at the top
        const Placeholder* first = nullptr; // the part's first placeholder, which names its fallback
        bool filled = false;                // a placeholder of the part gave text
    };
    QList<Part> parts(1);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'/') {
            parts.append(Part());
            continue;
        }
        const qsizetype close = c == u'{' ? pattern.indexOf(u'}', i + 1) : -1;
        if (close < 0) {
            parts.last().text += c;
            continue;
        }
        QString value;
        const Placeholder* first = nullptr;
        bool isFolder = false;
        for (const QString& text : pattern.mid(i + 1, close - i - 1).split(u'|')) {
            const Alternative alternative = ParseAlternative(text);
            if (!first)
                first = alternative.placeholder;
            value = Expand(alternative, tags);
            isFolder = alternative.placeholder && alternative.placeholder->field == &NameTags::folder;
            if (!value.isEmpty())
                break;
        }
        i = close;
        if (!parts.last().first)
            parts.last().first = first;
        if (!isFolder) {
            parts.last().text += value;
            parts.last().filled = parts.last().filled || !value.isEmpty();
            continue;
        }
        // The relative folder brings its own levels.
        const QStringList levels = value.split(u'/', Qt::SkipEmptyParts);
        parts.last().fromFolder = levels.isEmpty() && parts.last().text.isEmpty();
        for (qsizetype level = 0; level < levels.size(); ++level) {
            if (level > 0)
                parts.append(Part());
            parts.last().text += levels[level];
            parts.last().filled = true;
        }
    }
    QStringList names;
    for (qsizetype p = 0; p < parts.size(); ++p) {
        const bool last = p == parts.size() - 1;
        const Part& part = parts[p];
        if (!last && part.fromFolder && part.text.isEmpty())
            continue;
        QString text = part.text;
        // Literal text alone, such as the " - " of "{track:02} - {title}", names nothing.
        if (part.first && !part.filled)
            text = last ? tags.name : QStringLiteral("Unknown ") + QLatin1String(part.first->unknown);
        names.append(WithoutLeadingDots(SafeNamePart(text, portable, last ? 255 - kFileNameReserve : 255)));
    }
    return names.join(u'/');
}

QString SafeNamePart(const QString& text, bool portable, int maxBytes) {
    QString safe;
    int bytes = 0;
    for (const char32_t c : text.toUcs4()) {
        char32_t kept = c;
        if (c < 0x20 || c == 0x7F || c == U'/' || (c >= 0x80 && c < 0xA0) ||
            (portable && IsRefusedElsewhere(c)))
            kept = U'_';
        // A lone surrogate cannot be written as UTF-8.
        if (kept >= 0xD800 && kept < 0xE000)
            kept = 0xFFFD;
        // The limit counts UTF-8 bytes, and checking before appending keeps characters whole. A
        // last part may take 239 bytes: 79 three-byte characters make 237, and an 80th would not
        // fit.
        if (bytes + Utf8Length(kept) > maxBytes)
            break;
        bytes += Utf8Length(kept);
        safe += QString::fromUcs4(&kept, 1);
    }
    // Blanks at either end of a name are hard to see and to type; tags often carry them.
    safe = safe.trimmed();
    if (portable) {
        // Windows drops dots and blanks at the end of a name, so a portable name must not rely on
        // them.
        while (!safe.isEmpty() && (safe.endsWith(u'.') || safe.endsWith(u' ')))
            safe.chop(1);
    }
    // Has to follow the trimming, which can leave nothing: a portable "..." ends as "_".
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    else if (safe == QStringLiteral(".") || safe == QStringLiteral(".."))
        safe.fill(u'_');
    return safe;
}

bool FolderNeedsPortableNames(const QString& folder) {
    // The folder may not exist yet: the nearest existing one above it is on the same volume.
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(path) && path != QStringLiteral("/"))
        path = QFileInfo(path).path();
    struct statfs volume {};
    // A volume that cannot be queried counts as one without special needs.
    if (::statfs(QFile::encodeName(path).constData(), &volume) != 0)
        return false;
    return volume.f_type == kMsdosMagic || volume.f_type == kExfatMagic;
}
