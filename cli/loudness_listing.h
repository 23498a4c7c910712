// `--info --loudness`: each listed file decoded in full and measured, for three more columns.
#pragma once

#include "filelist/file_list_model.h"

#include <QString>
#include <vector>

// The figures of each row of the list, in its order: read with the decoders a conversion uses, on up to
// `threads` threads. An unreadable row, or one too quiet or too short to measure, gets empty cells.
std::vector<QString> MeasureListedFiles(const FileListModel& list, int threads);

// The three columns' titles and a row's cells, tab-separated, to follow the eighteen of --info.
QString LoudnessHeaderCells();
