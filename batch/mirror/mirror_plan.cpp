/*
 * Compares the sources found with the record's entries and decides what the run does with each,
 * without changing a file itself. Stamps decide first; tags are then read for the audio to be
 * converted, and audio is hashed where stamps differ. Entries whose source is gone become
 * removals, some of which are joined to new sources as moves; albums are then widened and output
 * names given last. m_toRead and m_changed hold positions in m_actions, so nothing may be erased
 * or reordered until both have been used.
 */
#include "batch/mirror/mirror_plan.h"

#include "batch/folder_paths.h"
#include "batch/mirror/mirror_fingerprint.h"
#include "batch/mirror/mirror_sources.h"
#include "batch/name_pattern.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

using Kind = MirrorActionKind;

bool SameAudio(const PcmHash& audio, const MirrorEntry& entry) {
    // A count of zero means the entry holds no audio hash, as for a copied file, and so it matches
    // nothing.
    return entry.audioCount != 0 && audio.count() == entry.audioCount && audio.value() == entry.audioHash;
}

// "name (N).ext" for the first N from 2 that `taken` does not hold.
QString NumberedPath(const QString& path, const std::function<bool(const QString&)>& taken) {
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the name belongs to a folder. "A/01.flac" becomes "A/01 (2).flac"; in
    // "Vol.1/track" the dot at 3 lies before the name at 6, so the number goes at the end:
    // "Vol.1/track (2)".
    if (dot < nameStart)
        dot = path.size();
    // There is no upper bound; the loop ends at the first name `taken` turns down.
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(path.left(dot)).arg(n).arg(path.mid(dot));
        if (!taken(candidate))
            return candidate;
    }
}

// Serves for one plan, since plan() moves the actions out; it refers to the input, which must
// outlive it.
class Planner {
public:
    explicit Planner(const MirrorPlanInput& input) : m_in(input), m_root(input.root + u'/') {}

    std::vector<MirrorAction> plan();

private:
    bool running() const { return m_in.control->isRunning(); }
    void decideRecorded(MirrorAction& action);
    void decideCopied(MirrorAction& action);
    void placeCopies();
    void convertWholeAlbums();
    void readWhatIsNeeded();
    void compareChanged(MirrorAction& action);
    void findMoves();
    void placeOutputs();
    bool writesOutput(const MirrorAction& action) const;

    const MirrorPlanInput& m_in;
    const QString m_root;
    std::vector<MirrorAction> m_actions;
    // Positions in m_actions of the audio sources whose tags are to be read.
    std::vector<size_t> m_toRead;
    std::vector<char> m_changed; // by action: stamps differ from the record's, audio to be compared
};

// Works from stamps alone. The order of the checks matters: an output changed by someone else is a
// conflict even when the settings changed too, so it is not converted over.
void Planner::decideRecorded(MirrorAction& action) {
    const MirrorEntry& entry = action.entry;
    const FileStamp output = StampOf(m_root + entry.output);
    action.output = entry.output;
    if (!output.exists) {
        action.kind = Kind::Convert;
        action.reason = MirrorReason::OutputMissing;
    } else if (output.size != entry.outputSize || output.time != entry.outputTime) {
        action.kind = Kind::Conflict;
        action.reason = MirrorReason::OutputChanged;
    } else if (entry.settings != m_in.fingerprint) {
        action.kind = Kind::Convert;
        action.reason = MirrorReason::SettingsChanged;
    } else if (action.file.stamp.size == entry.sourceSize && action.file.stamp.time == entry.sourceTime) {
        action.kind = Kind::UpToDate;
    } else {
        action.kind = Kind::Convert;
        // Provisional: different stamps only suggest new audio, and compareChanged may still turn
        // this into a retag or an up-to-date source.
        action.reason = MirrorReason::AudioChanged;
        // The action is not in m_actions yet, so the current size is the position it will get.
        m_changed[m_actions.size()] = 1;
    }
}

// Only the sources an action needs are opened: new ones, changed ones, and those converted again.
void Planner::readWhatIsNeeded() {
    // Built in the order of m_toRead, so that read[at] below belongs to m_actions[m_toRead[at]].
    std::vector<SourceFile> files;
    for (size_t index : m_toRead)
        files.push_back(m_actions[index].file);
    const std::vector<ReadSource> read =
        ReadSources(files, m_in.settings, m_in.threads, [this] { return running(); });
    for (size_t at = 0; at < m_toRead.size(); ++at) {
        MirrorAction& action = m_actions[m_toRead[at]];
        // A recorded action still carries its recorded output here, so placeOutputs keeps that
        // name held and no other source is given it.
        if (!read[at].readable) {
            // A source that cannot be read keeps whatever output it has.
            action.kind = Kind::Failed;
            action.reason = MirrorReason::Unreadable;
            action.detail = read[at].reason;
            m_changed[m_toRead[at]] = 0;
            continue;
        }
        action.task = read[at].task;
        // The name is worked out afresh from the present tags and settings; later steps compare it
        // with entry.output to see whether the output has to move.
        if (!action.recorded || action.kind == Kind::Convert)
            action.output = read[at].output;
        // A lossy source copied as it is: its bytes are its audio, so a change of them copies it again.
        if (action.task.copySource && action.kind == Kind::Convert) {
            action.kind = Kind::Copy;
            if (action.reason == MirrorReason::New)
                action.reason = MirrorReason::Lossy;
            else if (action.reason == MirrorReason::AudioChanged)
                action.reason = MirrorReason::SourceChanged;
            // Clearing the mark keeps compareChanged from hashing the audio and turning the copy
            // into a retag.
            m_changed[m_toRead[at]] = 0;
        }
    }
}

// Another file of a source folder, or a playlist: copied (or rewritten) again when it changed.
void Planner::decideCopied(MirrorAction& action) {
    // Differs from decideRecorded in leaving out the settings, because conversion options do not
    // shape a file copied as it is.
    const MirrorEntry& entry = action.entry;
    action.output = entry.output;
    const FileStamp output = StampOf(m_root + entry.output);
    if (!output.exists) {
        action.kind = Kind::Copy;
        action.reason = MirrorReason::OutputMissing;
    } else if (output.size != entry.outputSize || output.time != entry.outputTime) {
        action.kind = Kind::Conflict;
        action.reason = MirrorReason::OutputChanged;
    } else if (action.file.stamp.size == entry.sourceSize && action.file.stamp.time == entry.sourceTime) {
        action.kind = Kind::UpToDate;
    } else {
        action.kind = Kind::Copy;
        action.reason = MirrorReason::SourceChanged;
    }
}

// A new file to copy goes beside the outputs of its folder's audio; a folder without any gets none.
void Planner::placeCopies() {
    QHash<QString, QString> outputFolderOf;
    for (const MirrorAction& action : m_actions) {
        // Relies on readWhatIsNeeded having given new audio its output. When one source folder's
        // audio is spread over several output folders, the last one inserted wins.
        if (action.file.kind == SourceKind::Audio && !action.output.isEmpty() && action.kind != Kind::Remove)
            outputFolderOf.insert(QFileInfo(action.source).path(), QFileInfo(action.output).path());
    }
    const bool portable = m_in.settings.portableNames || FolderNeedsPortableNames(m_in.root);
    std::erase_if(m_actions, [&](MirrorAction& action) {
        // Recorded copies already have a place, and removals need none.
        if (action.file.kind == SourceKind::Audio || action.recorded || action.kind == Kind::Remove)
            return false;
        const auto folder = outputFolderOf.constFind(QFileInfo(action.source).path());
        if (folder == outputFolderOf.cend())
            return true;
        const QString name = SafeNamePart(QFileInfo(action.source).fileName(), portable);
        // QFileInfo gives "." as the folder of an output at the root; "./cover.jpg" would not
        // equal the "cover.jpg" that placeOutputs compares as text.
        action.output = *folder == QLatin1String(".") ? name : *folder + u'/' + name;
        return false;
    });
}

// Stamps changed: the same audio with other tags is retagged (and renamed, when its name comes from
// the tags), the same audio and tags only has its stamps recorded again.
void Planner::compareChanged(MirrorAction& action) {
    const std::optional<PcmHash> audio = HashSourceAudio(m_in.control, action.task);
    if (!audio || !SameAudio(*audio, action.entry))
        return; // converted again, as decided
    // Lets EntryFor record the hash just computed along with the new stamps.
    action.audioKnown = true;
    action.audio = *audio;
    action.tagHash = TagHash(action.task);
    // The tags may now give another name; the recorded one is kept as the place to move the file
    // from.
    if (action.output != action.entry.output)
        action.oldOutput = action.entry.output;
    if (action.tagHash == action.entry.tagHash && action.oldOutput.isEmpty()) {
        action.kind = Kind::UpToDate;
        action.reason = MirrorReason::None;
        return;
    }
    // Also reached with equal tags when just the name differs from the recorded one.
    action.kind = Kind::Retag;
    action.reason = MirrorReason::TagsChanged;
}

// A new source is a moved one when a source that is gone had its size and its audio, and that source's
// output is still as the mirror left it.
void Planner::findMoves() {
    // Grouping by size keeps hashing down: a new source is decoded only if some gone source had
    // exactly its size. Several gone sources may share a size, hence the multi-hash.
    QMultiHash<int64_t, size_t> goneBySize;
    for (size_t index = 0; index < m_actions.size(); ++index) {
        const MirrorAction& action = m_actions[index];
        // A filled detail marks an output that is already gone, which leaves nothing to move;
        // without a recorded audio count there is nothing to compare.
        if (action.kind == Kind::Remove && action.detail.isEmpty() && action.entry.audioCount != 0)
            goneBySize.insert(action.entry.sourceSize, index);
    }
    if (goneBySize.isEmpty())
        return;
    for (MirrorAction& action : m_actions) {
        if (!running())
            return;
        if (action.kind != Kind::Convert || action.reason != MirrorReason::New ||
            !goneBySize.contains(action.file.stamp.size))
            continue;
        const std::optional<PcmHash> audio = HashSourceAudio(m_in.control, action.task);
        if (!audio)
            continue;
        const QList<size_t> candidates = goneBySize.values(action.file.stamp.size);
        for (size_t gone : candidates) {
            MirrorAction& removal = m_actions[gone];
            if (removal.kind != Kind::Remove || !SameAudio(*audio, removal.entry))
                continue;
            action.kind = Kind::Move;
            action.reason = MirrorReason::SourceMoved;
            // From here on the action stands on the gone source's entry; entry.source keeps the
            // old path, by which MoveOutput finds the record's entry.
            action.recorded = true;
            action.entry = removal.entry;
            action.oldOutput = removal.entry.output;
            action.audioKnown = true;
            action.audio = *audio;
            action.tagHash = TagHash(action.task);
            // Tags are written only if they differ from those the output was given, so a plain
            // rename of a source leaves the file's contents alone.
            action.retag = action.tagHash != removal.entry.tagHash;
            removal.kind = Kind::UpToDate; // taken over by the move; dropped below
            removal.reason = MirrorReason::SourceMoved;
            // One gone source serves one new source: if two new files hold the same audio, the
            // first takes over the output and the second stays a conversion.
            goneBySize.remove(action.file.stamp.size, gone);
            break;
        }
    }
    // Erased after the loop because goneBySize holds positions that erasing would shift. An
    // up-to-date kind with the reason SourceMoved is set nowhere else, so the pair works as the
    // mark.
    std::erase_if(m_actions, [](const MirrorAction& action) {
        return action.kind == Kind::UpToDate && action.reason == MirrorReason::SourceMoved;
    });
}

// Normalised by album, every file of an album is scaled by the album's loudness: when a track comes,
// goes or changes its audio, the album's other files are converted again with it, so the batch measures
// the whole album together and every file gets the same gain.
void Planner::convertWholeAlbums() {
    if (m_in.settings.loudness != ConverterSettings::NormalizeAlbum)
        return;
    QSet<QString> changed;
    for (const MirrorAction& action : m_actions) {
        if (action.file.kind != SourceKind::Audio)
            continue;
        // An empty source path means the tags were not read, so there is no album to name.
        if (action.kind == Kind::Convert && !action.task.sourcePath.isEmpty())
            changed.insert(AlbumKey(action.task));
        // The source is gone and cannot be read, so the album comes from its entry.
        if (action.kind == Kind::Remove && action.recorded)
            changed.insert(action.entry.album);
    }
    // The empty key would tie together every recorded file without an album and convert them
    // again.
    changed.remove(QString());
    if (changed.isEmpty())
        return;
    std::vector<size_t> others;
    for (size_t index = 0; index < m_actions.size(); ++index) {
        const MirrorAction& action = m_actions[index];
        // Sources already being converted need no change, and conflicts stay untouched; only those
        // otherwise left as they are, or merely retagged, are drawn in.
        if (action.file.kind == SourceKind::Audio && action.recorded &&
            changed.contains(action.entry.album) &&
            (action.kind == Kind::UpToDate || action.kind == Kind::Retag))
            others.push_back(index);
    }
    std::vector<SourceFile> files;
    for (size_t index : others)
        files.push_back(m_actions[index].file);
    const std::vector<ReadSource> read =
        ReadSources(files, m_in.settings, m_in.threads, [this] { return running(); });
    for (size_t at = 0; at < others.size(); ++at) {
        MirrorAction& action = m_actions[others[at]];
        // Keeps the earlier decision for a source that cannot be read now.
        if (!read[at].readable)
            continue;
        action.kind = Kind::Convert;
        action.reason = MirrorReason::AlbumChanged;
        action.task = read[at].task;
        action.output = read[at].output;
        // A former retag may have set this; placeOutputs sets it again for a conversion whose name
        // changes.
        action.oldOutput.clear();
    }
}

// Tells which actions need a name given by placeOutputs. A retag without a rename is not among
// them, so its name counts as held.
bool Planner::writesOutput(const MirrorAction& action) const {
    return action.kind == Kind::Convert || action.kind == Kind::Move || action.kind == Kind::Copy ||
           (action.kind == Kind::Retag && !action.oldOutput.isEmpty());
}

// Outputs that stay where they are hold their names; outputs that go (removed, moved away, replaced
// elsewhere) free theirs; every other file in the mirror is someone else's and keeps its name.
void Planner::placeOutputs() {
    QSet<QString> held;
    QSet<QString> freed;
    // Goes through every action before a name is given, so that one freed late in the list is open
    // to an action near its start.
    for (const MirrorAction& action : m_actions) {
        if (action.kind == Kind::Remove && action.detail.isEmpty())
            freed.insert(action.output);
        else if (!writesOutput(action) && !action.output.isEmpty() && action.kind != Kind::Remove)
            held.insert(action.output);
        // An output that changes its name gives up the old one, which another action may then
        // take, or this one again when its new name is taken.
        if (writesOutput(action) && action.recorded && action.entry.output != action.output)
            freed.insert(action.entry.output);
    }
    for (MirrorAction& action : m_actions) {
        if (!writesOutput(action))
            continue;
        // An output staying under its recorded name replaces itself, so the file on disk is not an
        // obstacle.
        const bool own = action.recorded && action.output == action.entry.output;
        const auto taken = [&](const QString& relative) {
            // Held names come first, since a planned output may not exist on disk yet; a freed
            // name counts as open although its file is still there.
            if (held.contains(relative))
                return true;
            return !freed.contains(relative) && PathIsTaken(m_root + relative);
        };
        if (!own && taken(action.output)) {
            // Two new sources that both give "A/01.flac" end as "A/01.flac" and "A/01 (2).flac",
            // in the order of the actions.
            action.output = NumberedPath(action.output, taken);
            // The numbered name can turn out to be the one the file already has; then there is
            // nothing to rename, just tags or the entry to update.
            if (action.kind == Kind::Move && action.output == action.oldOutput)
                action.oldOutput.clear();
        }
        held.insert(action.output);
        freed.remove(action.output);
        // The new file lands elsewhere and leaves the earlier output behind, so its path is kept
        // in oldOutput; when the output was missing, no such file exists.
        if ((action.kind == Kind::Convert || action.kind == Kind::Copy) && action.recorded &&
            action.entry.output != action.output && action.reason != MirrorReason::OutputMissing)
            action.oldOutput = action.entry.output;
    }
}

std::vector<MirrorAction> Planner::plan() {
    QSet<QString> present;
    // One mark for each source; m_actions[i] belongs to sources[i] until the removals are added
    // behind them.
    m_changed.assign(m_in.sources.size(), 0);
    for (const SourceFile& file : m_in.sources) {
        present.insert(file.path);
        MirrorAction action;
        action.source = file.path;
        action.file = file;
        const auto recorded = m_in.entries.constFind(file.path);
        const bool audio = file.kind == SourceKind::Audio;
        if (recorded == m_in.entries.cend()) {
            action.kind = audio ? Kind::Convert : Kind::Copy;
            action.reason = MirrorReason::New;
        } else {
            action.recorded = true;
            action.entry = *recorded;
            if (audio)
                decideRecorded(action);
            else
                decideCopied(action);
        }
        if (audio && action.kind == Kind::Convert)
            m_toRead.push_back(m_actions.size());
        m_actions.push_back(std::move(action));
    }
    readWhatIsNeeded();
    // After a cancel, the changed sources not yet compared stay as conversions.
    for (size_t index = 0; index < m_changed.size() && running(); ++index) {
        if (m_changed[index])
            compareChanged(m_actions[index]);
    }
    for (const MirrorEntry& entry : m_in.entries) {
        if (present.contains(entry.source))
            continue;
        MirrorAction removal;
        removal.kind = Kind::Remove;
        removal.reason = MirrorReason::SourceGone;
        removal.source = entry.source;
        removal.output = entry.output;
        removal.recorded = true;
        removal.entry = entry;
        const FileStamp output = StampOf(m_root + entry.output);
        if (!output.exists) {
            // The text also serves as a flag: findMoves and placeOutputs pass over a removal whose
            // detail is filled.
            removal.detail = QStringLiteral("its output was already gone");
        } else if (output.size != entry.outputSize || output.time != entry.outputTime) {
            // The output is no longer as the mirror left it, so it is reported instead of removed.
            removal.kind = Kind::Conflict;
            removal.reason = MirrorReason::OutputChanged;
        }
        m_actions.push_back(std::move(removal));
    }
    // Sorts just the removals, giving them a fixed order whatever order the entries come in; the
    // sources in front keep theirs.
    std::sort(m_actions.begin() + qsizetype(m_in.sources.size()), m_actions.end(),
              [](const MirrorAction& a, const MirrorAction& b) { return a.source < b.source; });
    // Moves come first, so that a track that was merely moved does not count as gone and have its
    // whole album converted again. Copies need the audio's output folders, and names are given
    // once the kinds are settled.
    findMoves();
    convertWholeAlbums();
    placeCopies();
    placeOutputs();
    return std::move(m_actions);
}

} // namespace

std::vector<MirrorAction> PlanMirror(const MirrorPlanInput& input) {
    return Planner(input).plan();
}
