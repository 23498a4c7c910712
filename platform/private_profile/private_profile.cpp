/*
 * Keeps the INI file as a list of raw lines and parses them again on each lookup, so there is no
 * separate index to keep in step with edits. section() finds the lines under a header and
 * keyLine() searches that range; reading and writing both go through these two. load() strips the
 * byte order mark and the line breaks but remembers them for save() to put back. What
 * writeString() changes stays in memory until save() is called.
 */
#include "platform/private_profile/private_profile.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[SECTION]" line; false for any other line. The name ends at the last ']', as the
// Windows functions read it.
bool SectionName(const QByteArray& line, QString* name) {
    const QByteArray text = line.trimmed();
    if (!text.startsWith('['))
        return false;
    // "[A]B]" gives "A]B". Without any ']' lastIndexOf() returns -1 and the rest of the line
    // becomes the name, so "[A" gives "A".
    qsizetype close = text.lastIndexOf(']');
    if (close < 1)
        close = text.size();
    *name = QString::fromUtf8(text.mid(1, close - 1)).trimmed();
    return true;
}

// The trimmed name and value of a "Key=value" line, split at its first '='; false for other lines.
bool KeyAndValue(const QByteArray& line, QByteArray* key, QByteArray* value) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return false;
    *key = line.left(equals).trimmed();
    if (value)
        *value = line.mid(equals + 1).trimmed();
    return true;
}

bool HasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

bool PrivateProfile::load(const QString& path, QString* error) {
    // Reset first, so nothing from an earlier load survives a missing file or a failed read.
    m_lines.clear();
    m_lineBreak = "\n";
    m_byteOrderMark = false;

    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }

    // The mark has to go before the lines are parsed: trimmed() does not remove it, so a first
    // line "[A]" would not start with '[' and its section would be missed.
    if (data.startsWith(kByteOrderMark)) {
        m_byteOrderMark = true;
        data.remove(0, kByteOrderMark.size());
    }
    const qsizetype firstBreak = data.indexOf('\n');
    if (firstBreak > 0 && data[firstBreak - 1] == '\r')
        m_lineBreak = "\r\n";
    if (data.isEmpty())
        return true;
    // The final break only ends the last line. Left in, it would make split() add an empty line,
    // and each load and save would lengthen the file by one.
    if (data.endsWith('\n'))
        data.chop(1);
    m_lines = data.split('\n');
    for (QByteArray& line : m_lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return true;
}

PrivateProfile::Range PrivateProfile::section(const QString& name) const {
    Range range;
    QString found;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (!SectionName(m_lines[i], &found))
            continue;
        // The next header of any name ends the range, even one that repeats the name.
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (SameName(found, name))
            range.header = i;
    }
    range.end = m_lines.size();
    return range;
}

qsizetype PrivateProfile::keyLine(const Range& range, const QString& key) const {
    if (range.header < 0)
        return -1;
    QByteArray name;
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        if (KeyAndValue(m_lines[i], &name, nullptr) && SameName(QString::fromUtf8(name), key))
            return i;
    }
    return -1;
}

int32_t PrivateProfile::readInt(const QString& section, const QString& key, int32_t defaultValue) const {
    const QString text = readString(section, key, QString());
    qsizetype i = 0;
    while (i < text.size() && text[i] <= u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Unsigned arithmetic wraps like the Windows conversion; the cast back to signed is modular.
    uint32_t total = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        total = total * 10u + uint32_t(text[i].unicode() - u'0');
        digits = true;
    }
    if (!digits)
        return defaultValue;
    // "-12" gives total 12, then 2^32 - 12, which casts to -12; "4294967297" wraps to 1.
    return int32_t(negative ? 0u - total : total);
}

QString PrivateProfile::readString(const QString& section, const QString& key,
                                   const QString& defaultValue) const {
    const qsizetype line = keyLine(this->section(section), key);
    if (line < 0)
        return defaultValue;
    QByteArray name, value;
    KeyAndValue(m_lines[line], &name, &value);
    return QString::fromUtf8(value);
}

bool PrivateProfile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    // These checks come before the first change to m_lines. A key starting with '[' is refused
    // because its line would be read back as a section header.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || sectionName.isEmpty() ||
        sectionName.contains(u']') || keyName.isEmpty() || keyName.contains(u'=') || keyName.startsWith(u'['))
        return false;

    const Range range = this->section(sectionName);
    const QByteArray text = value.trimmed().toUtf8();
    if (range.header < 0) {
        m_lines.append('[' + sectionName.toUtf8() + ']');
        m_lines.append(keyName.toUtf8() + '=' + text);
        return true;
    }
    const qsizetype line = keyLine(range, keyName);
    if (line >= 0) {
        QByteArray existing;
        KeyAndValue(m_lines[line], &existing, nullptr);
        m_lines[line] = existing + '=' + text;
        return true;
    }
    // After the section's last entry, before the blank lines that separate it from the next one.
    qsizetype at = range.end;
    // With the header at 0, entries at 1 and 2, a blank at 3 and the next header at 4, the
    // position moves from 4 to 3. In a section without entries it stops just below the header.
    while (at > range.header + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, keyName.toUtf8() + '=' + text);
    return true;
}

bool PrivateProfile::save(const QString& path, QString* error) const {
    QByteArray data;
    if (m_byteOrderMark)
        data += kByteOrderMark;
    for (const QByteArray& line : m_lines)
        data += line + m_lineBreak;

    QSaveFile file(path);
    // commit() does the rename, so a failed open or a short write ends before it and leaves the
    // old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
