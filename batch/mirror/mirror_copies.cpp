/*
 * Puts a mirror's copied files and rewritten playlists in place and records each as an entry whose
 * settings text sets it apart from converted audio. A copy is built under a temporary name and
 * renamed; a playlist is rewritten from a map of sources to outputs taken from the record, so
 * playlists come after the run's other outputs are recorded. Both paths ask IsOwnOutput about a
 * file already under the output's name, and both read the entry's output stamps from disk, after
 * the file has its final contents.
 */
#include "batch/mirror/mirror_copies.h"

#include "batch/mirror/mirror_fingerprint.h"
#include "batch/playlist_rewrite.h"
#include "engine/visible_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString Shown(const QString& path) {
    return VisibleText(QDir::toNativeSeparators(path));
}

// The mirror's own file at `relative`, still as the record says it left it.
bool IsOwnOutput(const MirrorAction& action, const MirrorFiles& files) {
    // The recorded stamps describe the file at entry.output; when the plan chose another name,
    // they say nothing about what lies there.
    if (!action.recorded || action.entry.output != action.output)
        return false;
    const FileStamp there = StampOf(files.absolute(action.output));
    return there.exists && there.size == action.entry.outputSize && there.time == action.entry.outputTime;
}

// The empty base carries over no loudness, and the cleared album keeps the entry out of the
// planner's album groups.
MirrorEntry CopiedEntry(const MirrorFiles& files, const MirrorAction& action, const QString& settings) {
    MirrorEntry entry = EntryFor(files, action, MirrorEntry{});
    entry.settings = settings;
    entry.album.clear();
    return entry;
}

} // namespace

bool CopyOtherFile(const MirrorFiles& files, MirrorAction& action) {
    const QString target = files.absolute(action.output);
    // In the output's own folder, so the later rename stays within one file system and puts the
    // complete file there in one step.
    const QString temporary =
        QFileInfo(target).path() + QStringLiteral("/.sonavert-part-%1-copy").arg(::getpid());
    if (!files.makeFolderFor(action.output))
        return false;
    // QFile::copy does not overwrite, so a leftover of the same name would make the copy fail.
    QFile::remove(temporary);
    if (!QFile::copy(action.source, temporary)) {
        files.logError(QStringLiteral("Cannot copy %1 to %2").arg(Shown(action.source), Shown(target)));
        return false;
    }
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    // Asked after the copy, which may take long, so that a change to the output in the meantime
    // still counts.
    const bool own = IsOwnOutput(action, files);
    const bool renamed =
        own ? std::rename(from.constData(), to.constData()) == 0
            : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
    if (!renamed) {
        QFile::remove(temporary);
        files.logError(QStringLiteral("Cannot copy %1 to %2: %3 is in the way")
                           .arg(Shown(action.source), Shown(target), Shown(target)));
        return false;
    }
    files.logInfo(QStringLiteral("Copied %1 to %2.").arg(Shown(action.source), Shown(target)));
    action.converted = true;
    return files.record->put(CopiedEntry(files, action, CopiedFileFingerprint()));
}

void WriteMirrorPlaylists(const MirrorFiles& files, std::vector<MirrorAction>& actions) {
    QHash<QString, QString> outputOf;
    bool any = false;
    // Without a playlist in the plan, the record's entries need not be read.
    for (const MirrorAction& action : actions)
        any = any || action.file.kind == SourceKind::Playlist;
    if (!any)
        return;
    for (const MirrorEntry& entry : files.record->entries()) {
        // Keys are cleaned source paths, values absolute outputs: "/music/x/../a.flac" is stored
        // under "/music/a.flac".
        if (entry.settings != PlaylistFingerprint() && entry.settings != CopiedFileFingerprint())
            outputOf.insert(QDir::cleanPath(entry.source), files.absolute(entry.output));
    }
    const auto log = [&](const QString& line) { files.logInfo(line); };
    for (MirrorAction& action : actions) {
        if (action.file.kind != SourceKind::Playlist ||
            (action.kind != MirrorActionKind::Copy && action.kind != MirrorActionKind::UpToDate))
            continue;
        const QString target = files.absolute(action.output);
        if (action.kind == MirrorActionKind::UpToDate) {
            // Written again only when what its entries point at has changed.
            QFile source(action.source);
            QFile written(target);
            if (!source.open(QIODevice::ReadOnly) || !written.open(QIODevice::ReadOnly))
                continue;
            // Equal bytes leave the file, and so its recorded stamps, untouched.
            if (RewritePlaylist(source.readAll(), action.source, target, outputOf).content ==
                written.readAll())
                continue;
        }
        if (!files.makeFolderFor(action.output))
            continue;
        const PlaylistWrite write =
            WriteRewrittenPlaylist(action.source, target, outputOf, IsOwnOutput(action, files), log);
        if (!write.written) {
            files.logError(write.error);
            action.kind = MirrorActionKind::Failed;
            continue;
        }
        files.logInfo(
            QStringLiteral("Playlist written: %1 (%2 entries).").arg(Shown(target)).arg(write.result.kept));
        action.converted = true;
        // The new stamps must reach the record, or the next plan would see a changed output and
        // report a conflict.
        files.record->put(CopiedEntry(files, action, PlaylistFingerprint()));
    }
}
