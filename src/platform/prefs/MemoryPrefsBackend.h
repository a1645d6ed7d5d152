#pragma once
// Keeps committed preferences in the process only: the default before a file is opened,
// and the store unit tests use.
#include <map>
#include <string>

#include "platform/prefs/IPrefsBackend.h"

class MemoryPrefsBackend final : public IPrefsBackend {
public:
    bool LoadAll(std::map<std::string, int>& out, std::string& error) override;
    bool CommitBatch(const PrefsBatch& batch, std::string& error) override;

private:
    std::map<std::string, int> stored_;
};
