/*
 * Derives the command line's format options from the setting keys in the format table, both for
 * setting values and for the help. ApplyFormatOption looks up the keys that carry an option's
 * name, picks the one of the current output format, converts the text and writes the result into
 * the settings through the key's member pointers. FormatOptionsHelp walks the same keys and builds
 * one wrapped entry per option name. The output format must already be set when a value is
 * applied, since it decides which key, range and names count.
 */
#include "cli/format_options.h"

#include "engine/formats/format_table.h"

#include <QList>
#include <algorithm>
#include <optional>

namespace {

// Help lines: the option and its value in the first columns, the text from this column on, wrapped.
constexpr qsizetype kTextColumn = 31;
constexpr qsizetype kLineWidth = 100;

// Points into the entries that AudioFormats() hands out and owns neither, so it must not outlive
// them.
struct FormatKey {
    const AudioFormatEntry* format;
    const FormatSettingKey* key;
};

QList<FormatKey> KeysOfOption(const QString& name) {
    QList<FormatKey> keys;
    for (const AudioFormatEntry& format : AudioFormats()) {
        for (const FormatSettingKey& key : format.settingKeys) {
            if (key.option && name == QLatin1String(key.option->name))
                keys.append({&format, &key});
        }
    }
    return keys;
}

// "a, b or c"
QString OneOf(const QStringList& names) {
    if (names.size() < 2)
        return names.join(QString());
    QStringList first = names;
    const QString last = first.takeLast();
    return first.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QStringList ChoiceNames(const FormatOption& option) {
    QStringList names;
    for (const FormatOptionChoice& choice : option.choices)
        names << QString::fromLatin1(choice.name);
    return names;
}

QStringList BeyondNames(const FormatOption& option) {
    QStringList names;
    for (const FormatOptionChoice& choice : option.beyond)
        names << QString::fromLatin1(choice.name);
    return names;
}

// ", or source" for the named values beyond the table or the choices.
QString BeyondText(const FormatOption& option) {
    const QStringList names = BeyondNames(option);
    return names.isEmpty() ? QString() : QStringLiteral(", or ") + OneOf(names);
}

// Leaves out a zero entry, which is written as the option's zeroName where it has one: a table of
// 0, 8000, 48000 gives 8000 and 48000.
QStringList TableNumbers(const FormatOption& option) {
    QStringList numbers;
    for (const uint32_t number : option.table) {
        if (number != 0)
            numbers << QString::number(number);
    }
    return numbers;
}

// What the values may be, as the help states it: "6 to 256", "auto or 8000 to 48000".
QString RangeText(const FormatSettingKey& key) {
    const FormatOption& option = *key.option;
    switch (option.kind) {
    case FormatOption::Kind::Number:
        return QStringLiteral("%1 to %2").arg(key.lowest).arg(key.highest);
    case FormatOption::Kind::TableIndex: {
        const QStringList numbers = TableNumbers(option);
        // Takes the ends in table order, so the text reads lowest to highest only for an ascending
        // table, and front() needs at least one number other than zero.
        const QString range = numbers.front() + QStringLiteral(" to ") + numbers.back();
        return (option.zeroName ? QLatin1String(option.zeroName) + QStringLiteral(" or ") + range : range) +
               BeyondText(option);
    }
    case FormatOption::Kind::Choice:
        return OneOf(ChoiceNames(option)) + BeyondText(option);
    }
    return {};
}

// The error for a value that does not fit, after "--NAME must be ".
QString Expected(const FormatSettingKey& key) {
    const FormatOption& option = *key.option;
    switch (option.kind) {
    case FormatOption::Kind::Number:
        return QStringLiteral("a whole number from %1 to %2").arg(key.lowest).arg(key.highest);
    case FormatOption::Kind::TableIndex: {
        const QString numbers = QStringLiteral("one of ") + TableNumbers(option).join(QStringLiteral(", "));
        return (option.zeroName ? QLatin1String(option.zeroName) + QStringLiteral(" or ") + numbers
                                : numbers) +
               BeyondText(option);
    }
    case FormatOption::Kind::Choice:
        return OneOf(ChoiceNames(option)) + BeyondText(option);
    }
    return {};
}

// Turns the typed text into what the settings field holds: the number itself, the index of the
// number in the table, or the value of the named choice. An empty result means the text does not
// fit.
std::optional<int32_t> StoredValue(const FormatSettingKey& key, const QString& value) {
    const FormatOption& option = *key.option;
    switch (option.kind) {
    case FormatOption::Kind::Number: {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || number < key.lowest || number > key.highest)
            return std::nullopt;
        return number;
    }
    case FormatOption::Kind::TableIndex: {
        uint32_t wanted = 0;
        // The zero name leaves `wanted` at 0 and so looks for the table's zero entry. A typed 0 is
        // refused like text that is no number, so zero is reachable by its name alone.
        if (!option.zeroName || value.compare(QLatin1String(option.zeroName), Qt::CaseInsensitive) != 0) {
            bool ok = false;
            wanted = value.toUInt(&ok);
            if (!ok || wanted == 0)
                return std::nullopt;
        }
        const auto found = std::find(option.table.begin(), option.table.end(), wanted);
        if (found == option.table.end())
            return std::nullopt;
        const auto index = static_cast<int32_t>(found - option.table.begin());
        // The key's bounds limit the index here, not the number: with a table of 0, 8000, 48000
        // and bounds 1 to 2, 48000 is stored as 2 and the zero name is refused.
        return index >= key.lowest && index <= key.highest ? std::optional<int32_t>(index) : std::nullopt;
    }
    case FormatOption::Kind::Choice:
        for (const FormatOptionChoice& choice : option.choices) {
            if (value.compare(QLatin1String(choice.name), Qt::CaseInsensitive) == 0)
                return choice.value;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Words wrapped from the text column on.
QString Wrapped(const QString& head, const QString& text) {
    QString out = QStringLiteral("  ") + head;
    QString line;
    const QString indent(kTextColumn, u' ');
    // A head of 27 characters makes 29 with its two leading spaces and is padded to 31, which
    // leaves a gap of two; from 28 on the head gets its own line and the text starts below it.
    if (out.size() + 1 >= kTextColumn) {
        out += u'\n';
        line = indent;
    } else {
        line = out.leftJustified(kTextColumn, u' ');
        out.clear();
    }
    bool lineEmpty = true;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // A line may reach exactly kLineWidth, the joining space counted. A word too long for an
        // empty line is set anyway and overruns, since breaking before it would gain nothing.
        if (!lineEmpty && line.size() + 1 + word.size() > kLineWidth) {
            out += line + u'\n';
            line = indent;
            lineEmpty = true;
        }
        line += (lineEmpty ? QString() : QStringLiteral(" ")) + word;
        lineEmpty = false;
    }
    return out + line + u'\n';
}

} // namespace

QStringList FormatOptionNames() {
    QStringList names;
    for (const AudioFormatEntry& format : AudioFormats()) {
        for (const FormatSettingKey& key : format.settingKeys) {
            if (key.option && !names.contains(QLatin1String(key.option->name)))
                names << QString::fromLatin1(key.option->name);
        }
    }
    return names;
}

QString ApplyFormatOption(OutputSettings& settings, const QString& name, const QString& value) {
    const FormatKey* own = nullptr;
    const QList<FormatKey> keys = KeysOfOption(name);
    for (const FormatKey& key : keys) {
        if (key.format->code == settings.outputFormat)
            own = &key;
    }
    const AudioFormatEntry* format = FindAudioFormat(settings.outputFormat);
    const QString formatName = format ? QString::fromLatin1(format->cliName) : QString();
    if (!own)
        return QStringLiteral("--%1 does not apply to %2 output").arg(name, formatName);
    // Names beyond the ordinary values are tried first and go into sourceField alone; the ordinary
    // field keeps what it held.
    if (own->key->sourceField) {
        for (const FormatOptionChoice& choice : own->key->option->beyond) {
            if (value.compare(QLatin1String(choice.name), Qt::CaseInsensitive) == 0) {
                settings.*(own->key->sourceField) = choice.value;
                return {};
            }
        }
    }
    const std::optional<int32_t> stored = StoredValue(*own->key, value);
    if (!stored)
        return QStringLiteral("--%1 must be %2 for %3 output, not \"%4\"")
            .arg(name, Expected(*own->key), formatName, value);
    settings.*(own->key->field) = *stored;
    // An ordinary value clears the source choice, so that one set earlier does not stay set beside
    // it.
    if (own->key->sourceField)
        settings.*(own->key->sourceField) = 0;
    return {};
}

QString FormatOptionsHelp() {
    QString help;
    for (const QString& name : FormatOptionNames()) {
        const QList<FormatKey> keys = KeysOfOption(name);
        // The head names every value the option takes in any format, in the order the formats name them.
        QStringList values;
        for (const FormatKey& key : keys) {
            for (const QString& value : QString::fromLatin1(key.key->option->valueName).split(u'|')) {
                if (!values.contains(value))
                    values << value;
            }
        }
        const QString valueName = values.join(u'|');
        // A choice whose values the head already names all needs no range of its own.
        const auto textOf = [&valueName](const FormatSettingKey& key) {
            const FormatOption& option = *key.option;
            // The names must match the merged head in full and in order. If another format adds a
            // value to the head, this one states its own list again, so the reader sees which
            // values it takes.
            const bool named = option.kind == FormatOption::Kind::Choice &&
                               (ChoiceNames(option) + BeyondNames(option)).join(u'|') == valueName;
            return QString::fromLatin1(option.help) +
                   (named ? QString() : QStringLiteral(", ") + RangeText(key));
        };
        // Formats that say the same of the option are named together: "WAV, MP3, OGG: output ...".
        QStringList parts;
        QStringList said;
        for (const FormatKey& key : keys) {
            const QString text = textOf(*key.key);
            // Grouping goes by the finished text, at the place of its first format: if the first
            // and third formats agree, the entry reads "A, C: ...; B: ...".
            if (said.contains(text))
                continue;
            said << text;
            QStringList formats;
            for (const FormatKey& other : keys) {
                if (textOf(*other.key) == text)
                    formats << QString::fromLatin1(other.format->cliName);
            }
            parts << formats.join(QStringLiteral(", ")) + QStringLiteral(": ") + text;
        }
        help += Wrapped(QStringLiteral("--%1 %2").arg(name, valueName), parts.join(QStringLiteral("; ")));
    }
    return help;
}
