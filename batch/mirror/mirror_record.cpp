/*
 * Keeps the mirror's state in one SQLite file, through small wrappers that bind, step and read
 * prepared statements. open() comes first: it makes a new file with its tables, or runs check() on
 * an existing one before anything reads from it. Writes go through exec() and pathStatement(), and
 * those of several rows sit between BEGIN IMMEDIATE and COMMIT, with a ROLLBACK when a row fails.
 * Failures return false and leave their text in m_error, which open() hands to its caller. Every
 * method shares the single connection m_db, null while the record is closed.
 */
#include "batch/mirror/mirror_record.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// What the meta table says of a record this program made, and the version of its tables.
constexpr const char* kMagic = "sonavert-mirror";
constexpr int kVersion = 1;

// The order of the columns in outputs matters: putOne() inserts by position, so a column added or
// moved here must move there too. source as the key and output as UNIQUE allow one row for each
// source and one for each output path.
constexpr const char* kSchema = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE outputs(
    source TEXT PRIMARY KEY, source_size INTEGER NOT NULL, source_time INTEGER NOT NULL,
    audio_hash INTEGER NOT NULL, audio_count INTEGER NOT NULL, tag_hash INTEGER NOT NULL,
    settings TEXT NOT NULL, output TEXT NOT NULL UNIQUE, output_size INTEGER NOT NULL,
    output_time INTEGER NOT NULL, measured INTEGER NOT NULL, loudness REAL NOT NULL,
    true_peak REAL NOT NULL, seconds REAL NOT NULL, album TEXT NOT NULL);
CREATE TABLE pending(path TEXT PRIMARY KEY);
CREATE TABLE folders(path TEXT PRIMARY KEY);
)";

// A prepared statement that finalises itself.
class Statement {
public:
    // A failed prepare leaves the pointer null. Finalising null does nothing and stepping it
    // returns SQLITE_MISUSE, so a caller that compares step() with SQLITE_DONE or SQLITE_ROW also
    // catches SQL that never compiled.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_statement != nullptr; }
    void bind(int index, const QString& text) {
        const QByteArray bytes = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; they belong to a local that is
        // gone before step() runs.
        sqlite3_bind_text(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, int64_t value) { sqlite3_bind_int64(m_statement, index, value); }
    void bind(int index, double value) { sqlite3_bind_double(m_statement, index, value); }
    int step() { return sqlite3_step(m_statement); }
    QString text(int column) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                                 sqlite3_column_bytes(m_statement, column));
    }
    int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }

private:
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace

QString MirrorRecord::fileName() {
    return QStringLiteral(".sonavert-mirror.db");
}

QString MirrorRecord::pathIn(const QString& root) {
    return QDir(root).filePath(fileName());
}

MirrorRecord::~MirrorRecord() {
    close();
}

// Does nothing when already closed, so open(), its failure paths and the destructor may all call
// it.
void MirrorRecord::close() {
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

// Success leaves m_error as it was, so a ROLLBACK that works after a failed write keeps the text
// of that write's error.
bool MirrorRecord::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    m_error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    // SQLite allocated the message, so its own free must release it; null is accepted.
    sqlite3_free(message);
    return false;
}

MirrorRecord::OpenResult MirrorRecord::open(const QString& root, bool create, QString& error) {
    close();
    const QString path = pathIn(root);
    const bool existed = QFileInfo::exists(path);
    if (!existed && !create) {
        error = QStringLiteral("There is no mirror record in %1.").arg(QDir::toNativeSeparators(root));
        return OpenResult::Failed;
    }
    // Only a missing file gets the CREATE flag. An existing one that vanishes before the open
    // makes it fail instead of quietly becoming an empty database.
    const int flags = SQLITE_OPEN_READWRITE | (existed ? 0 : SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It holds the error text and
        // still has to be closed; it is null only when memory ran out.
        error = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        close();
        return existed ? OpenResult::Damaged : OpenResult::Failed;
    }
    // A finished file's transaction is in the WAL once it commits, which a crash of the program cannot
    // undo; a power cut may lose the last few, whose outputs are then strangers' files to the next run
    // (never overwritten). Syncing every commit instead would make a first run several times slower.
    // Another run at the same time waits for this one's writes rather than failing at once.
    sqlite3_busy_timeout(m_db, 5000);
    if (!existed) {
        // WAL has to be switched on before createSchema() begins its transaction, as SQLite
        // refuses that change inside one. On any failure the new file is deleted, or the next open
        // would find a record without its tables and call it Damaged.
        if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") || !createSchema()) {
            error = m_error;
            close();
            QFile::remove(path);
            return OpenResult::Failed;
        }
        return OpenResult::Created;
    }
    if (!check()) {
        error = m_error;
        close();
        return OpenResult::Damaged;
    }
    // Unlike WAL mode, which the file remembers, this setting belongs to the connection and is
    // needed at every open.
    exec("PRAGMA synchronous=NORMAL");
    return OpenResult::Opened;
}

// Tables and meta rows are committed together, so no file is left with tables but no magic. If the
// schema itself fails there is no ROLLBACK here: open() then closes the connection and deletes the
// file.
bool MirrorRecord::createSchema() {
    if (!exec("BEGIN") || !exec(kSchema))
        return false;
    Statement meta(m_db, "INSERT INTO meta(key, value) VALUES('magic', ?1), ('version', ?2)");
    meta.bind(1, QString::fromLatin1(kMagic));
    meta.bind(2, QString::number(kVersion));
    if (meta.step() != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        exec("ROLLBACK");
        return false;
    }
    return exec("COMMIT");
}

// A record is trusted only when SQLite finds it whole and it is one of ours, of a version we read.
bool MirrorRecord::check() {
    // Opening a database does not yet read its content, so a file that is no database at all is
    // first noticed by statements like this one.
    if (!exec("PRAGMA journal_mode=WAL"))
        return false;
    {
        // quick_check gives the single row "ok" for a whole file and descriptions of the problems
        // otherwise, so the first row decides. The inner block finalises the statement before the
        // next ones run.
        Statement quick(m_db, "PRAGMA quick_check");
        if (!quick.ok() || quick.step() != SQLITE_ROW || quick.text(0) != QLatin1String("ok")) {
            m_error = QStringLiteral("its integrity check failed");
            return false;
        }
    }
    // An empty file passes the integrity check as an empty database; it is turned away here,
    // because without a meta table this statement does not compile.
    Statement meta(m_db, "SELECT key, value FROM meta");
    if (!meta.ok()) {
        m_error = QStringLiteral("it is not a mirror's record");
        return false;
    }
    QHash<QString, QString> values;
    while (meta.step() == SQLITE_ROW)
        values.insert(meta.text(0), meta.text(1));
    // A missing key yields an empty string, which matches neither value. The version is compared
    // as text, as createSchema() stored it.
    if (values.value(QStringLiteral("magic")) != QLatin1String(kMagic) ||
        values.value(QStringLiteral("version")) != QString::number(kVersion)) {
        m_error = QStringLiteral("it is not a mirror's record of this version");
        return false;
    }
    for (const char* table :
         {"SELECT count(*) FROM outputs", "SELECT count(*) FROM pending", "SELECT count(*) FROM folders"}) {
        // A missing table already fails at prepare. For an existing one count(*) returns one row
        // even when the table is empty, so a new record passes.
        Statement count(m_db, table);
        if (!count.ok() || count.step() != SQLITE_ROW) {
            m_error = QStringLiteral("a table is missing");
            return false;
        }
    }
    return true;
}

// Works on the files alone, so the record must be closed first, as open() leaves it when it
// returns Damaged. QFile::rename never overwrites: a second move within the same second fails and
// returns an empty string.
QString MirrorRecord::moveAside(const QString& root) {
    const QString path = pathIn(root);
    const QString aside = path + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, aside))
        return {};
    // The companions must not stay behind, where a new database at the old path would find another
    // one's WAL. Adding the suffix after the whole new name keeps them paired with the file set
    // aside.
    for (const char* companion : {"-wal", "-shm"}) {
        const QString from = path + QLatin1String(companion);
        if (QFileInfo::exists(from))
            QFile::rename(from, aside + QLatin1String(companion));
    }
    return aside;
}

// Needs an open record; prepare() tests isOpen() first. A statement that fails to compile gives an
// empty hash, the same as a record with no rows.
QHash<QString, MirrorEntry> MirrorRecord::entries() const {
    QHash<QString, MirrorEntry> all;
    Statement select(m_db, "SELECT source, source_size, source_time, audio_hash, audio_count, tag_hash, "
                           "settings, output, output_size, output_time, measured, loudness, true_peak, "
                           "seconds, album FROM outputs");
    if (!select.ok())
        return all;
    while (select.step() == SQLITE_ROW) {
        MirrorEntry entry;
        entry.source = select.text(0);
        entry.sourceSize = select.integer(1);
        entry.sourceTime = select.integer(2);
        // SQLite integers are signed, so the 64 bits go in and out through a cast: a hash of all
        // ones is stored as -1 and read back unchanged.
        entry.audioHash = uint64_t(select.integer(3));
        entry.audioCount = uint64_t(select.integer(4));
        entry.tagHash = uint64_t(select.integer(5));
        entry.settings = select.text(6);
        entry.output = select.text(7);
        entry.outputSize = select.integer(8);
        entry.outputTime = select.integer(9);
        entry.measured = select.integer(10) != 0;
        entry.loudness = select.real(11);
        entry.truePeak = select.real(12);
        entry.seconds = select.real(13);
        entry.album = select.text(14);
        all.insert(entry.source, entry);
    }
    return all;
}

// Runs inside the caller's transaction, as it may both delete and insert. The insert is stepped
// only when the delete succeeded, and REPLACE drops the source's earlier row, so the same call
// serves new and known sources.
bool MirrorRecord::putOne(const MirrorEntry& entry) {
    // An output path belongs to one source: another row that named it (a source moved onto it) goes.
    Statement clear(m_db, "DELETE FROM outputs WHERE output = ?1 AND source <> ?2");
    clear.bind(1, entry.output);
    clear.bind(2, entry.source);
    Statement insert(m_db, "INSERT OR REPLACE INTO outputs VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                           "?11, ?12, ?13, ?14, ?15)");
    insert.bind(1, entry.source);
    insert.bind(2, entry.sourceSize);
    insert.bind(3, entry.sourceTime);
    insert.bind(4, int64_t(entry.audioHash));
    insert.bind(5, int64_t(entry.audioCount));
    insert.bind(6, int64_t(entry.tagHash));
    insert.bind(7, entry.settings);
    insert.bind(8, entry.output);
    insert.bind(9, entry.outputSize);
    insert.bind(10, entry.outputTime);
    // The cast picks the integer overload of bind(); a plain int would be ambiguous between
    // int64_t and double.
    insert.bind(11, int64_t(entry.measured ? 1 : 0));
    insert.bind(12, entry.loudness);
    insert.bind(13, entry.truePeak);
    insert.bind(14, entry.seconds);
    insert.bind(15, entry.album);
    if (clear.step() != SQLITE_DONE || insert.step() != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

bool MirrorRecord::put(const MirrorEntry& entry) {
    return putAll({entry});
}

// All entries are stored or none. BEGIN IMMEDIATE takes the write lock at the start, so waiting
// for another writer happens there and not halfway through the rows.
bool MirrorRecord::putAll(const std::vector<MirrorEntry>& entries) {
    if (!m_db || !exec("BEGIN IMMEDIATE"))
        return false;
    for (const MirrorEntry& entry : entries) {
        if (!putOne(entry)) {
            exec("ROLLBACK");
            return false;
        }
    }
    return exec("COMMIT");
}

// The old row need not exist: a DELETE that matches nothing still ends in SQLITE_DONE, and the
// call then acts like put().
bool MirrorRecord::move(const QString& oldSource, const MirrorEntry& entry) {
    if (!m_db || !exec("BEGIN IMMEDIATE"))
        return false;
    if (!pathStatement("DELETE FROM outputs WHERE source = ?1", oldSource) || !putOne(entry)) {
        exec("ROLLBACK");
        return false;
    }
    return exec("COMMIT");
}

// Runs SQL with one text parameter and no result rows. Called alone it commits by itself; between
// BEGIN and COMMIT, as in move() and notePending(), it joins that transaction.
bool MirrorRecord::pathStatement(const char* sql, const QString& path) {
    if (!m_db)
        return false;
    Statement statement(m_db, sql);
    statement.bind(1, path);
    if (statement.step() != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

bool MirrorRecord::remove(const QString& source) {
    return pathStatement("DELETE FROM outputs WHERE source = ?1", source);
}

bool MirrorRecord::notePending(const QStringList& relativePaths) {
    if (relativePaths.isEmpty())
        return true;
    if (!m_db || !exec("BEGIN IMMEDIATE"))
        return false;
    // REPLACE accepts a path noted before, so noting it twice is no error. One failure undoes the
    // whole list.
    for (const QString& path : relativePaths) {
        if (!pathStatement("INSERT OR REPLACE INTO pending VALUES(?1)", path)) {
            exec("ROLLBACK");
            return false;
        }
    }
    return exec("COMMIT");
}

bool MirrorRecord::forgetPending(const QString& relativePath) {
    return pathStatement("DELETE FROM pending WHERE path = ?1", relativePath);
}

bool MirrorRecord::noteFolder(const QString& relativePath) {
    return pathStatement("INSERT OR REPLACE INTO folders VALUES(?1)", relativePath);
}

bool MirrorRecord::forgetFolder(const QString& relativePath) {
    return pathStatement("DELETE FROM folders WHERE path = ?1", relativePath);
}

// A closed record or a failed statement gives an empty list, and an error midway gives the rows
// read so far; callers see no difference from a short table.
QStringList MirrorRecord::paths(const char* sql) const {
    QStringList all;
    if (!m_db)
        return all;
    Statement select(m_db, sql);
    while (select.ok() && select.step() == SQLITE_ROW)
        all.append(select.text(0));
    return all;
}

QStringList MirrorRecord::pending() const {
    return paths("SELECT path FROM pending");
}

// A folder's path is longer than its parent's, so the longest come first: "a/b/c", then "a/b",
// then "a". Whoever removes empty folders in this order reaches a parent after its children.
QStringList MirrorRecord::folders() const {
    return paths("SELECT path FROM folders ORDER BY length(path) DESC");
}
