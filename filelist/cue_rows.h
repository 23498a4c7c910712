// The rows of a cue sheet in the list, beside its image or inside it: one per track, with the sheet's
// tags, the track's length and its image's stream properties, read the way the list reads any file.
#pragma once

#include "filelist/file_entries.h"
#include "filelist/media_info_reader.h"
#include "filelist/media_row.h"

#include <QFileInfo>
#include <functional>

// Reads the sheet `cue` and its images into rows, each made by `newRow` and filled before the next is
// asked for. A track's Name is "NN - Title", its Path the image's folder, its Type and properties the
// image's. A track whose image is missing or unreadable, or whose indexes are out of order or past the
// image's end, is an unreadable row with the reason; a sheet that gives no tracks is one unreadable
// row for the sheet. The image's messages come with the first of its tracks. `parsed` is the sheet when
// it was already read, else null.
void ReadCueSheetRows(const QFileInfo& cue, ReadingContexts& contexts,
                      const std::function<MediaRow&()>& newRow, const CueSheet* parsed = nullptr);

// What the list reads of a found file: a cue sheet's tracks, or the one row of any other file. A file
// that carries a cue sheet (FindEmbeddedCueSheet) gives that sheet's tracks instead, cut and tagged as
// a .cue's; a .cue beside a file named on its own that names it stands before the sheet inside. A
// sheet inside that cannot be used, or that has a track the file cannot give, leaves the file one row
// with the reason in a message and in `listingNote`.
void ReadFoundFileRows(const FoundFile& file, ReadingContexts& contexts,
                       const std::function<MediaRow&()>& newRow);
