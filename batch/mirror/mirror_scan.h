// The files a mirror looks at, by their file-system stamps alone: the sources below the source folders
// and the mirror's outputs. An unchanged mirror is decided from these without opening any file.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// A file's size and modification time (nanoseconds since the epoch), as stat() gives them.
struct FileStamp {
    bool exists = false; // a regular file, not reached through a symbolic link
    int64_t size = 0;
    int64_t time = 0;
    bool operator==(const FileStamp& other) const = default;
};

FileStamp StampOf(const QString& path);

// What the mirror makes of a source: converts it (or copies it, when lossy sources are copied), copies it
// as it is (another file of the folder that the user asked for), or rewrites it (a playlist).
enum class SourceKind { Audio, OtherFile, Playlist };

struct SourceFile {
    QString path; // absolute
    QString root; // the source folder it was found below, with a trailing '/'
    FileStamp stamp;
    SourceKind kind = SourceKind::Audio;
};

// What a scan takes besides the audio files the file-type filter allows.
struct ScanChoices {
    int extensionFilter = -1;
    QStringList otherFiles; // name patterns ("*.pdf") of other files copied beside the outputs
    bool playlists = false; // .m3u and .m3u8 files
};

// Every regular file below each folder of `roots` (with their subfolders) that `choices` take, in a
// stable order (by root, then path); cue sheets are not sources of a mirror (their image is). Nothing
// below `skipped` (the mirror's own root, when it lies inside a source folder) is taken, and a file
// found below two roots is taken once.
std::vector<SourceFile> ScanSources(const QStringList& roots, const ScanChoices& choices,
                                    const QString& skipped);

// Whether `folder` holds anything at all besides the names in `ignored`.
bool FolderHoldsFiles(const QString& folder, const QStringList& ignored = {});
