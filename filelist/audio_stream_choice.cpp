/*
 * Rereads a listed file for another of its audio streams and replaces the row, after checking the
 * number against AudioStreamChoices.
 */
#include "filelist/audio_stream_choice.h"

#include "engine/formats/reading_contexts.h"
#include "filelist/file_entries.h"

#include <QFileInfo>

QStringList AudioStreamChoices(const FileListModel& list, int row) {
    const MediaEntry* entry = list.entry(row);
    if (!entry || !entry->audioStreams || entry->cueTrack)
        return {};
    return *entry->audioStreams;
}

int ChosenAudioStream(const FileListModel& list, int row) {
    const MediaEntry* entry = list.entry(row);
    return entry && entry->audioStreams ? entry->audioStream : 0;
}

bool ChooseAudioStream(FileListModel& list, int row, int stream) {
    const QStringList choices = AudioStreamChoices(list, row);
    // A row without choices has size 0, so every number is refused.
    if (stream < 1 || stream > choices.size())
        return false;
    const FileListRow& listed = list.row(row);
    MediaRow read;
    // The new row starts blank: what the file itself cannot tell is set before reading.
    read.entry.addedFrom = listed.entry.addedFrom;
    read.entry.audioStream = stream;
    ReadingContexts contexts;
    ReadFileIntoRow(read.entry, read, QFileInfo(listed.path()), contexts);
    list.replaceRead(row, read);
    return true;
}
