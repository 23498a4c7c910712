// Output names made from a source's tags: a pattern such as "{albumartist}/{album}/{track:02} - {title}"
// expanded into a path relative to the output folder. Whatever the tags hold, the result never leaves
// the output folder and every part of it is a name the file system takes.
#pragma once

#include <QString>
#include <QStringList>

// What a pattern's placeholders stand for, for one source.
struct NameTags {
    QString artist;
    QString albumArtist;
    QString album;
    QString title;
    QString track;
    QString disc;
    QString genre;
    QString year;
    QString name;   // the source's base name, without its extension
    QString folder; // the source's folder relative to the folder it was added from, '/'-separated
};

// Empty when `pattern` can be used; otherwise the message that says why not: it is empty, absolute,
// holds a control character, names a placeholder that does not exist, has an unclosed brace, or has a
// "." or ".." part.
QString PatternProblem(const QString& pattern);

// The relative path, without extension, that `pattern` makes of `tags`: its literal '/' separate
// folders, each placeholder is the first of its alternatives that is not empty ("{albumartist|artist|
// Unknown Artist}": an alternative that names no placeholder is literal text), and "{track:02}" pads a
// number to two digits. Every part is made safe with SafeNamePart; an empty part becomes "_". The
// pattern must have passed PatternProblem.
QString ExpandPattern(const QString& pattern, const NameTags& tags, bool portable);

// One folder or file name made of any text: no '/', NUL or control characters (each becomes '_'), no
// blanks at either end, never "." or "..", never empty, and at most `maxBytes` bytes of UTF-8, cut on a
// character boundary. With `portable`, the characters that other systems refuse (\ : * ? " < > |) become '_'
// too, and trailing dots and blanks are dropped.
QString SafeNamePart(const QString& text, bool portable, int maxBytes = 255);

// Whether names written into `folder` must be portable: true on FAT and exFAT volumes, which refuse
// the characters SafeNamePart replaces.
bool FolderNeedsPortableNames(const QString& folder);
