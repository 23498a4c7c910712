// Building a batch's tasks from file-list rows and the settings.
#pragma once

#include "engine/conversion_task.h"
#include "filelist/media_entry.h"
#include "settings/settings_store.h"

#include <QString>
#include <cstdint>
#include <vector>

// One list row as the request builder sees it: the Name and Path cell texts and its entry.
struct ConversionRow {
    QString name;   // file name with extension
    QString folder; // the file's folder with a trailing separator
    const MediaEntry* entry = nullptr;
};

struct ConversionRequest {
    std::vector<CConversionTask> tasks; // in row order
    uint64_t samplesTotal = 0;          // sum of the tasks' totalOutputSamples
};

// One task per readable row, in row order. Creates the output folder when outputs do not go next to
// their sources and it does not exist (a failure shows up in the batch log).
ConversionRequest BuildConversionRequest(const std::vector<ConversionRow>& rows,
                                         const ConverterSettings& settings);

// The destination's file name: the name up to and including its last dot, else the name and a dot,
// followed by the output format's extension.
QString DestinationFileName(const QString& name, int outputFormat);
