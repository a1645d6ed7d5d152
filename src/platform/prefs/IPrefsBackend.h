#pragma once
// Where committed preferences live. The Prefs facade keeps the working copy in memory and
// hands a backend only whole batches, so a backend needs two operations and nothing else.
#include <map>
#include <string>

#include "platform/prefs/PrefsBatch.h"

class IPrefsBackend {
public:
    virtual ~IPrefsBackend() = default;

    /// Fills `out` with every stored key as of the last successful commit. Returns false
    /// and says why in `error` when the store cannot be read.
    virtual bool LoadAll(std::map<std::string, int>& out, std::string& error) = 0;

    /// Applies the whole batch or none of it. Returns false and says why in `error` when
    /// nothing was applied; the stored state is then what it was before the call.
    virtual bool CommitBatch(const PrefsBatch& batch, std::string& error) = 0;
};
