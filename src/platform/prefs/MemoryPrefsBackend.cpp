/*
 * Applies each batch to a plain map, wiping before the changes so that keys set after a DeleteAll
 * survive; neither call reports failure.
 */
#include "platform/prefs/MemoryPrefsBackend.h"

bool MemoryPrefsBackend::LoadAll(std::map<std::string, int>& out, std::string& /*error*/) {
    out = stored_;
    return true;
}

bool MemoryPrefsBackend::CommitBatch(const PrefsBatch& batch, std::string& /*error*/) {
    if (batch.deleteAll) stored_.clear();
    for (const auto& [key, value] : batch.changes) {
        if (value)
            stored_[key] = *value;
        else
            stored_.erase(key);
    }
    return true;
}
