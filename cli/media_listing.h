// The command line's file list: the rows of the files and folders given, read as the file list reads
// them, and their --info lines.
#pragma once

#include "media_info_reader.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Rows for the paths in order: a file is added whatever its extension (an unknown one makes it
// unreadable); a folder adds the files that the file-type filter allows, with its subfolders when
// `recursive`. `message` receives what the file list would show in a box.
std::vector<MediaRow> ListFiles(const QStringList& paths, bool recursive, int extensionFilter,
                                const MediaReaderHandles& handles,
                                const std::function<void(const QString&)>& message);

// The column titles, tab-separated.
QString InfoHeaderLine();
// The row's eighteen cells, tab-separated. Control characters inside a cell, tabs and line breaks
// among them, are made visible, so a cell stays one cell and a line one line.
QString InfoLine(const MediaRow& row);
