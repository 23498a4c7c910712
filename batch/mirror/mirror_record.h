// MirrorRecord: the state record at a mirror's root, one SQLite file that says, for each output the
// mirror made, which source made it, how the source and the output were when it did, and the source's
// loudness. It is the only thing that lets the mirror change a file: whatever it does not list is the
// user's.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct sqlite3;

// One output and the source it was made from.
struct MirrorEntry {
    QString source; // absolute path of the source
    int64_t sourceSize = 0;
    int64_t sourceTime = 0; // modification time in nanoseconds since the epoch
    // The source's decoded audio (PcmHash of the samples the conversion read, and how many); a count of
    // 0 when it is not known (an adopted output), which never matches.
    uint64_t audioHash = 0;
    uint64_t audioCount = 0;
    uint64_t tagHash = 0; // the source's tag texts, what its outputs carry beyond them, its cover
    QString settings;     // the fingerprint of the settings that made the output
    QString output;       // relative to the mirror's root, '/'-separated
    int64_t outputSize = 0;
    int64_t outputTime = 0;
    // The source's loudness as its conversion measured it, for album gains that agree on every file.
    bool measured = false;
    double loudness = 0; // LUFS
    double truePeak = 0; // linear
    double seconds = 0;
    QString album; // the album key the source belongs to; empty for none
};

// Used from one thread at a time: the front end's while it plans and acts, the batch worker's while a
// batch converts (through the batch's taskLogged), the front end's again once the batch has ended.
class MirrorRecord {
public:
    // The file's name at the mirror's root; its WAL companions add "-wal" and "-shm".
    static QString fileName();
    static QString pathIn(const QString& root);

    enum class OpenResult { Opened, Created, Damaged, Failed };

    MirrorRecord() = default;
    ~MirrorRecord();
    MirrorRecord(const MirrorRecord&) = delete;
    MirrorRecord& operator=(const MirrorRecord&) = delete;

    // Opens the record at `root`, creating it when `create` and it is missing. A file that SQLite
    // cannot read, whose integrity check fails or that is not a mirror's record is Damaged and left
    // closed. `error` says what failed.
    OpenResult open(const QString& root, bool create, QString& error);
    // Moves a damaged record (and its companions) aside under a name with the time; returns the new
    // name, or empty when the move failed.
    static QString moveAside(const QString& root);
    bool isOpen() const { return m_db != nullptr; }
    void close();

    // Every entry, keyed by source path.
    QHash<QString, MirrorEntry> entries() const;
    // Each a transaction of its own, so a crash loses at most the file in progress. False on failure,
    // with `lastError()` saying why.
    bool put(const MirrorEntry& entry);
    bool remove(const QString& source);
    // The entry of a source that moved: the old source's row goes in the same transaction.
    bool move(const QString& oldSource, const MirrorEntry& entry);
    // put() of several entries in one transaction (an adopted mirror, album gains).
    bool putAll(const std::vector<MirrorEntry>& entries);

    // Temporary outputs being written; one left from an interrupted run is removed by the next.
    bool notePending(const QStringList& relativePaths);
    bool forgetPending(const QString& relativePath);
    QStringList pending() const;

    // Folders the mirror created (relative), which it removes once they are empty.
    bool noteFolder(const QString& relativePath);
    bool forgetFolder(const QString& relativePath);
    QStringList folders() const;

    QString lastError() const { return m_error; }

private:
    bool exec(const char* sql);
    bool check();
    bool createSchema();
    bool putOne(const MirrorEntry& entry);
    bool pathStatement(const char* sql, const QString& path);
    QStringList paths(const char* sql) const;

    sqlite3* m_db = nullptr;
    QString m_error;
};
