// Adding files to a list without the list: the extension map, the file-system cells of a new row and
// the folder walk of the file-type filter.
#pragma once

#include "filelist/media_info_reader.h"
#include "filelist/media_row.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>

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
                     const MediaReaderHandles& handles);

// Calls addFile for every file of `folder` whose extension (any case) is in `extensions`, grouped by
// extension in the order given, then, with subfolders, walks the subfolders depth-first. Symbolic
// links to folders are not followed. Stops as soon as keepGoing() returns false. A folder that cannot
// be listed is skipped without a word. enterFolder, when given, hears of each folder before its files.
void ScanFolder(const QString& folder, bool includeSubfolders, const QStringList& extensions,
                const std::function<void(const QFileInfo&)>& addFile, const std::function<bool()>& keepGoing,
                const std::function<void(const QString&)>& enterFolder = {});
