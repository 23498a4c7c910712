// One load of files into the list, as it runs off the user-interface thread: the chosen files, a
// folder (with or without its subfolders), or dropped paths, each file read into a finished row.
#pragma once

#include "filelist/media_info_reader.h"
#include "filelist/media_row.h"

#include <QStringList>
#include <functional>

struct LoadRequest {
    enum class Kind {
        Files,  // chosen in the open-file dialog: every file is added, whatever its extension
        Folder, // a folder: its files whose extension the file-type filter enables
        Dropped // dropped paths: files of the four formats, and folders walked with their subfolders
    };
    Kind kind = Kind::Folder;
    QStringList paths;
    bool includeSubfolders = false;
    QStringList extensions; // the file-type filter's extensions, in their order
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
// that cannot be listed, are skipped without a word.
void RunLoad(const LoadRequest& request, const MediaReaderHandles& handles, const LoadSink& sink);
