// Reading the sources a mirror must act on: their tags and streams as the file list reads them, the
// task that would convert each and where its output goes, and, where the record must be compared, the
// hash of their decoded audio.
#pragma once

#include "batch/mirror/mirror_scan.h"
#include "engine/conversion_task.h"
#include "engine/pipeline/conversion_control.h"
#include "engine/pipeline/pcm_hash.h"
#include "settings/settings_store.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct ReadSource {
    bool readable = false;
    QString reason;       // why not, when the reader could tell
    CConversionTask task; // its destination below the mirror's root, as the layout places it
    QString output;       // the same, relative to the root
    double seconds = 0;   // the stream's length as the reader found it
};

// The settings a mirror at `root` converts with: the run's, with the root as the output folder and
// the folder tree kept when the layout was flat (a flat mirror of a library would pile up names).
ConverterSettings MirrorSettings(const ConverterSettings& settings, const QString& root);

// Reads each file on up to `threads` threads; the results come in the files' order. Stops early, the
// rest left unreadable, once `keepGoing` returns false.
std::vector<ReadSource> ReadSources(const std::vector<SourceFile>& files, const ConverterSettings& settings,
                                    int threads, const std::function<bool()>& keepGoing);

// The decoded audio of what the task converts, hashed as a conversion hashes it; none when the decoder
// failed or `owner` stopped. Messages go to the owner's log.
std::optional<PcmHash> HashSourceAudio(const std::shared_ptr<ConversionControl>& owner,
                                       const CConversionTask& task);
