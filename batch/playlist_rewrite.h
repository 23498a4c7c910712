// Playlists (.m3u, .m3u8) carried over to converted outputs: each entry made to point at its source's
// output, relative to where the new playlist is written and under the output's extension, and entries
// whose file has no output dropped. Used by a batch that writes a source folder's playlists beside its
// outputs, and by anything that keeps a converted copy of a library (QtCore only).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

// What came of one playlist. `dropped` holds each dropped entry as the playlist names it.
struct RewrittenPlaylist {
    QByteArray content;
    int kept = 0;
    QStringList dropped;
};

// Rewrites the text of the playlist at `sourcePlaylist` (its entries are read relative to its folder) for
// a copy at `writtenPlaylist`. `outputOf` maps a source's clean absolute path to its output's. What the
// file is made of is kept: its comments and directives (#EXTM3U, #EXTINF, ...) in order, its line ends
// (CRLF or LF) and its UTF-8 byte order mark; the #EXT... lines just before a dropped entry go with it.
// Entries may be relative or absolute paths (either separator) or file: URLs; other URLs (streams) are
// kept as they are. An .m3u8 is UTF-8; an .m3u is read as UTF-8 when it is valid UTF-8, else as Latin-1,
// and written as it was read (as UTF-8 when a name does not fit Latin-1).
RewrittenPlaylist RewritePlaylist(const QByteArray& content, const QString& sourcePlaylist,
                                  const QString& writtenPlaylist, const QHash<QString, QString>& outputOf);

// Whether a file name is that of a playlist this rewrites.
bool IsPlaylistName(const QString& name);

struct PlaylistWrite {
    bool written = false;
    QString error; // why it was not written, as a log line
    RewrittenPlaylist result;
};
// Reads `sourcePlaylist`, rewrites it and writes it to `writtenPlaylist`: created exclusively (a file that
// is there is never overwritten), or with `replace`, written to a temporary file in the same folder and
// renamed over the old one once complete. Each dropped entry gets a line through `log`.
PlaylistWrite WriteRewrittenPlaylist(const QString& sourcePlaylist, const QString& writtenPlaylist,
                                     const QHash<QString, QString>& outputOf, bool replace,
                                     const std::function<void(const QString& line)>& log = {});

// Writes each playlist of `sourceFolder` into `outputFolder` under its own name (made portable with
// `portable`), never over a file that is there, and logs each one written ("Playlist written: PATH (N
// entries)"), each dropped entry and each one that could not be written (an error).
void WriteFolderPlaylists(const QString& sourceFolder, const QString& outputFolder,
                          const QHash<QString, QString>& outputOf, bool portable,
                          const std::function<void(const QString& line, bool error)>& log);
