#pragma once
// The writes made since the last commit, already reduced to their net effect, so a backend
// can apply them as one transaction without replaying the order they were made in.
#include <map>
#include <optional>
#include <string>

struct PrefsBatch {
    /// True when every stored key is to be removed before `changes` are applied.
    bool deleteAll = false;
    /// Key -> new value, or no value to remove the key. Sorted, so backends write in a
    /// stable order.
    std::map<std::string, std::optional<int>> changes;

    bool Empty() const { return !deleteAll && changes.empty(); }

    void Set(const std::string& key, int value) { changes[key] = value; }

    // After a wipe in the same batch the key is already gone, so only an earlier set of
    // it has to be forgotten.
    void Delete(const std::string& key) {
        if (deleteAll)
            changes.erase(key);
        else
            changes[key] = std::nullopt;
    }

    // A wipe overrides everything written before it in the same batch.
    void Wipe() {
        deleteAll = true;
        changes.clear();
    }

    void Clear() {
        deleteAll = false;
        changes.clear();
    }
};
