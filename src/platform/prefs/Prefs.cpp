/*
 * Serves reads from a hash map and gathers writes in a batch until a commit hands them to the
 * backend. The calls share one State: setters change `values` and `pending` together, Commit
 * empties `pending` only once the backend has accepted it, and switching stores goes through
 * Close, which flushes first. When a store cannot be opened or read, a fresh memory backend takes
 * its place and the game carries on.
 */
#include "platform/prefs/Prefs.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/prefs/IPrefsBackend.h"
#include "platform/prefs/MemoryPrefsBackend.h"
#include "platform/prefs/PrefsBatch.h"
#include "platform/prefs/SqlitePrefsBackend.h"

namespace {

struct State {
    std::unique_ptr<IPrefsBackend> backend;       ///< null until first use: then memory
    std::unordered_map<std::string, int> values;  ///< committed state plus `pending`
    PrefsBatch pending;
    bool commitFailing = false;  ///< so a store that stays broken logs once, not every frame
};

// Built on the first call, so code that runs during static initialisation can already use it.
State& S() {
    static State state;
    return state;
}

// Only Commit comes through here; before that, reads and writes touch just the maps and need no
// backend.
IPrefsBackend& Backend() {
    State& s = S();
    if (!s.backend) s.backend = std::make_unique<MemoryPrefsBackend>();
    return *s.backend;
}

bool KeyAccepted(const std::string& key) {
    if (key.size() <= Prefs::kMaxKeyBytes) return true;
    Log::Error("prefs: key of " + std::to_string(key.size()) + " bytes refused (at most " +
               std::to_string(Prefs::kMaxKeyBytes) + "): '" + key.substr(0, 40) + "...'");
    return false;
}

// Swaps the backend alone. Both callers have run Close by then, so `values` and `pending` are
// already empty.
void FallBackToMemory() {
    Log::Error("prefs: keeping preferences in memory only; progress will not be saved this session");
    S().backend = std::make_unique<MemoryPrefsBackend>();
}

}  // namespace

int Prefs::GetInt(const std::string& key, int defaultValue) {
    const auto& values = S().values;
    const auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}

void Prefs::SetInt(const std::string& key, int value) {
    if (!KeyAccepted(key)) return;
    State& s = S();
    // A missing key is inserted and recorded whatever its value: SetInt("x", 0) on a new key makes
    // HasKey true, and still does after a reload.
    const auto [it, inserted] = s.values.try_emplace(key, value);
    // Game code rewrites unchanged values every frame; recording those would turn every
    // frame into a disk transaction.
    if (!inserted && it->second == value) return;
    it->second = value;
    s.pending.Set(key, value);
}

bool Prefs::GetBool(const std::string& key, bool defaultValue) {
    return GetInt(key, defaultValue ? 1 : 0) == 1;
}

void Prefs::SetBool(const std::string& key, bool value) { SetInt(key, value ? 1 : 0); }

bool Prefs::HasKey(const std::string& key) { return S().values.count(key) != 0; }

void Prefs::DeleteKey(const std::string& key) {
    State& s = S();
    // A key set and deleted between two commits still leaves a removal in the batch, unless a wipe
    // is pending, because the store may hold an older row for it.
    if (s.values.erase(key) == 0) return;
    s.pending.Delete(key);
}

void Prefs::DeleteAll() {
    // Recorded even when nothing is visible: the file may hold rows the loader skipped.
    State& s = S();
    s.values.clear();
    s.pending.Wipe();
}

bool Prefs::Commit() {
    State& s = S();
    if (s.pending.Empty()) return true;
    std::string error;
    if (!Backend().CommitBatch(s.pending, error)) {
        if (!s.commitFailing) Log::Error("prefs: could not save (will retry every frame): " + error);
        s.commitFailing = true;
        return false;
    }
    if (s.commitFailing) Log::Info("prefs: saving works again");
    s.commitFailing = false;
    s.pending.Clear();
    return true;
}

bool Prefs::HasPendingChanges() { return !S().pending.Empty(); }

std::vector<std::pair<std::string, int>> Prefs::All() {
    const auto& values = S().values;
    std::vector<std::pair<std::string, int>> all(values.begin(), values.end());
    // The hash map has no order. Keys are unique, so the pair comparison never gets as far as the
    // values.
    std::sort(all.begin(), all.end());
    return all;
}

void Prefs::UseMemory() { UseBackend(std::make_unique<MemoryPrefsBackend>()); }

bool Prefs::OpenFile(const std::string& path) {
    // Close first: the old store's pending writes must land before the file is read,
    // which matters when `path` is the store already open.
    Close();
    std::unique_ptr<SqlitePrefsBackend> backend = SqlitePrefsBackend::Open(path);
    if (!backend) {
        FallBackToMemory();
        return false;
    }
    // UseBackend calls Close again, which finds no backend and an empty batch, so nothing is
    // written twice.
    return UseBackend(std::move(backend));
}

bool Prefs::UseBackend(std::unique_ptr<IPrefsBackend> backend) {
    Close();
    // Rows go to a local map first, so a read that fails halfway leaves no partial values visible.
    std::map<std::string, int> loaded;
    std::string error;
    if (!backend || !backend->LoadAll(loaded, error)) {
        Log::Error("prefs: cannot read the store: " + (backend ? error : std::string("no backend")));
        FallBackToMemory();
        return false;
    }
    State& s = S();
    s.values.insert(loaded.begin(), loaded.end());
    s.backend = std::move(backend);
    return true;
}

void Prefs::Close() {
    State& s = S();
    // Without a backend, Commit would create a memory store only for the next line to drop it.
    if (s.backend) Commit();
    s.backend.reset();
    s.values.clear();
    s.pending.Clear();
    s.commitFailing = false;
}

// Only builds the path and creates nothing. An empty XDG_DATA_HOME fails the leading slash test
// just as a relative one does, HOME comes next, then the password database, and the working
// directory is the last resort. With only HOME=/home/player set, the result is
// /home/player/.local/share/coffee-idle/prefs.db.
std::string Prefs::DefaultPath() {
    namespace fs = std::filesystem;
    fs::path base;
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else if (home && home[0] != '\0') {
        base = fs::path(home) / ".local" / "share";
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] != '\0') {
        base = fs::path(pw->pw_dir) / ".local" / "share";
    } else {
        base = fs::current_path();
    }
    return (base / "coffee-idle" / "prefs.db").string();
}
