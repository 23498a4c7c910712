/*
 * Turns scanned files into conversion tasks and hashes the audio such a task covers. ReadSources
 * queues the files on an OrderedReader, whose callback builds a request of one row and fills the
 * next result. The settings it gets must come from MirrorSettings, because the output folder's
 * text is cut from the front of each destination.
 */
#include "batch/mirror/mirror_sources.h"

#include "batch/conversion_request.h"
#include "batch/full_decode.h"
#include "engine/pipeline/pipeline.h"
#include "filelist/file_list_columns.h"
#include "filelist/ordered_reading.h"

#include <QDir>
#include <QFile>

ConverterSettings MirrorSettings(const ConverterSettings& settings, const QString& root) {
    ConverterSettings mirror = settings;
    mirror.sameAsSource = false;
    // The trailing '/' is needed by ReadSources: cutting "/m/" from "/m/A/b.flac" leaves the
    // relative "A/b.flac".
    mirror.OutputFolder = QDir::cleanPath(root) + u'/';
    if (mirror.outputLayout == ConverterSettings::Flat)
        mirror.outputLayout = ConverterSettings::KeepFolderTree;
    return mirror;
}

std::vector<ReadSource> ReadSources(const std::vector<SourceFile>& files, const ConverterSettings& settings,
                                    int threads, const std::function<bool()>& keepGoing) {
    std::vector<ReadSource> read(files.size());
    // Without this return the clamp below would have an upper bound of 0 under its lower bound of
    // 1, which is undefined.
    if (files.empty())
        return read;
    const QString root = settings.OutputFolder;
    size_t next = 0;
    ReadingContexts contexts;
    OrderedReader::Calls calls;
    calls.keepGoing = keepGoing;
    calls.deliver = [&](ReadRow&& row) {
        // Rows are delivered in the order the files were added, so a counter is enough to pair
        // them. Results never reached keep readable false.
        ReadSource& source = read[next++];
        source.readable = row.entry.unreadable == 0;
        source.reason = row.entry.unreadableReason;
        if (!source.readable)
            return;
        // The row holds a pointer to the entry, so the request is built while `row` is still
        // alive.
        const std::vector<ConversionRow> rows{{row.cells[ColumnName], row.cells[ColumnPath], &row.entry}};
        ConversionRequest request = BuildConversionRequest(rows, settings, false);
        // A file that reads well can still be refused a task; it is then reported as unreadable
        // with the refusal as its reason.
        if (request.tasks.empty()) {
            source.readable = false;
            source.reason = request.refusal;
            return;
        }
        source.task = std::move(request.tasks.front());
        source.output = source.task.destinationPath.mid(root.size());
        source.seconds = row.entry.duration;
    };
    // At least one thread and no more than there are files: 8 threads for 3 files become 3.
    OrderedReader reader(std::clamp(threads, 1, int(files.size())), contexts, std::move(calls));
    for (const SourceFile& file : files) {
        FoundFile found = FoundFile::fromNative(QFile::encodeName(file.path));
        found.addedFrom = file.root;
        reader.add(found);
    }
    // The callback writes to `read` and `next` by reference, so the reader is finished before the
    // results are returned.
    reader.finish();
    return read;
}

std::optional<PcmHash> HashSourceAudio(const std::shared_ptr<ConversionControl>& owner,
                                       const CConversionTask& task) {
    StreamToDecode stream;
    stream.path = task.sourcePath;
    stream.format = task.sourceFormat;
    stream.sampleRate = task.sourceSampleRate;
    stream.channels = task.sourceChannels;
    stream.bitsPerSample = task.sourceBitsPerSample;
    stream.floatingPoint = task.sourceFloatingPoint;
    // The task's own range is passed on, so a track that is part of a larger file is hashed alone.
    stream.startFrame = task.sourceStartFrame;
    stream.frameCount = task.sourceFrameCount;
    PcmHash hash;
    const bool whole =
        DecodeInFull(owner, stream, nullptr, kStageWaitLimit,
                     [&](const int32_t* samples, uint32_t count) { hash.add(samples, count); });
    // The hash of a partial decode would look like different audio, so it is dropped.
    if (!whole)
        return std::nullopt;
    return hash;
}
