/*
 * Turns a planned mirror action and the tally of a run into English text for people to read.
 * MirrorActionLine builds its line from the kind's word and the reason's phrase, then adds the
 * paths and any detail, while MirrorCountsText reuses the kind words, so listing and summary name
 * a kind alike. The functions keep no state and leave the action as it is.
 */
#include "batch/mirror/mirror_action.h"

#include "engine/visible_text.h"

#include <QDir>
#include <QStringList>

QString MirrorKindText(MirrorActionKind kind) {
    switch (kind) {
    case MirrorActionKind::Convert:
        return QStringLiteral("convert");
    case MirrorActionKind::Retag:
        return QStringLiteral("retag");
    case MirrorActionKind::Move:
        return QStringLiteral("move");
    case MirrorActionKind::Remove:
        return QStringLiteral("remove");
    case MirrorActionKind::Copy:
        return QStringLiteral("copy");
    case MirrorActionKind::Conflict:
        return QStringLiteral("conflict");
    case MirrorActionKind::UpToDate:
        return QStringLiteral("up to date");
    case MirrorActionKind::Failed:
        return QStringLiteral("failed");
    }
    // Reached only for a value outside the enumerators; with no default above, a compiler can warn
    // when a new kind lacks its word.
    return {};
}

QString MirrorReasonText(MirrorReason reason) {
    switch (reason) {
    case MirrorReason::None:
        // Empty rather than a word, so that MirrorActionLine leaves out the parentheses
        // altogether.
        return {};
    case MirrorReason::New:
        return QStringLiteral("new");
    case MirrorReason::AudioChanged:
        return QStringLiteral("audio changed");
    case MirrorReason::SettingsChanged:
        return QStringLiteral("settings changed");
    case MirrorReason::OutputMissing:
        return QStringLiteral("output missing");
    case MirrorReason::TagsChanged:
        return QStringLiteral("tags changed");
    case MirrorReason::SourceMoved:
        return QStringLiteral("source moved");
    case MirrorReason::SourceGone:
        return QStringLiteral("source gone");
    case MirrorReason::OutputChanged:
        return QStringLiteral("output changed since the mirror wrote it, left as it is");
    case MirrorReason::Unreadable:
        return QStringLiteral("not a readable audio file");
    case MirrorReason::Lossy:
        return QStringLiteral("lossy source copied as it is");
    case MirrorReason::SourceChanged:
        return QStringLiteral("source changed");
    case MirrorReason::AlbumChanged:
        return QStringLiteral("its album's gain changed");
    }
    return {};
}

namespace {

QString Shown(const QString& path) {
    return VisibleText(QDir::toNativeSeparators(path));
}

} // namespace

QString MirrorActionLine(const MirrorAction& action, const QString& root) {
    const QDir mirror(root);
    QString line = MirrorKindText(action.kind);
    if (const QString reason = MirrorReasonText(action.reason); !reason.isEmpty())
        line += QStringLiteral(" (%1)").arg(reason);
    line += QStringLiteral(": ") + Shown(action.source);
    // A retag carries an old output only when its file also changes its name, and is then shown
    // like a move.
    const bool renames = action.kind == MirrorActionKind::Retag && !action.oldOutput.isEmpty();
    // Both paths go into one arg call, which fills the places in a single pass: a file name
    // holding "%2" is not itself replaced. A move from a.mp3 to b.mp3 ends in " : a.mp3 -> b.mp3",
    // each under the root.
    if (action.kind == MirrorActionKind::Move || renames)
        line += QStringLiteral(" : %1 -> %2")
                    .arg(Shown(mirror.filePath(action.oldOutput)), Shown(mirror.filePath(action.output)));
    else if (!action.output.isEmpty())
        line += QStringLiteral(" -> ") + Shown(mirror.filePath(action.output));
    if (!action.detail.isEmpty())
        line += QStringLiteral(" (%1)").arg(VisibleText(action.detail));
    return line;
}

QString MirrorCountsText(const MirrorCounts& counts) {
    QStringList parts;
    // Goes by number through the enum, so kMirrorActionKinds must grow with it, or the last kinds
    // go uncounted.
    for (int kind = 0; kind < kMirrorActionKinds; ++kind) {
        const auto which = MirrorActionKind(kind);
        // Failures are named only when there are some; other kinds appear even at zero.
        if (which == MirrorActionKind::Failed && counts[which] == 0)
            continue;
        parts.append(QStringLiteral("%1 %2").arg(counts[which]).arg(MirrorKindText(which)));
    }
    return parts.join(QStringLiteral(", "));
}
