#pragma once
// The game's preference store: string keys to 32-bit integers, the only place progress is
// kept. Reads and writes work on an in-memory copy and are instant; writes are remembered
// and reach the backend together when Commit() runs (the frame loop calls it at the end of
// every frame and right after focus-loss and quit handlers), so each save is all or
// nothing. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IPrefsBackend;

class Prefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);

    // A flag is stored as 1 or 0. Only an exact 1 reads as true: any other stored number
    // is false, and a missing key reads as `defaultValue`.
    static bool GetBool(const std::string& key, bool defaultValue = false);
    static void SetBool(const std::string& key, bool value);

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    /// Writes everything changed since the last commit as one transaction. True when that
    /// worked or nothing was pending; false when the backend refused, in which case the
    /// changes stay pending and the next commit tries them again.
    static bool Commit();
    static bool HasPendingChanges();

    /// Every key and value as the game currently sees them, sorted by key.
    static std::vector<std::pair<std::string, int>> All();

    /// Closes the current store and starts an empty one in memory (what the game runs on
    /// when nothing was opened).
    static void UseMemory();
    /// Closes the current store and opens the SQLite file at `path`, creating folders as
    /// needed. A damaged file is moved aside and replaced by an empty store (true). Returns
    /// false, and carries on with an empty store in memory, only when no usable file could
    /// be had; the reason is logged either way.
    static bool OpenFile(const std::string& path);
    /// Closes the current store and reads everything from `backend`, which becomes the
    /// store. False (and an empty store in memory) when it cannot be read.
    static bool UseBackend(std::unique_ptr<IPrefsBackend> backend);
    /// Commits what is pending and closes the store; the game is back on an empty store in
    /// memory afterwards.
    static void Close();

    /// $XDG_DATA_HOME/coffee-idle/prefs.db, else ~/.local/share/coffee-idle/prefs.db.
    static std::string DefaultPath();

    /// Longer keys are refused with an error: one of them in a batch would otherwise make
    /// every later commit fail along with it.
    static constexpr std::size_t kMaxKeyBytes = 1024;
};
