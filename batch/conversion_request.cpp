#include "batch/conversion_request.h"

#include "batch/folder_paths.h"
#include "batch/name_pattern.h"
#include "engine/audio_format.h"
#include "engine/output_settings.h"
#include "engine/tags/source_tags.h"

#include <QFileInfo>

namespace {

QString BaseName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// The output's file name for a row: a cue sheet's track is named by its Name cell as a whole ("03 -
// Mr. Blue" has no extension to replace), made a safe name, as its title may hold anything. A file's
// own name is one the file system already took, but portable names must hold for it too.
QString RowDestinationName(const ConversionRow& row, int outputFormat, bool portable) {
    const QString extension = AudioFormat::OutputExtension(outputFormat);
    if (row.entry->cueTrack)
        return SafeNamePart(row.name, portable, 250) + u'.' + extension;
    if (portable)
        return SafeNamePart(BaseName(row.name), true, 250) + u'.' + extension;
    return DestinationFileName(row.name, outputFormat);
}

} // namespace

QString DestinationFileName(const QString& name, int outputFormat) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name without a dot keeps all of itself: "song" becomes "song.mp3", not "mp3".
    const QString stem = dot < 0 ? name + u'.' : name.left(dot + 1);
    return stem + AudioFormat::OutputExtension(outputFormat);
}

namespace {

// The source's folder below the folder it was added from, '/'-separated without a trailing one; empty
// for a file added on its own or found at the top.
QString RelativeFolder(const ConversionRow& row) {
    const QString& root = row.entry->addedFrom;
    if (root.isEmpty() || !row.folder.startsWith(root))
        return {};
    QString relative = row.folder.mid(root.size());
    while (relative.endsWith(u'/'))
        relative.chop(1);
    return relative;
}

// Whether the pattern names a number that the list does not hold: the disc and the totals.
bool NamesSourceNumbers(const QString& pattern) {
    return pattern.contains(QLatin1String("disc"), Qt::CaseInsensitive) ||
           pattern.contains(QLatin1String("tracktotal"), Qt::CaseInsensitive);
}

// What the pattern's placeholders stand for. A cue sheet's track takes the sheet's disc and number of
// tracks, else the image's; any other source its own, read from its tags only when the pattern asks.
NameTags RowNameTags(const ConversionRow& row, const QString& pattern) {
    const MediaEntry& entry = *row.entry;
    NameTags tags;
    tags.artist = entry.artist;
    tags.albumArtist = entry.albumArtist;
    tags.album = entry.album;
    tags.title = entry.title;
    tags.track = entry.track;
    tags.genre = entry.genre;
    tags.year = entry.year;
    tags.name = entry.cueTrack ? row.name : BaseName(row.name);
    tags.folder = RelativeFolder(row);
    if (NamesSourceNumbers(pattern)) {
        CConversionTask task;
        SetTaskSource(task, entry, row.folder, row.name);
        const SourceTags source = ReadSourceTags(task, false);
        tags.disc = source.discNumber;
        tags.discTotal = source.discTotal;
        tags.trackTotal = source.trackTotal;
    }
    if (const CueTrack* track = entry.cueTrack.get()) {
        tags.trackTotal = track->trackTotal;
        if (!track->discNumber.isEmpty()) {
            tags.disc = track->discNumber;
            tags.discTotal = track->discTotal;
        }
    }
    return tags;
}

} // namespace

QString LayoutPath(const ConversionRow& row, const ConverterSettings& settings, bool portable) {
    const int32_t format = settings.output.outputFormat;
    const QString extension = AudioFormat::OutputExtension(format);
    switch (settings.outputLayout) {
    case ConverterSettings::KeepFolderTree: {
        QString path;
        for (const QString& level : RelativeFolder(row).split(u'/', Qt::SkipEmptyParts))
            path += SafeNamePart(level, portable) + u'/';
        return path + RowDestinationName(row, format, portable);
    }
    case ConverterSettings::NameFromTags:
        return ExpandPattern(settings.namePattern, RowNameTags(row, settings.namePattern), portable) + u'.' +
               extension;
    default:
        return RowDestinationName(row, format, portable);
    }
}

void SetTaskSource(CConversionTask& task, const MediaEntry& entry, const QString& folder,
                   const QString& name) {
    task.sourcePath = entry.sourcePath(folder, name);
    task.sourceFormat = entry.format;
    task.sourceSampleRate = entry.sampleRate;
    task.sourceChannels = entry.channels;
    task.sourceBitsPerSample = entry.bitsPerSample;
    task.sourceFloatingPoint = entry.floatingPoint;
    task.sourceStream = entry.audioStream;
    task.sourceLossy = entry.lossy;
    if (const CueTrack* track = entry.cueTrack.get()) {
        task.sourceStartFrame = static_cast<uint64_t>(track->startFrame);
        task.sourceFrameCount = static_cast<uint64_t>(track->frameCount);
    }
}

namespace {

// A lossy source is copied as it is when the settings say so; a track of an album image cannot be, as
// it is only part of its file.
bool CopiesAsItIs(const MediaEntry& entry, const ConverterSettings& settings) {
    return settings.lossySources == ConverterSettings::CopyLossy && entry.lossy && !entry.cueTrack;
}

} // namespace

QString CopyDestinationPath(const QString& destination, const QString& sourcePath, bool portable) {
    const qsizetype slash = destination.lastIndexOf(u'/');
    const qsizetype dot = destination.lastIndexOf(u'.');
    const QString stem = dot > slash ? destination.left(dot) : destination;
    const QString suffix = QFileInfo(sourcePath).suffix();
    return suffix.isEmpty() ? stem : stem + u'.' + SafeNamePart(suffix, portable, 32);
}

ConversionRequest BuildConversionRequest(const std::vector<ConversionRow>& rows,
                                         const ConverterSettings& settings, bool createFolder) {
    ConversionRequest request;
    const bool sameAsSource = settings.sameAsSource;
    if (!sameAsSource && settings.outputLayout == ConverterSettings::NameFromTags) {
        request.refusal = PatternProblem(settings.namePattern);
        if (!request.refusal.isEmpty())
            return request;
    }
    // An edited Config.ini may name the folder without its trailing separator; the outputs still go
    // inside it rather than beside it under a glued-on name.
    QString outputFolder = settings.OutputFolder;
    if (!outputFolder.endsWith(u'/'))
        outputFolder += u'/';
    // A folder that cannot be created is reported by the batch for its first task.
    if (createFolder && !sameAsSource && !QFileInfo::exists(outputFolder))
        CreateFolderPath(outputFolder);
    const bool portable = settings.portableNames || (!sameAsSource && FolderNeedsPortableNames(outputFolder));

    for (const ConversionRow& row : rows) {
        const MediaEntry& entry = *row.entry;
        if (entry.unreadable != 0)
            continue;
        CConversionTask task;
        SetTaskSource(task, entry, row.folder, row.name);
        task.destinationPath =
            sameAsSource ? row.folder + RowDestinationName(row, settings.output.outputFormat, portable)
                         : outputFolder + LayoutPath(row, settings, portable);
        task.sourceTagTypes = entry.tagTypes;
        DeriveTaskOutput(task, settings.output, static_cast<uint64_t>(entry.totalSamples));
        if (CopiesAsItIs(entry, settings)) {
            task.copySource = true;
            task.destinationPath = CopyDestinationPath(task.destinationPath, task.sourcePath, portable);
        }
        task.artist = entry.artist;
        task.albumArtist = entry.albumArtist;
        task.album = entry.album;
        task.track = entry.track;
        task.title = entry.title;
        task.genre = entry.genre;
        task.year = entry.year;
        task.comment = entry.comment;
        if (const CueTrack* track = entry.cueTrack.get()) {
            task.trackTotal = track->trackTotal;
            task.composer = track->composer;
            task.discNumber = track->discNumber;
            task.discTotal = track->discTotal;
        }
        request.samplesTotal += task.totalOutputSamples;
        request.tasks.push_back(std::move(task));
    }
    return request;
}
