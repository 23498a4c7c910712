// The actions of a mirror run that need no conversion: removing an output whose source is gone,
// moving an output after its source, rewriting an output's tags in place, recording a source's new
// stamps, and the mirror's own folders (made as outputs need them, removed once empty). Each acts
// only on a file the record says the mirror wrote and that is still as it was written, and records
// what it did in a transaction of its own.
#pragma once

#include "batch/mirror/mirror_action.h"
#include "batch/mirror/mirror_record.h"
#include "engine/pipeline/conversion_observer.h"

#include <QString>
#include <memory>

struct MirrorFiles {
    QString root; // absolute, clean, without a trailing '/'
    MirrorRecord* record = nullptr;
    bool deleteRemoved = false; // delete outputs instead of moving them to the trash
    QString fingerprint;        // recorded with each output
    std::shared_ptr<ConversionObserver> observer;

    QString absolute(const QString& relative) const { return root + u'/' + relative; }
    // The output's folder, every level the mirror makes noted in the record; false when it cannot be made.
    bool makeFolderFor(const QString& relativeOutput) const;
    void logError(const QString& line) const { observer->postLog(line, LOG_ERROR); }
    void logInfo(const QString& line) const { observer->postLog(line, LOG_INFO); }
};

// The record's entry for an output the mirror now holds: the source's stamps, audio and tags, the
// output's path and stamps, the settings; `base` gives the loudness and album.
MirrorEntry EntryFor(const MirrorFiles& files, const MirrorAction& action, const MirrorEntry& base);

// Moves the file at `path` (an output of the mirror's) to the trash, or deletes it, as the mirror removes;
// logs it, or why not. The record is left to the caller.
bool DiscardOutputFile(const MirrorFiles& files, const QString& path);

// Each logs what it did (or why not) and returns whether it succeeded.
bool RemoveOutput(const MirrorFiles& files, const MirrorAction& action);
bool MoveOutput(const MirrorFiles& files, const MirrorAction& action);
bool RetagOutput(const MirrorFiles& files, const MirrorAction& action);
// An up-to-date source whose stamps changed without a change of audio or tags (touched, copied back).
bool RecordNewStamps(const MirrorFiles& files, const MirrorAction& action);
// Writes the source's tags into the output at `path` in place, as its format's tag writer does after
// a conversion; the audio is left as it is.
bool WriteTagsInPlace(const MirrorFiles& files, const CConversionTask& task, const QString& path);

// Removes, deepest first, the folders the mirror made that are now empty.
void RemoveEmptyFolders(const MirrorFiles& files);
