// What the parts of the media information reader share while they read one file, and the four
// property readers that ReadMediaInfo picks by format code. Internal to the reader.
#pragma once

#include "filelist/media_info_reader.h"

// One file being read on the loading thread: the entry and row it fills, its full path and the
// library handles the reader borrows. Lives for one ReadMediaInfo call.
struct MediaRead {
    MediaEntry& entry;
    MediaRowWriter& row;
    const QString& path;
    const MediaReaderHandles& handles;

    void markUnreadable() { entry.unreadable = true; }
};

// Whether `path` names a regular file that can be opened for reading. Nothing else is handed to a
// library.
bool CanOpenForReading(const QString& path);

// Each fills channels, sampleRate, totalSamples and duration when it can, and, except WAV, the tag
// kinds and texts. A failure the user must hear of goes to row.showMessage; ReadMediaInfo marks the
// row unreadable afterwards, so a reader only sets the entry's flag.
void ReadWavProperties(MediaRead& read);
void ReadMp3Properties(MediaRead& read);
void ReadWmaProperties(MediaRead& read);
void ReadOggProperties(MediaRead& read);
