#include "batch/conversion_request.h"

#include "batch/folder_paths.h"
#include "engine/audio_format.h"
#include "engine/output_settings.h"

#include <QFileInfo>

QString DestinationFileName(const QString& name, int outputFormat) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name without a dot keeps all of itself: "song" becomes "song.mp3", not "mp3".
    const QString stem = dot < 0 ? name + u'.' : name.left(dot + 1);
    return stem + AudioFormat::OutputExtension(outputFormat);
}

ConversionRequest BuildConversionRequest(const std::vector<ConversionRow>& rows,
                                         const ConverterSettings& settings) {
    ConversionRequest request;
    const bool sameAsSource = settings.sameAsSource;
    // An edited Config.ini may name the folder without its trailing separator; the outputs still go
    // inside it rather than beside it under a glued-on name.
    QString outputFolder = settings.OutputFolder;
    if (!outputFolder.endsWith(u'/'))
        outputFolder += u'/';
    // A folder that cannot be created is reported by the batch for its first task.
    if (!sameAsSource && !QFileInfo::exists(outputFolder))
        CreateFolderPath(outputFolder);

    for (const ConversionRow& row : rows) {
        const MediaEntry& entry = *row.entry;
        if (entry.unreadable != 0)
            continue;
        CConversionTask task;
        task.sourcePath = row.folder + row.name;
        const QString newName = DestinationFileName(row.name, settings.output.outputFormat);
        task.destinationPath = (sameAsSource ? row.folder : outputFolder) + newName;
        task.sourceFormat = entry.format;
        task.sourceSampleRate = entry.sampleRate;
        task.sourceChannels = entry.channels;
        task.sourceBitsPerSample = entry.bitsPerSample;
        task.sourceFloatingPoint = entry.floatingPoint;
        task.sourceTagTypes = entry.tagTypes;
        DeriveTaskOutput(task, settings.output, static_cast<uint64_t>(entry.totalSamples));
        task.artist = entry.artist;
        task.albumArtist = entry.albumArtist;
        task.album = entry.album;
        task.track = entry.track;
        task.title = entry.title;
        task.genre = entry.genre;
        task.year = entry.year;
        task.comment = entry.comment;
        request.samplesTotal += task.totalOutputSamples;
        request.tasks.push_back(std::move(task));
    }
    return request;
}
