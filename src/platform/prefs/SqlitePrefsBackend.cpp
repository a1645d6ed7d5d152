#include "platform/prefs/SqlitePrefsBackend.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

struct SqlitePrefsBackend::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* wipe = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* selectAll = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        for (sqlite3_stmt* s : {begin, commit, rollback, wipe, upsert, erase, selectAll})
            sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }

    std::string LastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

namespace {

using Connection = SqlitePrefsBackend::Connection;

constexpr int kBusyTimeoutMs = 2000;  // another copy of the game holding the file

// How a failed open is treated. Only faults of the file itself justify setting it aside;
// a busy lock, a full disk or a missing permission on the folder says nothing about the
// player's progress, so that file is left exactly where it is. A sound database that is
// not a store of ours (a --prefs typo pointing at some other program's file) is set aside
// too, before anything is written to it.
enum class Verdict { Ok, Damaged, Foreign, Unavailable };

struct Attempt {
    Verdict verdict = Verdict::Unavailable;
    bool checked = false;  ///< the integrity check already passed on this file
    std::string reason;
    std::unique_ptr<Connection> connection;
};

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

bool CodeMeansDamaged(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_CANTOPEN:
        case SQLITE_FORMAT:
            return true;
        default:
            return false;
    }
}

int Prepare(sqlite3* db, const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
}

// Runs a statement that returns at most one interesting text row (pragmas); `firstRow`
// receives it.
int StepOnce(sqlite3* db, const char* sql, std::string* firstRow = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && firstRow) {
        const auto* text = sqlite3_column_text(stmt, 0);
        *firstRow = text ? reinterpret_cast<const char*>(text) : "";
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The full check reads every page, which for a store of a few hundred keys is well under a
// millisecond; quick_check would skip nothing that matters here. `report` is "ok" or the
// first few problems joined.
int IntegrityCheck(sqlite3* db, std::string& report) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(8)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    report.clear();
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(stmt, 0);
        if (!report.empty()) report += "; ";
        report += text ? reinterpret_cast<const char*>(text) : "?";
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Empty when the database holds nothing or only our kv table; otherwise what else it holds.
// `rc` is set when the schema cannot be read.
std::string ForeignContents(sqlite3* db, int& rc) {
    std::string others;
    bool kv = false;
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql IS NULL FROM sqlite_master", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return {};
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto text = [&](int column) {
            const auto* t = sqlite3_column_text(stmt, column);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        const std::string type = text(0), name = text(1), table = text(2);
        const bool automatic = sqlite3_column_int(stmt, 3) != 0;  // an index SQLite made itself
        if (type == "table" && name == "kv") kv = true;
        else if (!(type == "index" && table == "kv" && automatic))
            others += (others.empty() ? "" : ", ") + type + " " + name;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return {};
    rc = SQLITE_OK;
    if (!others.empty()) return "it holds " + others;
    if (!kv) return {};

    std::string columns;
    bool ours = true;
    int count = 0;
    rc = sqlite3_prepare_v2(db, "SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info('kv')", -1, &stmt,
                            nullptr);
    if (rc != SQLITE_OK) return {};
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* n = sqlite3_column_text(stmt, 0);
        const auto* t = sqlite3_column_text(stmt, 1);
        const std::string name = n ? reinterpret_cast<const char*>(n) : "";
        const std::string type = t ? reinterpret_cast<const char*>(t) : "";
        const bool notNull = sqlite3_column_int(stmt, 2) != 0;
        const bool key = sqlite3_column_int(stmt, 3) != 0;
        columns += (columns.empty() ? "" : ", ") + name + (type.empty() ? "" : " " + type);
        if (count == 0) ours = ours && name == "key" && type == "TEXT" && key;
        else if (count == 1) ours = ours && name == "value" && type == "INTEGER" && notNull && !key;
        ++count;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return {};
    rc = SQLITE_OK;
    if (ours && count == 2) return {};
    return "its kv table has the columns (" + columns + "), not (key TEXT, value INTEGER)";
}

// Checks a store that is already there through a read-only connection, which never
// checkpoints a WAL, rolls back a journal or deletes either: when the file is damaged it is
// set aside exactly as it was found. Ok means "go on and open it for writing".
Attempt Probe(const std::string& path) {
    Attempt probe;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        probe.verdict = Verdict::Damaged;
        probe.reason = "it is not a regular file";
        return probe;
    }
    Connection c;
    int rc = sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READONLY, nullptr);
    std::string report;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(c.db, 1);
        sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
        rc = IntegrityCheck(c.db, report);
    }
    std::string foreign;
    if (rc == SQLITE_OK && report == "ok") foreign = ForeignContents(c.db, rc);
    if (rc == SQLITE_OK && report == "ok" && !foreign.empty()) {
        probe.verdict = Verdict::Foreign;
        probe.reason = foreign;
    } else if (rc == SQLITE_OK && report == "ok") {
        probe.verdict = Verdict::Ok;
        probe.checked = true;
    } else if (rc == SQLITE_OK) {
        probe.verdict = Verdict::Damaged;
        probe.reason = "integrity check: " + report;
    } else if ((rc & 0xff) == SQLITE_READONLY) {
        // A hot rollback journal must be played back before the file can be judged, and
        // only a writing connection may do that: the read-write open checks again after.
        probe.verdict = Verdict::Ok;
    } else {
        probe.verdict = CodeMeansDamaged(rc) ? Verdict::Damaged : Verdict::Unavailable;
        probe.reason = c.LastError();
    }
    return probe;
}

Attempt TryOpen(const std::string& path, bool checked) {
    const bool existed = Exists(path);
    Attempt attempt;
    auto fail = [&](int code, const std::string& what, bool fileAtFault = false) {
        attempt.verdict =
            existed && (fileAtFault || CodeMeansDamaged(code)) ? Verdict::Damaged : Verdict::Unavailable;
        attempt.reason = what;
        attempt.connection.reset();
        return std::move(attempt);
    };

    attempt.connection = std::make_unique<Connection>();
    Connection& c = *attempt.connection;
    int rc = sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot open it: " + c.LastError());
    sqlite3_extended_result_codes(c.db, 1);
    sqlite3_busy_timeout(c.db, kBusyTimeoutMs);

    if (!checked) {
        std::string report;
        rc = IntegrityCheck(c.db, report);
        if (rc != SQLITE_OK) return fail(rc, c.LastError());
        if (report != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + report, true);
        // Still before the first write: someone else's database is never switched to WAL.
        const std::string foreign = ForeignContents(c.db, rc);
        if (rc != SQLITE_OK) return fail(rc, c.LastError());
        if (!foreign.empty()) {
            attempt.verdict = Verdict::Foreign;
            attempt.reason = foreign;
            attempt.connection.reset();
            return attempt;
        }
    }

    std::string mode;
    rc = StepOnce(c.db, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return fail(rc, "cannot switch to WAL: " + c.LastError());
    // Some file systems cannot hold the WAL index; the rollback journal is still atomic.
    if (mode != "wal") Log::Error("prefs: " + path + " runs in journal mode '" + mode + "', not WAL");
    rc = StepOnce(c.db, "PRAGMA synchronous=NORMAL");
    if (rc != SQLITE_OK) return fail(rc, c.LastError());
    rc = StepOnce(c.db,
                  "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID");
    if (rc != SQLITE_OK) return fail(rc, "cannot create the kv table: " + c.LastError());

    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&c.begin, "BEGIN IMMEDIATE"},
        {&c.commit, "COMMIT"},
        {&c.rollback, "ROLLBACK"},
        {&c.wipe, "DELETE FROM kv"},
        {&c.upsert, "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&c.erase, "DELETE FROM kv WHERE key = ?1"},
        {&c.selectAll, "SELECT key, value FROM kv"},
    };
    for (const auto& [slot, sql] : statements) {
        rc = Prepare(c.db, sql, slot);
        // A plain SQL error here means a kv table of some other shape: not our store.
        if (rc != SQLITE_OK)
            return fail(rc, "its kv table is not a preference table: " + c.LastError(),
                        (rc & 0xff) == SQLITE_ERROR);
    }
    attempt.verdict = Verdict::Ok;
    return attempt;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

// Renames the store and the files SQLite keeps beside it, so a stale journal can never be
// replayed into the fresh store. `kind` says why ("damaged", "foreign"). Returns the new
// name of the main file, or empty with `error` set.
std::string MoveAside(const std::string& path, const char* kind, std::string& error) {
    const std::string base = path + "." + kind + "-" + Timestamp();
    std::string target = base;
    for (int n = 2; Exists(target); ++n) target = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        error = "cannot rename it: " + ec.message();
        return {};
    }
    for (const char* suffix : kSidecars) {
        if (!Exists(path + suffix)) continue;
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) {
            error = "moved it to " + target + " but cannot move " + path + suffix + ": " + ec.message();
            return {};
        }
    }
    return target;
}

}  // namespace

SqlitePrefsBackend::SqlitePrefsBackend(std::string path, std::unique_ptr<Connection> connection)
    : path_(std::move(path)), connection_(std::move(connection)) {}

SqlitePrefsBackend::~SqlitePrefsBackend() = default;

std::unique_ptr<SqlitePrefsBackend> SqlitePrefsBackend::Open(const std::string& path) {
    if (path.empty()) {
        Log::Error("prefs: no store path given");
        return nullptr;
    }
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            Log::Error("prefs: cannot create the folder " + folder.string() + " for " + path + ": " +
                       ec.message());
            return nullptr;
        }
    }

    Attempt attempt;
    attempt.verdict = Verdict::Ok;
    if (Exists(path)) attempt = Probe(path);
    if (attempt.verdict == Verdict::Ok) attempt = TryOpen(path, attempt.checked);
    if (attempt.verdict == Verdict::Unavailable) {
        Log::Error("prefs: " + path + ": " + attempt.reason);
        return nullptr;
    }
    if (attempt.verdict == Verdict::Damaged || attempt.verdict == Verdict::Foreign) {
        const bool foreign = attempt.verdict == Verdict::Foreign;
        const std::string what = path + (foreign ? " is not a preference store of this game (" : " is damaged (") +
                                 attempt.reason + ")";
        std::string error;
        const std::string aside = MoveAside(path, foreign ? "foreign" : "damaged", error);
        if (aside.empty()) {
            Log::Error("prefs: " + what + " and " + error);
            return nullptr;
        }
        Log::Error("prefs: " + what + "; moved it to " + aside + " and started an empty store");
        attempt = TryOpen(path, false);
        if (attempt.verdict != Verdict::Ok) {
            Log::Error("prefs: cannot create a fresh store at " + path + ": " + attempt.reason);
            return nullptr;
        }
    }
    return std::unique_ptr<SqlitePrefsBackend>(new SqlitePrefsBackend(path, std::move(attempt.connection)));
}

std::string SqlitePrefsBackend::CheckIntegrity(const std::string& path) {
    Connection c;
    if (sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return "cannot open: " + c.LastError();
    sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
    std::string report;
    if (IntegrityCheck(c.db, report) != SQLITE_OK) return c.LastError();
    return report;
}

bool SqlitePrefsBackend::LoadAll(std::map<std::string, int>& out, std::string& error) {
    sqlite3_stmt* s = connection_->selectAll;
    out.clear();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string key(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        // The column is typed loosely, so a hand-edited file can hold anything; such a row
        // is reported and left alone rather than read as some made-up number.
        const sqlite3_int64 value = sqlite3_column_int64(s, 1);
        if (sqlite3_column_type(s, 1) != SQLITE_INTEGER || value < INT_MIN || value > INT_MAX) {
            Log::Error("prefs: " + path_ + ": key '" + key + "' holds no 32-bit integer; ignored");
            continue;
        }
        out.emplace(std::move(key), static_cast<int>(value));
    }
    if (rc != SQLITE_DONE) error = connection_->LastError();
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

bool SqlitePrefsBackend::CommitBatch(const PrefsBatch& batch, std::string& error) {
    Connection& c = *connection_;
    auto run = [](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE;
    };
    if (!run(c.begin)) {
        error = c.LastError();
        return false;
    }
    bool ok = !batch.deleteAll || run(c.wipe);
    for (auto it = batch.changes.begin(); ok && it != batch.changes.end(); ++it) {
        const auto& [key, value] = *it;
        sqlite3_stmt* s = value ? c.upsert : c.erase;
        ok = sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC) == SQLITE_OK;
        if (ok && value) ok = sqlite3_bind_int(s, 2, *value) == SQLITE_OK;
        ok = ok && run(s);
    }
    ok = ok && run(c.commit);
    if (!ok) {
        error = c.LastError();
        if (!sqlite3_get_autocommit(c.db)) run(c.rollback);
    }
    return ok;
}
