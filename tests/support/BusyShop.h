#pragma once
// The busy shop, shared by the benchmark that measures it and the test that counts its
// allocations: the default level with every area bought and twelve workers, loaded from a
// store the automatic player built, and played on headless by the automatic player.
//
// The store is prepared once per program run in a temporary folder: the real game runs
// headless with the automatic player, a finger pressing the cash key (C) through a scripted
// input whenever the wallet runs low (once the tutorial is over), until every cash area is
// paid and every hire button bought, and on; the store is kept two and eight minutes after
// that. Each launch then starts the game afresh on a copy of a kept store, as a returning
// player would.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "customers/Customer_Car.h"
#include "customers/Customer_Person.h"
#include "customers/UIManager.h"
#include "frame/LevelLoad.h"
#include "items/Item.h"
#include "platform/app/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/nav/NavigationService.h"
#include "platform/physics/PhysicsService.h"
#include "platform/prefs/Prefs.h"
#include "spending/CashArea.h"
#include "support/EngineReset.h"
#include "tutorial/TutorialManager.h"
#include "workers/ShopButton_WorkerSpawn.h"
#include "workers/Worker.h"
#include "workers/WorkerStation.h"

namespace BusyShop {

namespace fs = std::filesystem;

inline constexpr float kDt = Engine::kHeadlessFrameTime;
inline constexpr unsigned kSeed = 3;
inline constexpr int kWorkers = 12;
// The wallet the cash key keeps topped up while the store is prepared: more than any
// single purchase, so the automatic player never waits for money.
inline constexpr int kRich = 3000;
// Game time the preparation runs for at most, and the moments after everything is bought
// when the store is kept: two minutes on the house is full of customers and their queues,
// eight minutes on the containers have filled up with the items of a shop in full swing.
// A frame costs quite different amounts at the two (who stands in which trigger area).
inline constexpr float kPrepareLimitSeconds = 1500;
inline constexpr float kSnapshotSeconds[] = {120, 480};
inline constexpr int kSnapshots = 2;
// Play after a launch before anything is measured: the house fills up with customers and
// cars, and the pools grow to the most the shop ever has out at once (the soak sees them
// level off within ten minutes), so what is measured is the shop's steady state.
inline constexpr float kWarmUpSeconds = 600;

// ---- who is in the shop ----
struct Population {
    int workers = 0, customers = 0, cars = 0, items = 0, agents = 0;
    int areasPaid = 0, areas = 0, hiresBought = 0, hires = 0;
    int bodies = 0, pairs = 0, manifolds = 0;  // in the physics world
};

inline Population Count() {
    Population p;
    p.workers = int(World::FindObjectsOfType<Worker>().size());
    p.customers = int(World::FindObjectsOfType<Customer_Person>().size());
    p.cars = int(World::FindObjectsOfType<Customer_Car>().size());
    p.items = int(World::FindObjectsOfType<Item>().size());
    if (NavigationService* nav = NavigationService::Current()) p.agents = nav->Server().AgentCount();
    for (CashArea* a : World::FindObjectsOfType<CashArea>(true)) {
        ++p.areas;
        p.areasPaid += a->Closed ? 1 : 0;
    }
    for (ShopButton_WorkerSpawn* b : World::FindObjectsOfType<ShopButton_WorkerSpawn>(true)) {
        ++p.hires;
        p.hiresBought += b->IsMaxed ? 1 : 0;
    }
    const PhysicsStats physics = PhysicsService::Get().Server().Stats();
    p.bodies = physics.objectsInWorld;
    p.pairs = physics.broadphasePairs;
    p.manifolds = physics.manifolds;
    return p;
}

inline void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kDt);
}
inline int FramesOf(float seconds) { return int(seconds / kDt + 0.5f); }

// A clean engine on the store at `store`, the level started with the automatic player.
inline bool Launch(const fs::path& store, std::string& error) {
    Engine::Shutdown();
    ResetEngineState();
    Input::Reset();
    Input::SetScreenSize(Input::kDefaultWidth, Input::kDefaultHeight);
    Random::Seed(kSeed);
    Audio::Start(false);
    Engine::SetAutoplay(true);
    if (!Prefs::OpenFile(store.string())) return error = "cannot open the store " + store.string(), false;
    if (!Engine::Open(COFFEE_SOURCE_LEVELS))
        return error = "the default level does not open: " +
                       (Engine::Problems().empty() ? std::string() : Engine::Problems()[0]),
               false;
    if (!Engine::Start(0)) return error = "the default level does not start", false;
    Frames(3);
    return true;
}

inline void Close() {
    Engine::Shutdown();
    Engine::SetAutoplay(false);
    Audio::Shutdown();
    Input::Reset();
    Prefs::UseMemory();
}

// The store of a shop with everything bought, made once per run.
class Store {
public:
    static const Store& Get() {
        static Store store;
        return store;
    }
    ~Store() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    const std::string& Error() const { return error_; }
    // A copy of the store as it was at snapshot `moment`, for one benchmark to play on.
    fs::path Copy(const std::string& name, int moment) const {
        const fs::path to = dir_ / (name + ".db");
        CopyStore(Snapshot(moment), to);
        return to;
    }

private:
    Store() {
        char pattern[] = "/tmp/coffee-busy-XXXXXX";
        if (!mkdtemp(pattern)) {
            error_ = "no temporary folder";
            return;
        }
        dir_ = pattern;
        file_ = dir_ / "prepared.db";
        Log::Capture quiet;
        if (Launch(file_, error_)) Prepare();
        Close();
    }

    fs::path Snapshot(int moment) const { return dir_ / ("snapshot-" + std::to_string(moment) + ".db"); }
    // The store file with its write-ahead log, which holds the latest commits until SQLite
    // folds them into the file; copied between frames, when nothing is being written.
    static void CopyStore(const fs::path& from, const fs::path& to) {
        for (const char* part : {"", "-wal"}) {
            const fs::path source(from.string() + part), target(to.string() + part);
            std::error_code ec;
            fs::remove(target, ec);
            if (fs::exists(source)) fs::copy_file(source, target, ec);
        }
    }

    void Prepare() {
        ScriptedInput finger;  // a second hand beside the automatic player's, on the cash key
        float boughtAt = -1;
        int kept = 0;
        for (int frame = 0; frame < FramesOf(kPrepareLimitSeconds); ++frame) {
            // Not during the tutorial: with the wallet filled from the start the automatic
            // player never got past the tutorial's tree step, so the key waits for its end.
            if (!TutorialManager::IsInTutorial && finger.Idle() && UIManager::Instance &&
                UIManager::Instance->CoinAmount < kRich)
                finger.KeyPress(Key::C);
            finger.Pump();
            Engine::Frame(kDt);
            if (frame % 60 != 0) continue;
            const float t = float(frame) * kDt;
            if (boughtAt < 0) {
                const Population p = Count();
                if (p.areas > 0 && p.areasPaid == p.areas && p.hiresBought == p.hires) boughtAt = t;
            } else if (t - boughtAt >= kSnapshotSeconds[kept]) {
                LevelLoad::RaiseSaveEvents();
                Prefs::Commit();
                CopyStore(file_, Snapshot(kept));
                if (++kept == kSnapshots) break;
            }
        }
        if (boughtAt < 0) {
            const Population p = Count();
            error_ = "the automatic player did not buy everything within " +
                     std::to_string(int(kPrepareLimitSeconds)) + " s (" + std::to_string(p.areasPaid) + " of " +
                     std::to_string(p.areas) + " areas, " + std::to_string(p.hiresBought) + " of " +
                     std::to_string(p.hires) + " hires)";
            return;
        }
        if (kept < kSnapshots) error_ = "the preparation ran out of time before its last snapshot";
    }

    fs::path dir_, file_;
    std::string error_;
};

// The level has two hire buttons per kind of worker, eight in all; the shop at its busiest
// runs twelve, so the rest are hired through the worker station's own hiring call, one of
// each kind, as its buttons do. Those extra hires are not saved, so every launch makes them.
inline void HireUpTo(int workers) {
    WorkerStation* station = WorkerStation::Instance.Get();
    if (!station) return;
    static constexpr WorkerType kKinds[] = {WorkerType::Cashier, WorkerType::CoffeeShop,
                                            WorkerType::DriveThroughService, WorkerType::FruitBearer};
    for (int i = int(World::FindObjectsOfType<Worker>().size()); i < workers; ++i)
        station->SpawnWorker(kKinds[i % 4]);
}

// A copy of the busy store at snapshot `moment` (0 or 1), launched with the automatic player
// and played on until the house is full and the pools have grown; the store is prepared
// first if this is the first launch of the run. On failure `error` says why and the engine
// is closed again.
inline bool LaunchBusy(const std::string& name, int moment, std::string& error) {
    const Store& store = Store::Get();
    error = store.Error();
    if (error.empty() && Launch(store.Copy(name, moment), error)) {
        Frames(FramesOf(1));  // the shop re-hires what was bought
        HireUpTo(kWorkers);
        Frames(FramesOf(kWarmUpSeconds));
        return true;
    }
    Close();
    return false;
}

// Counts the level's save events: the frame of an autosave (every few seconds) writes the
// store, and the engine's allocation test leaves such frames out as well.
class SaveWatch : public Behaviour {
public:
    int saves = 0;
    void Saved() { ++saves; }
};

}  // namespace BusyShop
