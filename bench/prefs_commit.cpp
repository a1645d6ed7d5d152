// What a save costs on the SQLite store: one frame's batch of 200 upserts, a lookup from
// the in-memory view, and opening a store at start-up (integrity check and load included).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/Prefs.h"

namespace {

// Gives each benchmark run its own store in a fresh temporary folder, deleted when the object goes
// out of scope, so no run sees keys left by another.
class ScratchStore {
public:
    ScratchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "prefs-bench-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so afterwards pattern holds the name of the
        // folder it made.
        if (mkdtemp(pattern.data())) folder_ = pattern;
        path_ = (folder_ / "prefs.db").string();
    }
    ~ScratchStore() {
        // Moves Prefs off the file before its folder is deleted.
        Prefs::UseMemory();
        std::error_code ec;
        // The error_code overload reports failure in ec instead of throwing out of a destructor.
        std::filesystem::remove_all(folder_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::string path_;
};

// Names depend only on the index, so Keys(400) starts with the same 200 names as Keys(200).
std::vector<std::string> Keys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("bench.station." + std::to_string(i) + ".level");
    return keys;
}

void BM_Commit200Upserts(benchmark::State& state) {
    ScratchStore store;
    if (!Prefs::OpenFile(store.Path())) state.SkipWithError("cannot open the store");
    const auto keys = Keys(200);
    int value = 0;
    for (auto _ : state) {
        // A new value each pass, so every upsert changes what the last batch stored.
        ++value;
        for (const auto& key : keys) Prefs::SetInt(key, value);
        if (!Prefs::Commit()) state.SkipWithError("commit failed");
    }
    // Counts upserts, not commits: 10 iterations report 2000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_Commit200Upserts)->Unit(benchmark::kMillisecond);

void BM_GetInt(benchmark::State& state) {
    ScratchStore store;
    Prefs::OpenFile(store.Path());
    const auto keys = Keys(200);
    for (size_t i = 0; i < keys.size(); ++i) Prefs::SetInt(keys[i], static_cast<int>(i));
    Prefs::Commit();
    const bool hit = state.range(0) != 0;
    const auto missing = Keys(400);
    size_t i = 0;
    for (auto _ : state) {
        // With i = 205 a hit reads station 5 and a miss asks for station 205, which was not
        // stored.
        const std::string& key = hit ? keys[i % 200] : missing[200 + i % 200];
        benchmark::DoNotOptimize(Prefs::GetInt(key, -1));
        ++i;
    }
    state.SetLabel(hit ? "present key" : "missing key");
}
BENCHMARK(BM_GetInt)->Arg(1)->Arg(0);

void BM_OpenStore(benchmark::State& state) {
    ScratchStore store;
    Prefs::OpenFile(store.Path());
    for (const auto& key : Keys(static_cast<int>(state.range(0)))) Prefs::SetInt(key, 1);
    // Closed before timing, so each iteration pays for a full open and close of the filled file.
    Prefs::Close();
    for (auto _ : state) {
        if (!Prefs::OpenFile(store.Path())) state.SkipWithError("cannot open the store");
        Prefs::Close();
    }
    state.SetLabel(std::to_string(state.range(0)) + " keys");
}
BENCHMARK(BM_OpenStore)->Arg(200)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
