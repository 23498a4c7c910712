/*
 * Carries one mirroring run from its checks to its closing line. prepare() checks the folders,
 * takes the lock, opens or rebuilds the record, scans the sources and fills m_actions with the
 * plan. applyFileActions() then does the removals, moves, retags and plain copies, and
 * conversionSession() hands the audio to a batch. finish() comes last, since it writes playlists
 * and album gains from the results, closes the record and frees the lock. The steps share
 * m_actions, where an action that did not succeed has its kind changed to Failed, so counts()
 * reports what happened and not only what was planned.
 */
#include "batch/mirror/mirror_run.h"

#include "batch/mirror/mirror_adopt.h"
#include "batch/mirror/mirror_album_gain.h"
#include "batch/mirror/mirror_copies.h"
#include "batch/mirror/mirror_fingerprint.h"
#include "batch/mirror/mirror_plan.h"
#include "batch/mirror/mirror_sources.h"
#include "engine/visible_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

QString Shown(const QString& path) {
    return VisibleText(QDir::toNativeSeparators(path));
}

// Compares text, so both paths must be absolute and cleaned. The added slash keeps
// "/media/mirror2" from counting as inside "/media/mirror".
bool IsInside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + u'/');
}

} // namespace

MirrorRun::MirrorRun(MirrorRequest request, std::shared_ptr<ConversionObserver> observer)
    : m_request(std::move(request)), m_observer(std::move(observer)),
      m_control(std::make_shared<ConversionControl>()) {
    // The root is settled first because the mirror's settings are derived from it, and the
    // fingerprint from those settings, not from the ones in the request.
    m_root = QDir::cleanPath(QDir(m_request.root).absolutePath());
    m_settings = MirrorSettings(m_request.settings, m_root);
    m_fingerprint = SettingsFingerprint(m_settings);
    // Set before any work, since adoption and the end of prepare() read a control that is not
    // running as a cancelled run.
    m_control->running.store(true);
    m_control->settings = m_settings.output;
    m_control->observer = m_observer;
}

MirrorRun::~MirrorRun() = default;

// The lock's name has to be listed: prepare() creates that file before openRecord() looks at the
// folder, and it would otherwise make an empty root look used. The trash name carries the user's
// id, so user 1000 gets ".Trash-1000".
QStringList MirrorRun::ignoredInNewMirror() {
    // What a fresh device's root holds anyway (its trash, the file system's own folders) is no one's
    // music: such a folder counts as empty.
    return {MirrorRecord::fileName(),     QStringLiteral(".sonavert-mirror.lock"),
            QStringLiteral(".Trash"),     QStringLiteral(".Trash-%1").arg(::getuid()),
            QStringLiteral("lost+found"), QStringLiteral("System Volume Information")};
}

// A missing root is an unmounted device as often as a typing error: never made unless asked for.
QString MirrorRun::checkFolders() {
    // Returns an empty string when the run may go on, and the refusal to show otherwise;
    // openRecord() and prepare() answer the same way.
    if (m_request.sources.isEmpty())
        return QStringLiteral("A mirror needs at least one source folder.");
    for (const QString& source : std::as_const(m_request.sources)) {
        const QString folder = QDir::cleanPath(QDir(source).absolutePath());
        if (!QFileInfo(folder).isDir())
            return QStringLiteral("The source folder %1 does not exist.").arg(Shown(folder));
        // A source equal to the mirror is refused too, as IsInside() accepts equal paths. The
        // reverse, a mirror inside a source folder, passes here; the scan is given m_root as well.
        if (IsInside(folder, m_root))
            return QStringLiteral("The source folder %1 lies inside the mirror %2.")
                .arg(Shown(folder), Shown(m_root));
    }
    if (QFileInfo(m_root).isDir())
        return {};
    if (QFileInfo::exists(m_root))
        return QStringLiteral("The mirror %1 is not a folder.").arg(Shown(m_root));
    // A dry run is refused even with create set, because it may not make the folder.
    if (!m_request.create || m_request.dryRun)
        return QStringLiteral("The mirror's folder %1 does not exist (is its device mounted?); nothing was "
                              "written. Use --create to make it.")
            .arg(Shown(m_root));
    if (!QDir().mkpath(m_root))
        return QStringLiteral("Cannot create the folder %1").arg(Shown(m_root));
    return {};
}

// A record that cannot be trusted is kept aside for whoever wants to look at it, and the mirror is
// rebuilt from the outputs that match their sources.
QString MirrorRun::openRecord(bool& adopting) {
    adopting = false;
    const bool exists = QFileInfo::exists(MirrorRecord::pathIn(m_root));
    if (!exists) {
        const QStringList ours = ignoredInNewMirror();
        // Without a record, files in the folder could be anyone's, so the run stops unless
        // adoption was asked for.
        if (FolderHoldsFiles(m_root, ours) && !m_request.adopt)
            return QStringLiteral(
                       "%1 is not empty and is not a mirror yet. Use --adopt to record the outputs "
                       "in it that match their sources, leaving every other file alone.")
                .arg(Shown(m_root));
        // Files found at this point mean adopt was set, or the check above would have returned.
        // Asking to adopt an empty folder leaves this false and simply starts a new mirror.
        adopting = FolderHoldsFiles(m_root, ours);
        // A dry run makes no record, so m_record stays closed; later steps test isOpen() for this
        // case.
        if (m_request.dryRun)
            return {};
    }
    QString error;
    // A real run may create the record here; a dry run reaches this line only when one exists.
    MirrorRecord::OpenResult opened = m_record.open(m_root, !m_request.dryRun, error);
    if (opened == MirrorRecord::OpenResult::Damaged) {
        if (m_request.dryRun) {
            m_observer->postLog(
                QStringLiteral("The mirror's record is damaged (%1); a run moves it aside and "
                               "rebuilds it.")
                    .arg(error),
                LOG_ERROR);
            // The preview goes on with a closed record and adopts in memory, so it lists what the
            // real run would do after the rebuild.
            adopting = true;
            return {};
        }
        const QString aside = MirrorRecord::moveAside(m_root);
        if (aside.isEmpty())
            return QStringLiteral("The mirror's record %1 is damaged (%2) and cannot be moved aside.")
                .arg(Shown(MirrorRecord::pathIn(m_root)), error);
        m_observer->postLog(
            QStringLiteral("The mirror's record was damaged (%1); kept as %2 and rebuilt from "
                           "the outputs that match their sources.")
                .arg(error, Shown(aside)),
            LOG_ERROR);
        adopting = true;
        // The damaged file no longer has this name, so open() creates a new record. The result
        // replaces the old one and is tested again below.
        opened = m_record.open(m_root, true, error);
    }
    if (opened == MirrorRecord::OpenResult::Failed || opened == MirrorRecord::OpenResult::Damaged)
        return QStringLiteral("Cannot open the mirror's record %1: %2")
            .arg(Shown(MirrorRecord::pathIn(m_root)), error);
    return {};
}

// What an interrupted run was writing under a temporary name is the mirror's own and never complete.
void MirrorRun::removeLeftovers() {
    // Call this only while holding the lock: the pending paths of a run still going would be
    // deleted under it. pending() returns a list of its own, so forgetting rows inside the loop is
    // fine, and a path whose file is already gone is just forgotten.
    for (const QString& relative : m_record.pending()) {
        const QString path = m_root + u'/' + relative;
        if (StampOf(path).exists && QFile::remove(path))
            m_observer->postLog(
                QStringLiteral("Removed %1, left incomplete by an earlier run.").arg(Shown(path)), LOG_INFO);
        m_record.forgetPending(relative);
    }
}

// The order matters. The folders are checked first because the lock file needs an existing root,
// and the lock is taken before openRecord(), which may move the record aside. An empty result
// means m_actions is complete.
QString MirrorRun::prepare() {
    if (const QString refusal = checkFolders(); !refusal.isEmpty())
        return refusal;
    if (!m_request.dryRun) {
        m_lock = std::make_unique<QLockFile>(m_root + QStringLiteral("/.sonavert-mirror.lock"));
        // A wait of zero makes a second run give up at once instead of queueing behind the first.
        if (!m_lock->tryLock(0)) {
            m_lock.reset();
            return QStringLiteral("Another run is mirroring into %1; try again once it has ended.")
                .arg(Shown(m_root));
        }
    }
    bool adopting = false;
    if (const QString refusal = openRecord(adopting); !refusal.isEmpty())
        return refusal;
    if (m_record.isOpen() && !m_request.dryRun)
        removeLeftovers();

    MirrorPlanInput input;
    input.root = m_root;
    input.settings = m_settings;
    input.fingerprint = m_fingerprint;
    ScanChoices choices;
    choices.extensionFilter = m_settings.ExtensionFilter;
    choices.otherFiles = CopyAlsoPatterns(m_settings.copyAlso);
    // A mirror always carries the folders' playlists, so a device plays the albums as the library
    // does; a normal batch writes them only when asked.
    choices.playlists = true;
    input.sources = ScanSources(m_request.sources, choices, m_root);
    input.threads = JobsFor(m_settings.jobs);
    input.control = m_control;
    // With no open record the entries stay empty and, unless adoption fills them below, the
    // planner sees a mirror that has recorded nothing.
    if (m_record.isOpen())
        input.entries = m_record.entries();
    if (adopting) {
        // The lambda lets a cancelled run end the comparison of outputs early.
        const std::vector<MirrorEntry> adopted =
            AdoptOutputs(m_root, input.sources, m_settings, m_fingerprint, input.threads,
                         [this] { return m_control->isRunning(); });
        if (m_record.isOpen() && !m_request.dryRun)
            m_record.putAll(adopted);
        // Done in a dry run as well, where nothing is stored: the planner must see the adopted
        // outputs as recorded in both cases.
        for (const MirrorEntry& entry : adopted)
            input.entries.insert(entry.source, entry);
        m_observer->postLog(
            QStringLiteral("Adopted %1 outputs that match their sources.").arg(adopted.size()), LOG_INFO);
    }
    // The planner decodes sources whose stamps changed and needs buffers for it; they are held
    // only while it runs.
    m_control->buffers = std::make_shared<SampleBuffers>();
    m_actions = PlanMirror(input);
    m_control->buffers.reset();
    // A planner that was stopped leaves out the remaining sources, so a partial m_actions must not
    // be carried out.
    if (!m_control->isRunning())
        return QStringLiteral("Cancelled.");
    return {};
}

// Counts the kinds as they are now: the plan before anything is applied, the outcome after
// finish() has marked what failed.
MirrorCounts MirrorRun::counts() const {
    MirrorCounts counts;
    for (const MirrorAction& action : m_actions)
        ++counts[action.kind];
    return counts;
}

void MirrorRun::listActions(bool withUpToDate, bool endLine) {
    for (const MirrorAction& action : m_actions) {
        if (action.kind == MirrorActionKind::UpToDate && !withUpToDate)
            continue;
        const bool error =
            action.kind == MirrorActionKind::Conflict || action.kind == MirrorActionKind::Failed;
        m_observer->postLog(MirrorActionLine(action, m_root), error ? LOG_ERROR : LOG_INFO);
    }
    if (endLine)
        m_observer->postLog(
            QStringLiteral("Mirror preview of %1: %2.").arg(Shown(m_root), MirrorCountsText(counts())),
            LOG_INFO);
}

void MirrorRun::applyFileActions() {
    MirrorFiles files{m_root, &m_record, m_request.deleteRemoved, m_fingerprint, m_observer};
    // Removals first, so that a move or a new output may take a name a removed one had.
    for (MirrorAction& action : m_actions) {
        if (action.kind == MirrorActionKind::Remove && !RemoveOutput(files, action))
            action.kind = MirrorActionKind::Failed;
    }
    for (MirrorAction& action : m_actions) {
        // Starts as true so that kinds with no work here, such as Convert, a conflict or a copy of
        // an audio file, keep their kind. Audio copies go through conversionSession() with the
        // conversions.
        bool done = true;
        if (action.kind == MirrorActionKind::Move)
            done = MoveOutput(files, action);
        else if (action.kind == MirrorActionKind::Retag)
            done = RetagOutput(files, action);
        else if (action.kind == MirrorActionKind::Copy && action.file.kind == SourceKind::OtherFile)
            done = CopyOtherFile(files, action);
        else if (action.kind == MirrorActionKind::UpToDate && action.recorded &&
                 (action.file.stamp.size != action.entry.sourceSize ||
                  action.file.stamp.time != action.entry.sourceTime))
            done = RecordNewStamps(files, action);
        if (!done)
            action.kind = MirrorActionKind::Failed;
    }
}

// Returns null when nothing needs the batch; finish() must still be called then. The settings set
// below replace those the caller put in setup.
std::shared_ptr<BatchSession> MirrorRun::conversionSession(BatchSetup setup) {
    MirrorFiles files{m_root, &m_record, m_request.deleteRemoved, m_fingerprint, m_observer};
    // Only the two ReplayGain modes ask the conversion for loudness measurements.
    const bool measures = m_settings.loudness == ConverterSettings::ReplayGainTrack ||
                          m_settings.loudness == ConverterSettings::ReplayGainAlbum;
    m_conversion = std::make_unique<MirrorConversion>(files, m_actions, measures);
    ConversionRequest request = m_conversion->request();
    if (request.tasks.empty())
        return nullptr;
    setup.settings = m_settings.output;
    // The plan has already left out what is up to date, so the batch must not decide that a second
    // time.
    setup.skipUpToDate = false;
    setup.copyCovers = true;
    setup.verifyOutputs = m_settings.verifyOutputs;
    setup.loudness = m_settings.loudness;
    setup.keepGoing = true;
    // The mirror copies the folders' other files and writes their playlists itself, recorded.
    setup.copyAlso.clear();
    setup.writePlaylists = false;
    auto session = std::make_shared<BatchSession>(std::move(request), std::move(setup));
    // Attached before the caller receives the session, so the conversion is connected to the batch
    // before it can be started from outside.
    m_conversion->attach(*session->batch());
    return session;
}

// Call it after a cancelled run too: that skips the playlists and album gains, but still counts
// the failures, removes empty folders, closes the record and releases the lock.
void MirrorRun::finish(bool cancelled) {
    MirrorFiles files{m_root, &m_record, m_request.deleteRemoved, m_fingerprint, m_observer};
    // A conversion that never completed (cancelled, or never started) did not happen.
    for (MirrorAction& action : m_actions) {
        const bool converts =
            action.kind == MirrorActionKind::Convert ||
            (action.kind == MirrorActionKind::Copy && action.file.kind == SourceKind::Audio);
        if (converts && !action.converted)
            action.kind = MirrorActionKind::Failed;
    }
    if (!cancelled)
        WriteMirrorPlaylists(files, m_actions);
    if (m_settings.loudness == ConverterSettings::ReplayGainAlbum && !cancelled) {
        // m_conversion is null when conversionSession() was never called; albums touched by
        // removals and moves are still gathered below.
        QStringList albums = m_conversion ? m_conversion->albums() : QStringList();
        for (const MirrorAction& action : m_actions) {
            // An album that lost a file or had one moved may need a new gain although none of its
            // files was converted. Failed removals and moves no longer have these kinds and are
            // passed over. Several files can name one album, hence the removal of duplicates.
            if ((action.kind == MirrorActionKind::Remove || action.kind == MirrorActionKind::Move) &&
                !action.entry.album.isEmpty())
                albums.append(action.entry.album);
        }
        albums.removeDuplicates();
        WriteAlbumGains(files, m_settings.output.outputFormat, albums);
    }
    RemoveEmptyFolders(files);
    m_observer->postLog(QStringLiteral("Mirror %1: %2.").arg(Shown(m_root), MirrorCountsText(counts())),
                        anyFailed() ? LOG_ERROR : LOG_INFO);
    // The record is closed before the lock goes, so the next run cannot get in while this one
    // still has the database open.
    m_record.close();
    m_lock.reset();
}
