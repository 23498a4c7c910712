// One load of files into the list, as it runs off the user-interface thread: the chosen files, a
// folder (with or without its subfolders), or dropped paths, each file read into a finished row.
#pragma once

#include "filelist/media_info_reader.h"
#include "filelist/media_row.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>

struct LoadRequest {
    enum class Kind {
        Files,  // chosen in the open-file dialog: every file is added, whatever its extension
        Folder, // a folder: its files whose extension the file-type filter enables
        Dropped // dropped paths: audio files and cue sheets, and folders walked with their subfolders
    };
    Kind kind = Kind::Folder;
    QStringList paths;
    bool includeSubfolders = false;
    QStringList extensions; // the file-type filter's extensions, in their order
    // The paths as the file system spells them, where a path's text cannot: a dropped name that is not
    // valid UTF-8 decodes with U+FFFD and names no file. An entry left out or empty stands for its
    // path's text.
    QList<QByteArray> nativePaths = {};
    // Files read at the same time (the Jobs setting's count); the rows still come in walk order.
    int threads = 1;

    QByteArray nativePath(qsizetype index) const;
};

// Where a load reports. Every call comes from the loading thread.
struct LoadSink {
    // "Scanning  " and the folder, "Reading  " and the file.
    std::function<void(const QString& caption)> progress;
    // A message of the reader about one file.
    std::function<void(const QString& text, MediaRowWriter::MessageIcon icon)> message;
    // A file read into its row.
    std::function<void(MediaRow&& row)> addRow;
    // False once the load is to stop; checked before each file and folder.
    std::function<bool()> keepGoing;
};

// Runs the request to its end or until keepGoing() says stop. Paths that do not exist, and folders
// that cannot be listed, are skipped without a word; a file whose path is not valid UTF-8 is listed as
// an unreadable row. The files are read on up to `request.threads` threads, the calling one among
// them, each helper with reading contexts of its own (`contexts` serve the calling thread alone); every
// sink call still comes from the calling thread, each file's messages just before its row, in walk
// order. A stop keeps the rows of a prefix of the walk.
void RunLoad(const LoadRequest& request, ReadingContexts& contexts, const LoadSink& sink);
