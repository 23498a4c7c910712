// The command line's file list: the rows of the files and folders given, read as the file list reads
// them, and their --info lines.
#pragma once

#include "filelist/file_list_model.h"
#include "filelist/media_info_reader.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The files for the paths in order: a file is taken whatever its extension (an unknown one makes its
// row unreadable); a folder adds the files that the file-type filter allows, with its subfolders when
// `recursive`.
QList<QFileInfo> CollectFiles(const QStringList& paths, bool recursive, int extensionFilter);
// Whether any of the files is read through the WMA component.
bool AnyWmaFile(const QList<QFileInfo>& files);
// Appends a row for each file to the list, read as the file list reads it. `message` receives what the
// file list would show in a box.
void ReadFiles(const QList<QFileInfo>& files, const MediaReaderHandles& handles,
               const std::function<void(const QString&)>& message, FileListModel& list);

// The column titles, tab-separated.
QString InfoHeaderLine();
// The row's eighteen cells, tab-separated. Control characters inside a cell, tabs and line breaks
// among them, are made visible, so a cell stays one cell and a line one line.
QString InfoLine(const FileListRow& row);
