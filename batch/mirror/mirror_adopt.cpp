/*
 * Builds record entries for outputs that already exist, without converting or writing a file. The
 * sources are read first, on several threads, and their results are then matched to the sources by
 * index, one after another. Once keepGoing turns false the remaining sources are passed over, and
 * the entries made so far are still returned.
 */
#include "batch/mirror/mirror_adopt.h"

#include "batch/mirror/mirror_fingerprint.h"
#include "batch/mirror/mirror_sources.h"
#include "batch/up_to_date.h"

#include <QFileInfo>

std::vector<MirrorEntry> AdoptOutputs(const QString& root, const std::vector<SourceFile>& sources,
                                      const ConverterSettings& settings, const QString& fingerprint,
                                      int threads, const std::function<bool()>& keepGoing) {
    std::vector<MirrorEntry> adopted;
    const std::vector<ReadSource> read = ReadSources(sources, settings, threads, keepGoing);
    ReadingContexts contexts;
    for (size_t index = 0; index < sources.size(); ++index) {
        const ReadSource& source = read[index];
        if (!source.readable || !keepGoing())
            continue;
        const QString output = root + u'/' + source.output;
        // Stamped before the check, so a file that changes during it no longer matches its entry.
        const FileStamp stamp = StampOf(output);
        if (!stamp.exists ||
            !OutputIsUpToDate(output, QFileInfo(sources[index].path), source.seconds, contexts))
            continue;
        // Loudness and audio stay at the entry's defaults, as nothing here measures or hashes
        // them.
        MirrorEntry entry;
        entry.source = sources[index].path;
        entry.sourceSize = sources[index].stamp.size;
        entry.sourceTime = sources[index].stamp.time;
        entry.tagHash = TagHash(source.task);
        entry.settings = fingerprint;
        entry.output = source.output;
        entry.outputSize = stamp.size;
        entry.outputTime = stamp.time;
        entry.seconds = source.seconds;
        entry.album = AlbumKey(source.task);
        adopted.push_back(entry);
    }
    return adopted;
}
