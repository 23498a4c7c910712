// Cue sheets that an album image carries inside itself: a FLAC file's CUESHEET metadata block or
// CUESHEET Vorbis comment, the Cuesheet item of an APE tag (Monkey's Audio, WavPack). Found here and
// made a sheet of the file alone, so the list shows the image as its tracks, as it shows an image with
// a .cue beside it.
#pragma once

#include "filelist/cue_sheet.h"

#include <QHash>
#include <QString>
#include <cstdint>

struct EmbeddedCueSheet {
    // Where in the file the sheet was found, as messages name it ("CUESHEET block"); empty when the
    // file holds none.
    QString source;
    // Every track's FILE is the file's own name. Its error says why the sheet cannot be used.
    CueSheet sheet;
};

// The sheet inside the file at `path`, read as its format (an AudioFormat code) keeps it: libFLAC's
// metadata blocks for FLAC; the APE tag for a file named .ape or .wv, whichever entry reads it. A
// CUESHEET block gives the exact sample positions; a CUESHEET Vorbis comment beside it, when it has as
// many tracks, gives the texts. A track without a TITLE line takes the title a ripper wrote as a tag of
// the file of its own (CUE_TRACK01_TITLE, TITLE[1]). A sheet that names more than one file cannot be
// used: the file alone is no album of several files.
EmbeddedCueSheet FindEmbeddedCueSheet(const QString& path, int32_t format);

// Gives each track without a title the one tagged for it: `tags` maps upper-case tag names to values.
void TakeTaggedTrackTitles(CueSheet& sheet, const QHash<QString, QString>& tags);
// Makes the sheet one of the file named `fileName` alone: every track's FILE becomes that name, or the
// sheet's error says it names several files.
void BindSheetToFile(CueSheet& sheet, const QString& fileName);
