// One mirror run from its request to its end line, for both front ends: the checks that keep a mirror
// safe (its root must exist, nothing outside it is touched, a record that cannot be trusted is moved
// aside and rebuilt), the plan, the actions that need no conversion, the batch of conversions (which the
// front end drives as it drives any batch), then the album gains, the empty folders and the counts.
#pragma once

#include "batch/batch_session.h"
#include "batch/mirror/mirror_action.h"
#include "batch/mirror/mirror_convert.h"
#include "batch/mirror/mirror_record.h"

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct MirrorRequest {
    QString root;        // the mirror's folder
    QStringList sources; // the source folders, with their subfolders
    ConverterSettings settings;
    bool adopt = false;         // a folder without a record that is not empty is taken in
    bool deleteRemoved = false; // outputs whose source is gone are deleted, not moved to the trash
    bool create = false;        // a missing root is made
    bool dryRun = false;        // plan and list, write nothing
};

// Used by one thread at a time: the front end's, or a planning thread the front end starts for prepare()
// and waits for without blocking (the window); the conversion batch's worker records each converted file
// while the batch runs (see MirrorConversion), and the front end calls finish() only once that batch has
// ended. cancel() may come from any thread.
class MirrorRun {
public:
    MirrorRun(MirrorRequest request, std::shared_ptr<ConversionObserver> observer);
    ~MirrorRun();

    // Checks, opens the record and plans. Empty when the run can go on; otherwise why it cannot, and
    // nothing was written.
    QString prepare();
    // Stops the planning's decoding; any thread.
    void cancel() { m_control->stop(); }

    const std::vector<MirrorAction>& actions() const { return m_actions; }
    MirrorCounts counts() const;
    // Posts a line for every action (those up to date only `withUpToDate`) and, with `endLine`, the
    // counts: the dry run's listing.
    void listActions(bool withUpToDate, bool endLine);

    // Removals, moves, retags and new stamps, each recorded as it is done.
    void applyFileActions();
    // The batch of the conversions on `setup`'s buffers, jobs and observer (the mirror sets the rest from
    // its own settings); null when nothing converts.
    std::shared_ptr<BatchSession> conversionSession(BatchSetup setup);
    // Once the batch has ended (or there was none): the album gains, the empty folders the mirror
    // made, and the end line with the counts.
    void finish(bool cancelled);
    bool anyFailed() const { return counts()[MirrorActionKind::Failed] > 0; }
    QString root() const { return m_root; }
    // The names a folder may hold and still be taken as an empty one, to become a mirror without adopting.
    static QStringList ignoredInNewMirror();

private:
    QString checkFolders();
    QString openRecord(bool& adopting);
    void removeLeftovers();

    MirrorRequest m_request;
    QString m_root; // absolute, clean, without a trailing '/'
    ConverterSettings m_settings;
    QString m_fingerprint;
    std::shared_ptr<ConversionObserver> m_observer;
    std::shared_ptr<ConversionControl> m_control;
    MirrorRecord m_record;
    std::vector<MirrorAction> m_actions;
    std::unique_ptr<MirrorConversion> m_conversion;
    // Held from the plan to the end line, so that two runs never write one mirror at once.
    std::unique_ptr<QLockFile> m_lock;
};
