// Adding files to a list without the list: the extension map, the file-system cells of a new row and
// the folder walk of the file-type filter.
#pragma once

#include "filelist/media_info_reader.h"
#include "filelist/media_row.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct CueSheet;

// A file that a folder walk found or a caller named. Qt decodes a path that is not valid UTF-8 (a
// Latin-1 byte from an old rip) with U+FFFD, and the decoded path names no file, so no QString can name
// such a file: it keeps the bytes the file system spells it with, and its row is listed as unreadable
// rather than dropped.
struct FoundFile {
    QByteArray nativePath; // as the file system spells it
    QFileInfo file;        // of the decoded path; names the file only when `utf8`
    bool utf8 = true;      // the whole path is valid UTF-8
    // The folder a folder walk found it under, with a trailing '/'; empty for a file named on its own.
    QString addedFrom;
    // A cue sheet the folder walk has already parsed, so that a load reads each sheet once; null for
    // any other file.
    std::shared_ptr<const CueSheet> cueSheet;

    static FoundFile fromNative(const QByteArray& nativePath);
};

// The reason an unreadable row gives for a file whose path is not valid UTF-8.
QString NameNotUtf8Reason();
// Whether the bytes are valid UTF-8 (shortest forms, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(QByteArrayView bytes);
// A name or path as the list and the command line show it: valid UTF-8 sequences as their characters,
// and every other byte as the four characters "\xHH" in upper-case hex (a\xFF.wav), the way C writes
// a byte. Upper case sets these bytes apart from the terminal's "\x1b" for a control character, which
// is lower case.
QString EscapedNativeText(QByteArrayView bytes);

// What makes two paths name the same file, as the file system decides: a link and its target are one
// file, names that differ only in letter case are two. A missing file gives its cleaned absolute path,
// so missing files are never taken for one another.
QString SameFileKey(const QString& path);

// The AudioFormat code of a file name's extension (the text after its last dot, or the whole name),
// compared in upper case; 0 when no format has that extension.
int FormatOfExtension(const QString& name);
// The upper-case extension text that the Type cell shows.
QString ExtensionText(const QString& name);

// The enabled source extensions of a file-type filter (each format's bit: 1 WAV, 2 MP3, 4 WMA, 8 OGG),
// upper case, in the format table's order: "WAV", "MP3", "WMA", "OGG".
QStringList FilterExtensions(int extensionFilter);

// The Name, Path (folder with a trailing separator), Type, Size(MB) and Last Modified cells, and the
// entry's `format` and `sizeMB`.
void FillFileCells(MediaEntry& entry, MediaRowWriter& row, const QFileInfo& file);

// What adding a file reads into its new row: the file-system cells, then the media information and the
// bit rate. Shared by the file list's loader and the command line.
void ReadFileIntoRow(MediaEntry& entry, MediaRowWriter& row, const QFileInfo& file,
                     ReadingContexts& contexts);
// The same for a found file: one whose path is not valid UTF-8 gets its escaped name and folder, its
// size and date, and is marked unreadable with NameNotUtf8Reason(); nothing else is read from it.
void ReadFileIntoRow(MediaEntry& entry, MediaRowWriter& row, const FoundFile& file,
                     ReadingContexts& contexts);

// The path made absolute against the current folder, as QFileInfo::absoluteFilePath() makes it; a path
// that is not valid UTF-8 only gets the current folder put in front when it is relative.
QByteArray AbsoluteNativePath(const QByteArray& nativePath);

// What a path names, as stat() follows it, read from its native bytes.
enum class PathKind { Missing, File, Folder, Other };
PathKind KindOfPath(const QByteArray& nativePath);

// Calls addFile for every regular file of `folder` whose extension (any case) is in `extensions`,
// grouped by extension in the order given, then, with subfolders, walks the subfolders depth-first.
// The walk reads the names as the file system spells them, so a file or folder whose name is not
// valid UTF-8 is found too (its extension is matched on the escaped name). Symbolic links to folders
// are not followed. Stops as soon as keepGoing() returns false. A folder that cannot be listed is
// skipped without a word. enterFolder, when given, hears of each folder before its files. Every file
// found records `nativeFolder` as the folder it was added from. A folder's cue sheets come before its
// other files, and the files they make tracks of are left out (see FindCueSheets in the source).
void ScanFolder(const QByteArray& nativeFolder, bool includeSubfolders, const QStringList& extensions,
                const std::function<void(const FoundFile&)>& addFile, const std::function<bool()>& keepGoing,
                const std::function<void(const QString&)>& enterFolder = {});
void ScanFolder(const QString& folder, bool includeSubfolders, const QStringList& extensions,
                const std::function<void(const FoundFile&)>& addFile, const std::function<bool()>& keepGoing,
                const std::function<void(const QString&)>& enterFolder = {});
