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
    QString track;      // as tagged: "3", "03" or "3/12"
    QString trackTotal; // the total where the source keeps it apart from the track
    QString disc;       // as tagged: "2" or "2/3"
    QString discTotal;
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
// Unknown Artist}": an alternative that names no placeholder is literal text). {track} and {disc} are
// the number alone, before any "/total"; {tracktotal} and {disctotal} the total, after the slash or kept
// apart; "{track:02}" pads a number to two digits. A part whose placeholders all come out empty falls
// back: the file's part to the source's name, a folder's to "Unknown Artist" ({artist}, {albumartist}),
// "Unknown Album" ({album}) or "Unknown" and the tag's name. Every part is made safe with SafeNamePart
// and loses its leading dots, so that no tag makes a hidden file or folder; a part of dots alone
// becomes underscores. The pattern must have passed PatternProblem.
QString ExpandPattern(const QString& pattern, const NameTags& tags, bool portable);

// One folder or file name made of any text: no '/', NUL or control characters (each becomes '_'), no
// blanks at either end, never "." or "..", never empty, and at most `maxBytes` bytes of UTF-8, cut on a
// character boundary. With `portable`, the characters that other systems refuse (\ : * ? " < > |) become '_'
// too, and trailing dots and blanks are dropped.
QString SafeNamePart(const QString& text, bool portable, int maxBytes = 255);

// Whether names written into `folder` must be portable: true on FAT and exFAT volumes, which refuse
// the characters SafeNamePart replaces.
bool FolderNeedsPortableNames(const QString& folder);
