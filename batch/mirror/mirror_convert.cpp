#include "batch/mirror/mirror_convert.h"

#include "batch/mirror/mirror_fingerprint.h"
#include "engine/output_settings.h"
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

// Hidden, and with the output's extension, which the tag library goes by.
QString TemporaryName(const QString& relativeOutput, size_t number) {
    const qsizetype slash = relativeOutput.lastIndexOf(u'/');
    const QString folder = relativeOutput.left(slash + 1);
    const QString suffix = QFileInfo(relativeOutput).suffix();
    return folder + QStringLiteral(".sonavert-part-%1-%2.%3").arg(::getpid()).arg(number).arg(suffix);
}

} // namespace

MirrorConversion::MirrorConversion(MirrorFiles files, std::vector<MirrorAction>& actions,
                                   bool measureLoudness)
    : m_files(std::move(files)), m_actions(actions), m_measureLoudness(measureLoudness) {}

ConversionRequest MirrorConversion::request() {
    ConversionRequest request;
    QStringList pending;
    for (size_t index = 0; index < m_actions.size(); ++index) {
        MirrorAction& action = m_actions[index];
        const bool copiesAudio =
            action.kind == MirrorActionKind::Copy && action.file.kind == SourceKind::Audio;
        if (action.kind != MirrorActionKind::Convert && !copiesAudio)
            continue;
        if (!m_files.makeFolderFor(action.output)) {
            action.kind = MirrorActionKind::Failed;
            ++m_failed;
            continue;
        }
        CConversionTask task = action.task;
        const QString temporary = TemporaryName(action.output, index);
        task.destinationPath = m_files.absolute(temporary);
        pending.append(temporary);
        request.samplesTotal += task.totalOutputSamples;
        request.tasks.push_back(std::move(task));
        m_indexes.push_back(index);
    }
    m_files.record->notePending(pending);
    m_tagHashes.assign(request.tasks.size(), 0);
    return request;
}

void MirrorConversion::attach(ConversionBatch& batch) {
    batch.hashSources = true;
    // Album gain tags come from the record once the batch has ended, so that every file of an album
    // gets the same one, also those this run did not convert. Normalised by album, the planner has put
    // every file of a changed album into the batch, which measures them together.
    if (!batch.normalizeVolume)
        batch.albumGain = false;
    batch.keepGoing = true;
    batch.taskLogged = [this](size_t index, TaskRun& run, bool converted) {
        taskLogged(index, run, converted);
    };
    // Reading the source's tags again costs a file open: done on the job threads, beside the encoders,
    // rather than one after another on the worker.
    batch.taskConverted = [this](size_t index, TaskRun& run) { taskConverted(index, run); };
}

// The complete output takes its name: over the mirror's own earlier output there, which the record
// says is still as written; beside anything else that took the name meanwhile. The name it got.
QString MirrorConversion::settle(const MirrorAction& action, const QString& temporary) {
    QString relative = action.output;
    const QString target = m_files.absolute(relative);
    const FileStamp there = StampOf(target);
    const bool ours = action.recorded && action.entry.output == relative && there.exists &&
                      there.size == action.entry.outputSize && there.time == action.entry.outputTime;
    if (ours) {
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0)
            return relative;
        return {};
    }
    for (int n = 2;
         QFileInfo::exists(m_files.absolute(relative)) || QFileInfo(m_files.absolute(relative)).isSymLink();
         ++n) {
        const QString base = action.output.left(action.output.lastIndexOf(u'.'));
        relative = QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(QFileInfo(action.output).suffix());
    }
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(m_files.absolute(relative));
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ||
        ((errno == EINVAL || errno == ENOSYS) && std::rename(from.constData(), to.constData()) == 0))
        return relative;
    return {};
}

void MirrorConversion::taskConverted(size_t taskIndex, TaskRun& run) {
    m_tagHashes[taskIndex] = TagHash(run.task);
}

void MirrorConversion::taskLogged(size_t taskIndex, TaskRun& run, bool converted) {
    MirrorAction& action = m_actions[m_indexes[taskIndex]];
    const QString temporary = run.task.destinationPath;
    const QString relativeTemporary = temporary.mid(m_files.root.size() + 1);
    if (!converted) {
        if (QFileInfo::exists(temporary))
            QFile::remove(temporary);
        m_files.record->forgetPending(relativeTemporary);
        action.kind = MirrorActionKind::Failed;
        ++m_failed;
        return;
    }
    const QString settled = settle(action, temporary);
    m_files.record->forgetPending(relativeTemporary);
    if (settled.isEmpty()) {
        m_files.logError(QStringLiteral("Cannot rename %1 to %2")
                             .arg(Shown(temporary), Shown(m_files.absolute(action.output))));
        QFile::remove(temporary);
        action.kind = MirrorActionKind::Failed;
        ++m_failed;
        return;
    }
    action.output = settled;
    action.converted = true;
    m_files.logInfo(QStringLiteral("Saved as %1.").arg(Shown(m_files.absolute(settled))));
    // A lossy source copied as it is was not decoded: its audio stays unknown, so any change copies it.
    action.audioKnown = !run.task.copySource;
    action.audio = run.sourcePcm;
    action.tagHash = m_tagHashes[taskIndex];
    MirrorEntry base;
    if (m_measureLoudness && run.loudness) {
        const LoudnessFigures figures = run.loudness->figures();
        base.measured = figures.measured;
        base.loudness = figures.integrated;
        base.truePeak = figures.truePeak;
    }
    base.seconds = SecondsOfSamples(run.task, run.task.totalOutputSamples);
    const MirrorEntry entry = EntryFor(m_files, action, base);
    if (!m_files.record->put(entry))
        m_files.logError(QStringLiteral("Cannot record %1: %2")
                             .arg(Shown(m_files.absolute(settled)), m_files.record->lastError()));
    // A replacement that lands under another name (other settings, other tags) takes the old one's
    // place, recorded first, so that a crash in between leaves the old file as a stranger's, never a
    // new output unrecorded.
    if (!action.oldOutput.isEmpty() && action.oldOutput != settled) {
        const FileStamp stamp = StampOf(m_files.absolute(action.oldOutput));
        if (stamp.exists && stamp.size == action.entry.outputSize && stamp.time == action.entry.outputTime)
            DiscardOutputFile(m_files, m_files.absolute(action.oldOutput));
    }
    if (!entry.album.isEmpty())
        m_albums.append(entry.album);
    ++m_converted;
}
