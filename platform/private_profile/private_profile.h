// PrivateProfile: an INI file read and written the way the private-profile functions of Windows do
// (GetPrivateProfileInt, GetPrivateProfileString, WritePrivateProfileString), as far as Config.ini needs.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

// The file is UTF-8 text of "[SECTION]" lines and "Key=value" lines. Section and key names match
// ignoring case; names and values are trimmed of blanks. The first section of a name and the first key
// of a name in it count, as with the Windows functions. Lines the store does not know (comments, other
// sections and keys, text it cannot decode) are kept byte for byte when the file is written back.
//
// Unlike GetPrivateProfileString, quotes around a value are kept: the store's values are folder paths,
// which must come back exactly as they were written.
//
// One object is used by one thread at a time; it holds the file's lines in memory, so a series of
// writes reaches the disk in one save.
class PrivateProfile {
public:
    // Reads `path`. A missing file reads as empty (every key gives its default), as with the Windows
    // functions. False, with the reason, when the file exists but cannot be read; the profile is then
    // empty.
    bool load(const QString& path, QString* error = nullptr);

    // The key's number: optional blanks, an optional sign, then decimal digits up to the first other
    // character ("12abc" is 12); wraps modulo 2^32 like the Windows function. A missing key, or a value
    // without digits (empty, "abc"), gives `defaultValue`.
    int32_t readInt(const QString& section, const QString& key, int32_t defaultValue) const;
    // The key's trimmed value, or `defaultValue` when the key is missing. A key that is present with an
    // empty value reads as empty.
    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;

    // Sets the key's value: in place when the key exists (keeping the file's spelling of the name),
    // otherwise appended to its section, which is appended to the end when missing. False, changing
    // nothing, for a line break in any of the texts, a ']' in the section or a '=' in the key, which
    // would change the file's structure.
    bool writeString(const QString& section, const QString& key, const QString& value);

    // Writes the lines to `path` through a temporary file renamed over it, so a crash or a full disk
    // never leaves a half-written file. False, with the reason, when that fails.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    struct Range {
        qsizetype header = -1; // the "[SECTION]" line; -1 when the section is missing
        qsizetype end = 0;     // the line after the section's last line
    };
    Range section(const QString& name) const;
    qsizetype keyLine(const Range& range, const QString& key) const;

    QList<QByteArray> m_lines;     // without their line breaks
    QByteArray m_lineBreak = "\n"; // the file's own: a file written on Windows keeps its CR LF
    bool m_byteOrderMark = false;
};
