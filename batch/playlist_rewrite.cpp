/*
 * Rewrites .m3u and .m3u8 playlists so that their entries point at the outputs made from the files
 * they name. WriteFolderPlaylists hands each playlist of a folder to WriteRewrittenPlaylist, which
 * reads it whole, has RewritePlaylist build the new bytes in memory and only then touches the
 * target. Entries are looked up in outputOf as clean absolute paths, so its keys must have that
 * form too. The encoding, mark and line ends found by Decode travel in Decoded and shape the bytes
 * written.
 */
#include "batch/playlist_rewrite.h"

#include "batch/folder_paths.h"
#include "batch/name_pattern.h"
#include "engine/pipeline/output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

bool IsUtf8Playlist(const QString& path) {
    return path.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

// A URL with a scheme other than file: ("http://radio/stream"); a drive letter ("C:\") is no scheme.
bool IsForeignUrl(const QString& entry) {
    const qsizetype colon = entry.indexOf(u':');
    // No colon gives -1 and "C:\a.flac" gives 1, so a scheme needs at least two characters before
    // its colon.
    if (colon <= 1)
        return false;
    // A space or slash before the colon makes the entry a path: "CD 1: Live.flac" is looked up as
    // a file.
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = entry[i];
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    return !entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// The entry's file as a clean absolute path; empty when it names none this system could hold.
QString EntryPath(const QString& entry, const QString& playlistFolder) {
    if (entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QDir::cleanPath(QUrl(entry).toLocalFile());
    QString path = entry;
    path.replace(u'\\', u'/'); // playlists made on Windows
    if (path.size() >= 2 && path[1] == u':')
        return {}; // a drive letter
    // In /music/CD2, "../CD1/a.flac" becomes /music/CD2/../CD1/a.flac, which cleanPath folds to
    // /music/CD1/a.flac; unfolded it would match no key.
    if (!path.startsWith(u'/'))
        path = playlistFolder + u'/' + path;
    return QDir::cleanPath(path);
}

// The text of a line, in the encoding the playlist was read with.
struct Decoded {
    QStringList lines;
    bool latin1 = false;
    bool mark = false;
    // A single CRLF anywhere sets this, and every line is then written with CRLF.
    bool crlf = false;
};

Decoded Decode(QByteArray content, const QString& path) {
    Decoded decoded;
    decoded.mark = content.startsWith(kUtf8Mark);
    if (decoded.mark)
        content.remove(0, kUtf8Mark.size());
    decoded.crlf = content.contains("\r\n");
    QString text;
    if (IsUtf8Playlist(path) || decoded.mark) {
        text = QString::fromUtf8(content);
    } else {
        // Stateless makes a sequence cut off at the end of the content an error too. Latin-1 "é."
        // is the bytes E9 2E, invalid as UTF-8, so such a list is read again as Latin-1, which
        // accepts any byte.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(content);
        if (utf8.hasError()) {
            text = QString::fromLatin1(content);
            decoded.latin1 = true;
        }
    }
    // CRLF must go first: replacing lone CRs before it would turn each CRLF into two line ends and
    // add blank lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    decoded.lines = text.split(u'\n');
    // The last line end gives no line of its own.
    if (!decoded.lines.isEmpty() && decoded.lines.back().isEmpty())
        decoded.lines.removeLast();
    return decoded;
}

bool FitsLatin1(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

bool IsPlaylistName(const QString& name) {
    return name.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

RewrittenPlaylist RewritePlaylist(const QByteArray& content, const QString& sourcePlaylist,
                                  const QString& writtenPlaylist, const QHash<QString, QString>& outputOf) {
    const Decoded decoded = Decode(content, sourcePlaylist);
    const QString sourceFolder = QFileInfo(sourcePlaylist).absolutePath();
    const QDir writtenFolder(QFileInfo(writtenPlaylist).absolutePath());
    RewrittenPlaylist result;
    QStringList lines;
    qsizetype pendingDirectives = 0; // the #EXT... lines that belong to the next entry
    for (const QString& line : decoded.lines) {
        const QString entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith(u'#')) {
            lines.append(line);
            const bool directive =
                entry.startsWith(QLatin1String("#EXT")) && entry != QLatin1String("#EXTM3U");
            // A blank line, a plain comment or #EXTM3U resets the count, so the lines counted are
            // always the last ones in `lines`, and the header outlives a dropped first entry.
            pendingDirectives = directive ? pendingDirectives + 1 : 0;
            continue;
        }
        if (IsForeignUrl(entry)) {
            lines.append(line);
            ++result.kept;
        } else if (const auto output = outputOf.constFind(EntryPath(entry, sourceFolder));
                   output != outputOf.constEnd()) {
            lines.append(writtenFolder.relativeFilePath(*output));
            ++result.kept;
        } else {
            // After #EXTM3U and one #EXTINF line, `lines` holds 2 and the count is 1: the resize
            // to 1 takes away the #EXTINF line and keeps the header.
            lines.resize(lines.size() - pendingDirectives);
            result.dropped.append(entry);
        }
        pendingDirectives = 0;
    }
    QString text = lines.join(decoded.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    if (!lines.isEmpty())
        text += decoded.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Output names may hold characters the source list had none of. toLatin1 would lose one such
    // as U+0141, so the whole list then becomes UTF-8, without a mark.
    if (decoded.latin1 && FitsLatin1(text)) {
        result.content = text.toLatin1();
    } else {
        result.content = text.toUtf8();
        if (decoded.mark)
            result.content.prepend(kUtf8Mark);
    }
    return result;
}

namespace {

bool WriteNew(const QString& path, const QByteArray& content) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL fails on any existing name, even a dangling link, so a file that appears after the
    // caller's PathIsTaken check is still not overwritten.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, content.constData(), size_t(content.size()));
    // close comes first in the condition so that it runs after a failed write too; its own failure
    // also counts as a failed write.
    if (!(::close(fd) == 0 && written)) {
        ::unlink(name.constData()); // ours, and incomplete
        return false;
    }
    return true;
}

// QSaveFile writes to a temporary file and puts it in place at commit. A failed open or short
// write skips the commit, and the old file stays as it was.
bool Replace(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

} // namespace

// `error` is filled exactly when `written` is false. The log may be empty, and dropped entries are
// logged before the write is tried, so they appear even when it fails.
PlaylistWrite WriteRewrittenPlaylist(const QString& sourcePlaylist, const QString& writtenPlaylist,
                                     const QHash<QString, QString>& outputOf, bool replace,
                                     const std::function<void(const QString& line)>& log) {
    PlaylistWrite write;
    QFile source(sourcePlaylist);
    if (!source.open(QIODevice::ReadOnly)) {
        write.error =
            QStringLiteral("Playlist %1 could not be read.").arg(QDir::toNativeSeparators(sourcePlaylist));
        return write;
    }
    write.result = RewritePlaylist(source.readAll(), sourcePlaylist, writtenPlaylist, outputOf);
    const QString name = QFileInfo(sourcePlaylist).fileName();
    if (log) {
        for (const QString& entry : std::as_const(write.result.dropped))
            log(QStringLiteral("Playlist %1: dropped %2, which has no output.").arg(name, entry));
    }
    if (!replace && PathIsTaken(writtenPlaylist)) {
        write.error = QStringLiteral("Playlist not written, a file is there: %1")
                          .arg(QDir::toNativeSeparators(writtenPlaylist));
        return write;
    }
    write.written = replace ? Replace(writtenPlaylist, write.result.content)
                            : WriteNew(writtenPlaylist, write.result.content);
    if (!write.written)
        write.error = QStringLiteral("Playlist %1 could not be written.")
                          .arg(QDir::toNativeSeparators(writtenPlaylist));
    return write;
}

void WriteFolderPlaylists(const QString& sourceFolder, const QString& outputFolder,
                          const QHash<QString, QString>& outputOf, bool portable,
                          const std::function<void(const QString& line, bool error)>& log) {
    const QFileInfoList files = QDir(sourceFolder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.isSymLink() || !IsPlaylistName(file.fileName()))
            continue;
        // Only the last dot splits the name: "Best.of.m3u8" gives "Best.of" and "m3u8", and just
        // the first part goes through SafeNamePart.
        const QString name = SafeNamePart(file.completeBaseName(), portable, 240) + u'.' + file.suffix();
        const QString written = QDir(outputFolder).filePath(name);
        // With replace false, a playlist already in the output folder is kept and reported as an
        // error. That includes the source playlist itself when both folders are the same and its
        // name is unchanged.
        const PlaylistWrite write = WriteRewrittenPlaylist(file.absoluteFilePath(), written, outputOf, false,
                                                           [&log](const QString& line) { log(line, false); });
        if (write.written)
            log(QStringLiteral("Playlist written: %1 (%2 entries)")
                    .arg(QDir::toNativeSeparators(written))
                    .arg(write.result.kept),
                false);
        else
            log(write.error, true);
    }
}
