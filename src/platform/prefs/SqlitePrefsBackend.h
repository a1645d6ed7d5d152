#pragma once
// Preferences in a SQLite file (WAL journal), one row per key. This is the backend the game
// ships with; the file survives the process being killed at any moment between or inside
// commits, and a file that turns out damaged is set aside rather than lost.
#include <map>
#include <memory>
#include <string>

#include "platform/prefs/IPrefsBackend.h"

class SqlitePrefsBackend final : public IPrefsBackend {
public:
    /// Opens the store at `path`, creating it and its folders when missing. A file that is
    /// not a database, cannot be opened, or fails the integrity check is renamed to
    /// `<path>.damaged-YYYYMMDD-HHMMSS` (with its -wal/-shm/-journal files), both names are
    /// logged, and an empty store is created in its place. A sound database that holds
    /// anything but our kv table (tables of another program, a kv table of other columns)
    /// is recognised before anything is written to it and moved, byte for byte, to
    /// `<path>.foreign-YYYYMMDD-HHMMSS` the same way. Returns null, after logging why,
    /// only when no working store could be had at `path`; a store that is merely busy or
    /// unreadable for reasons outside the file is left untouched.
    static std::unique_ptr<SqlitePrefsBackend> Open(const std::string& path);

    /// "ok" when the file at `path` passes SQLite's integrity check, otherwise what was
    /// wrong. Does not create the file and changes no stored value.
    static std::string CheckIntegrity(const std::string& path);

    ~SqlitePrefsBackend() override;
    SqlitePrefsBackend(const SqlitePrefsBackend&) = delete;
    SqlitePrefsBackend& operator=(const SqlitePrefsBackend&) = delete;

    bool LoadAll(std::map<std::string, int>& out, std::string& error) override;
    bool CommitBatch(const PrefsBatch& batch, std::string& error) override;

    const std::string& Path() const { return path_; }

    struct Connection;  // the open database and its prepared statements

private:
    SqlitePrefsBackend(std::string path, std::unique_ptr<Connection> connection);

    std::string path_;
    std::unique_ptr<Connection> connection_;
};
