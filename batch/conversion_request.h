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
    // Why no batch can start (a name pattern that cannot be used); empty when the tasks are ready.
    QString refusal;
};

// The source's fields of a task for a list entry: its file (a track's image), its stream, and for a track
// of a cue sheet the range of the image it converts.
void SetTaskSource(CConversionTask& task, const MediaEntry& entry, const QString& folder,
                   const QString& name);

// One task per readable row, in row order. Creates the output folder when outputs do not go next to
// their sources and it does not exist (a failure shows up in the batch log). Inside the output folder,
// each output goes where the layout says: flat, below the folders between the folder its source was
// added from and the source, or at the path the name pattern makes of its tags.
// With `createFolder` false (a dry run), nothing is created.
ConversionRequest BuildConversionRequest(const std::vector<ConversionRow>& rows,
                                         const ConverterSettings& settings, bool createFolder = true);

// The output's path below the output folder for the settings' layout, extension included; every part
// is a safe name (portable ones when `portable`). The pattern must be usable.
QString LayoutPath(const ConversionRow& row, const ConverterSettings& settings, bool portable);

// The destination of a source copied as it is: `destination` with the source's own extension in place of
// the output format's (none when the source has none).
QString CopyDestinationPath(const QString& destination, const QString& sourcePath, bool portable);

// The destination's file name: the name up to and including its last dot, else the name and a dot,
// followed by the output format's extension.
QString DestinationFileName(const QString& name, int outputFormat);
