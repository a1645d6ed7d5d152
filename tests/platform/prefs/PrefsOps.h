#pragma once
// One table of write sequences made within a single frame, shared by the facade tests (what
// batch reaches the backend) and the file tests (what a reopened file holds).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsBatch.h"

struct PrefsOp {
    enum Kind { Set, SetBool, Delete, Wipe } kind;
    std::string key;
    int value = 0;
};

struct OpsCase {
    std::string name;
    std::vector<PrefsOp> ops;
    std::string batch;  ///< DescribeBatch of the one expected commit; empty: no commit at all
    std::vector<std::pair<std::string, int>> final;  ///< what the store holds afterwards
};

/// What was committed before each case's frame.
inline const std::map<std::string, int> kOpsInitial = {{"a", 1}, {"b", 2}};

inline std::string DescribeBatch(const PrefsBatch& batch) {
    std::string text = batch.deleteAll ? "wipe" : "";
    for (const auto& [key, value] : batch.changes) {
        if (!text.empty()) text += "; ";
        text += key + "=" + (value ? std::to_string(*value) : std::string("deleted"));
    }
    return text;
}

inline void ApplyOps(const std::vector<PrefsOp>& ops) {
    for (const PrefsOp& op : ops) {
        switch (op.kind) {
            case PrefsOp::Set: Prefs::SetInt(op.key, op.value); break;
            case PrefsOp::SetBool: Prefs::SetBool(op.key, op.value != 0); break;
            case PrefsOp::Delete: Prefs::DeleteKey(op.key); break;
            case PrefsOp::Wipe: Prefs::DeleteAll(); break;
        }
    }
}

inline std::vector<OpsCase> OpsCases() {
    using O = PrefsOp;
    return {
        {"NewAndChangedKeys", {{O::Set, "c", 3}, {O::Set, "a", 10}}, "a=10; c=3", {{"a", 10}, {"b", 2}, {"c", 3}}},
        {"WipeThenSets",
         {{O::Set, "c", 3}, {O::Wipe, ""}, {O::Set, "d", 4}, {O::Set, "a", 5}},
         "wipe; a=5; d=4",
         {{"a", 5}, {"d", 4}}},
        {"WipeOnly", {{O::Wipe, ""}}, "wipe", {}},
        {"WipeThenDelete", {{O::Wipe, ""}, {O::Delete, "a"}}, "wipe", {}},
        {"SetAfterWipeThenDeleted",
         {{O::Wipe, ""}, {O::Set, "a", 1}, {O::Delete, "a"}, {O::Set, "b", 9}},
         "wipe; b=9",
         {{"b", 9}}},
        {"DeleteThenSetAgain", {{O::Delete, "a"}, {O::Set, "a", 7}}, "a=7", {{"a", 7}, {"b", 2}}},
        {"DeleteCommittedKey", {{O::Delete, "b"}}, "b=deleted", {{"a", 1}}},
        {"SetThenDeleteNewKey", {{O::Set, "c", 3}, {O::Delete, "c"}}, "c=deleted", {{"a", 1}, {"b", 2}}},
        {"UnchangedWritesCommitNothing", {{O::Set, "a", 1}, {O::SetBool, "a", 1}, {O::Delete, "zz"}}, "",
         {{"a", 1}, {"b", 2}}},
        {"LastWriteWins", {{O::Set, "a", 3}, {O::Set, "a", 4}, {O::SetBool, "b", 0}}, "a=4; b=0",
         {{"a", 4}, {"b", 0}}},
    };
}
