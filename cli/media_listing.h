// The command line's file list: the rows of the files and folders given, read as the file list reads
// them, and their --info lines.
#pragma once

#include "filelist/file_entries.h"
#include "filelist/file_list_model.h"
#include "filelist/media_info_reader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The files for the paths (as the file system spells them) in order: a file is taken whatever its
// extension (an unknown one makes its row unreadable); a folder adds the files that the file-type
// filter allows, with its subfolders when `recursive`.
QList<FoundFile> CollectFiles(const QList<QByteArray>& nativePaths, bool recursive, int extensionFilter);
// Whether any of the files is of the format with `code`, a cue sheet's image among them.
bool AnyFileOfFormat(const QList<FoundFile>& files, int32_t code);
// Appends a row for each file to the list, read as the file list reads it. `message` receives what the
// file list would show in a box, and the reason of a file that no text can name ("path: reason"). The
// files are read on up to `threads` threads (`contexts`, the caller's alone, serve the calling one);
// the rows and messages still come in the files' order, as one thread gives them.
// `audioStream`, when not 0, is the audio stream read of every file that the other audio's entry reads
// (a video's second language), counted from 1.
void ReadFiles(const QList<FoundFile>& files, ReadingContexts& contexts, int threads,
               const std::function<void(const QString&)>& message, FileListModel& list, int audioStream = 0);

// The column titles, tab-separated.
QString InfoHeaderLine();
// The row's eighteen cells, tab-separated. Control characters inside a cell, tabs and line breaks
// among them, are made visible, so a cell stays one cell and a line one line.
QString InfoLine(const FileListRow& row);
