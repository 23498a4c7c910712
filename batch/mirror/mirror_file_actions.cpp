/*
 * Carries out the planned changes to files already in the mirror, and makes and clears its
 * folders. Each action changes the file first and the record after it, so a removal, rename or tag
 * write that fails leaves the earlier entry for the next run to compare with. EntryFor reads the
 * output's stamps from disk, so it has to follow the last write to that file. Moving and retagging
 * share WriteTagsInPlace, and a retag that also changes the name is handed to MoveOutput.
 */
#include "batch/mirror/mirror_file_actions.h"

#include "batch/mirror/mirror_fingerprint.h"
#include "engine/tags/tag_writers.h"
#include "engine/visible_text.h"
#include "platform/trash/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString Shown(const QString& path) {
    return VisibleText(QDir::toNativeSeparators(path));
}

// The one way the mirror renames: never over an existing file (renameat2's RENAME_NOREPLACE), so a
// file that appeared meanwhile is not lost.
bool RenameWithoutReplacing(const QString& from, const QString& to, QString& error) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that does not know the flag: look, then rename, which leaves only a moment.
    if (errno == EINVAL || errno == ENOSYS) {
        // exists() follows links and reports a dangling one as absent, so the link itself is
        // checked as well before the plain rename, which would replace it.
        if (!QFileInfo::exists(to) && !QFileInfo(to).isSymLink() &&
            std::rename(source.constData(), target.constData()) == 0)
            return true;
    }
    error = errno == EEXIST ? QStringLiteral("%1 is in the way").arg(Shown(to))
                            : QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

bool MirrorFiles::makeFolderFor(const QString& relativeOutput) const {
    // The last part is the file's name and gets no folder: "Artist/Album/01.flac" makes "Artist",
    // then "Artist/Album", while "01.flac" makes none.
    const QStringList levels = relativeOutput.split(u'/', Qt::SkipEmptyParts);
    QString relative;
    for (qsizetype level = 0; level + 1 < levels.size(); ++level) {
        relative += (relative.isEmpty() ? QString() : QStringLiteral("/")) + levels[level];
        const QString folder = absolute(relative);
        // A folder that already exists is not noted here, so RemoveEmptyFolders leaves one the
        // mirror did not make.
        if (QFileInfo(folder).isDir())
            continue;
        if (!QDir().mkdir(folder)) {
            logError(QStringLiteral("Cannot create the folder %1").arg(Shown(folder)));
            return false;
        }
        record->noteFolder(relative);
    }
    return true;
}

MirrorEntry EntryFor(const MirrorFiles& files, const MirrorAction& action, const MirrorEntry& base) {
    // Whatever is not set below stays as `base` has it, which is how a moved or retagged output
    // keeps its loudness.
    MirrorEntry entry = base;
    entry.source = action.source;
    entry.sourceSize = action.file.stamp.size;
    entry.sourceTime = action.file.stamp.time;
    // When the audio was not hashed for this action, the hash in `base` stays.
    if (action.audioKnown) {
        entry.audioHash = action.audio.value();
        entry.audioCount = action.audio.count();
    }
    // Without known audio, a zero tag hash means that none was computed, so the recorded one must
    // not be overwritten with it.
    if (action.audioKnown || action.tagHash != 0)
        entry.tagHash = action.tagHash;
    entry.settings = files.fingerprint;
    entry.output = action.output;
    // These stamps are what later plans compare with the file, so it must already be at its final
    // path with its final tags.
    const FileStamp output = StampOf(files.absolute(action.output));
    entry.outputSize = output.size;
    entry.outputTime = output.time;
    // An empty source path means the source's tags were not read, and the key would come out
    // empty; the base's album is kept instead.
    if (!action.task.sourcePath.isEmpty())
        entry.album = AlbumKey(action.task);
    return entry;
}

bool DiscardOutputFile(const MirrorFiles& files, const QString& path) {
    QString error;
    const bool removed =
        files.deleteRemoved
            ? QFile::remove(path)
            : MoveToTrash(
                  path, error,
                  QStringLiteral(" Delete instead with --delete-removed, or in the window with Options' "
                                 "Mirror's Removals: Deleted."));
    if (!removed) {
        // `error` is filled by the trash path alone; a failed QFile::remove leaves it empty, hence
        // the "refused".
        files.logError(QStringLiteral("Cannot remove %1: %2")
                           .arg(Shown(path), error.isEmpty() ? QStringLiteral("refused") : error));
        return false;
    }
    files.logInfo(QStringLiteral("Removed %1 (%2).")
                      .arg(Shown(path), files.deleteRemoved ? QStringLiteral("deleted")
                                                            : QStringLiteral("moved to the trash")));
    return true;
}

bool RemoveOutput(const MirrorFiles& files, const MirrorAction& action) {
    const QString path = files.absolute(action.output);
    // With no file left, dropping the entry is all there is to do; kept, it would bring the same
    // removal into the next plan.
    if (!StampOf(path).exists) {
        files.record->remove(action.source);
        files.logInfo(QStringLiteral("Forgot %1, which was already gone.").arg(Shown(path)));
        return true;
    }
    if (!DiscardOutputFile(files, path))
        return false;
    // Dropped only once the file is gone, so a removal that failed is planned again by the next
    // run.
    files.record->remove(action.source);
    return true;
}

// Sets up a TaskRun as it stands when a conversion has just ended, with a running control and an
// open output, so that the conversion's own tag writer can work on a finished file.
bool WriteTagsInPlace(const MirrorFiles& files, const CConversionTask& task, const QString& path) {
    TaskRun run;
    run.task = task;
    run.task.destinationPath = path;
    run.control = std::make_shared<ConversionControl>();
    run.control->running.store(true);
    run.control->observer = files.observer;
    run.outputCreated = true;
    // O_NOFOLLOW makes the open fail when the path is a symbolic link, so tags are not written
    // through it into a file elsewhere; without O_CREAT, a missing output fails too.
    run.createdOutput = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (run.createdOutput < 0) {
        files.logError(QStringLiteral("Cannot open %1 to write its tags").arg(Shown(path)));
        return false;
    }
    return WriteOutputTags(run) == 1;
}

bool MoveOutput(const MirrorFiles& files, const MirrorAction& action) {
    const QString to = files.absolute(action.output);
    // An empty or equal old output means the file already has its name; only its tags and its
    // entry may still need a change.
    if (!action.oldOutput.isEmpty() && action.oldOutput != action.output) {
        const QString from = files.absolute(action.oldOutput);
        QString error;
        // The folder comes first because a rename does not create one; if either step fails, the
        // record still names the old place.
        if (!files.makeFolderFor(action.output) || !RenameWithoutReplacing(from, to, error)) {
            files.logError(QStringLiteral("Cannot move %1 to %2: %3").arg(Shown(from), Shown(to), error));
            return false;
        }
        files.logInfo(QStringLiteral("Moved %1 to %2.").arg(Shown(from), Shown(to)));
    }
    // Uses the new path, since the rename above has already happened.
    if (action.retag && !WriteTagsInPlace(files, action.task, to))
        return false;
    // The entry is looked up by its old source: for a source moved from "a.flac" to "b.flac",
    // action.entry.source is still "a.flac" and the new entry names "b.flac".
    if (!files.record->move(action.entry.source, EntryFor(files, action, action.entry)))
        files.logError(QStringLiteral("Cannot record %1: %2").arg(Shown(to), files.record->lastError()));
    return true;
}

bool RetagOutput(const MirrorFiles& files, const MirrorAction& action) {
    if (!action.oldOutput.isEmpty()) {
        // The action is const, so the retag flag goes on a copy; without it MoveOutput would
        // rename the file and leave its old tags.
        MirrorAction moved = action;
        moved.retag = true;
        return MoveOutput(files, moved);
    }
    const QString path = files.absolute(action.output);
    if (!WriteTagsInPlace(files, action.task, path))
        return false;
    files.logInfo(QStringLiteral("Retagged %1.").arg(Shown(path)));
    // Writing tags can alter the output's size and time, so the entry is built after it; with the
    // old stamps the next plan would report a conflict.
    return files.record->put(EntryFor(files, action, action.entry));
}

bool RecordNewStamps(const MirrorFiles& files, const MirrorAction& action) {
    // Starting from the recorded entry keeps the hashes and the output's stamps; only the source's
    // stamps are renewed.
    MirrorEntry entry = action.entry;
    entry.sourceSize = action.file.stamp.size;
    entry.sourceTime = action.file.stamp.time;
    return files.record->put(entry);
}

void RemoveEmptyFolders(const MirrorFiles& files) {
    // Relies on the record giving inner folders first: "Artist" can go only after "Artist/Album"
    // has.
    for (const QString& relative : files.record->folders()) {
        const QString folder = files.absolute(relative);
        if (!QFileInfo(folder).isDir()) {
            files.record->forgetFolder(relative);
            continue;
        }
        // rmdir removes only an empty folder: anything of anyone's inside keeps it.
        if (::rmdir(QFile::encodeName(folder).constData()) == 0)
            files.record->forgetFolder(relative);
    }
}
