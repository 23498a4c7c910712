// The conversions of a mirror run: one batch of the sources to convert, each written under a temporary
// name in its output's folder and renamed to its output's name only once it is complete (and verified,
// when verifying), then recorded with its source's audio hash and loudness in a transaction of its own.
// A cancel, a failure or a crash never leaves a cut-off file under an output's name; the temporary
// names are noted in the record first, so that the next run removes what a crash left.
#pragma once

#include "batch/batch_runner.h"
#include "batch/conversion_request.h"
#include "batch/mirror/mirror_file_actions.h"

#include <atomic>
#include <memory>
#include <vector>

// Shared by the front end, which builds it and reads its counts once the batch has ended, and the batch
// worker, which alone calls taskLogged() while the batch runs.
class MirrorConversion {
public:
    // `actions` holds the run's actions; those of kind Convert are converted.
    MirrorConversion(MirrorFiles files, std::vector<MirrorAction>& actions, bool measureLoudness);

    // The batch's tasks, each under its temporary name, noted in the record as pending; empty when
    // nothing converts.
    ConversionRequest request();
    // Hashes each source as it converts and hands every logged task to taskLogged().
    void attach(ConversionBatch& batch);

    int converted() const { return m_converted.load(); }
    int failed() const { return m_failed.load(); }
    // The album keys of the outputs written.
    const QStringList& albums() const { return m_albums; }

private:
    void taskConverted(size_t index, TaskRun& run);
    void taskLogged(size_t index, TaskRun& run, bool converted);
    QString settle(const MirrorAction& action, const QString& temporary);

    MirrorFiles m_files;
    std::vector<MirrorAction>& m_actions;
    std::vector<size_t> m_indexes; // by task: its action
    // By task: the hash of its source's tags, read on the task's job thread as it ends (written there
    // alone, read by the worker once that thread has ended).
    std::vector<uint64_t> m_tagHashes;
    bool m_measureLoudness;
    std::atomic<int> m_converted{0};
    std::atomic<int> m_failed{0};
    QStringList m_albums; // written by the worker, read by the front end once the batch has ended
};
