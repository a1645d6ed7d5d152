// The busy shop (tests/support/BusyShop.h): the default level with every area bought,
// twelve workers, a full house of customers and cars and a few hundred items, loaded from a
// store the automatic player built, and played on headless by the automatic player. Each
// benchmark launches the game afresh on a copy of a kept store, as a returning player would.
//
//   BusyShopFrame/N      one frame of 1/60 s on one core. The time is the frame less its
//                        render phase (which headless only gathers the scene for a null
//                        renderer): logic, physics and navigation. Counters: the shop's
//                        population, the phases' shares, the whole headless frame and so
//                        the game seconds a wall second plays, and what a frame takes from
//                        the heap once warm (all of it, and the parts Bullet and Detour ask
//                        for through their own allocation hooks).
//                        N is the kept store, 0 the earlier and 1 the later one.
//   BusyShopSave/0       the save the game makes on autosave, focus loss and quit: both
//                        save events raised and the frame's writes committed to SQLite, a
//                        second of play after the previous one (p50 and p99 as counters);
//   BusyShopSave/1       the same with every key of the store changed since the last save.
//   BusyShopWindowFrame  a frame at 540x960 in an offscreen SDL window drawn by the GL
//                        renderer (llvmpipe here), waiting for the rasteriser to finish.
// The save and the window play on the later store.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <DetourAlloc.h>
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frame/LevelLoad.h"
#include "platform/app/Engine.h"
#include "platform/app/SdlWindow.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/BulletMemory.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderService.h"
#include "support/BusyShop.h"
#define COFFEE_COUNT_HEAP
#include "support/HeapCounter.h"

namespace {

using namespace BusyShop;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- allocations inside the physics and navigation libraries, through their own hooks ----
// Bullet's hook is the engine's pooled allocator; what counts is a block it had to take
// from the heap (a pooled one is no allocation). Detour's default is malloc.
namespace LibraryHeap {
bool counting = false;
uint64_t bullet = 0, detour = 0;
void* BulletAlloc(size_t n) {
    const uint64_t before = BulletMemory::Current().heapAllocations;
    void* block = BulletMemory::Allocate(n);
    if (counting && BulletMemory::Current().heapAllocations != before) ++bullet;
    return block;
}
void BulletFree(void* p) { BulletMemory::Free(p); }
void* DetourAlloc(size_t n, dtAllocHint) {
    if (counting) ++detour;
    return std::malloc(n);
}
void DetourFree(void* p) { std::free(p); }
// Memory either side handed out before the hooks went in is freed correctly through them:
// the pools give anything not theirs back to the heap, and Detour's default is free.
void Install() {
    BulletMemory::Install();  // first, so the first physics world does not put it back over ours
    btAlignedAllocSetCustom(BulletAlloc, BulletFree);
    dtAllocSetCustom(DetourAlloc, DetourFree);
}
}  // namespace LibraryHeap

// Who was in the shop over the measured frames, counted once a second of play: the means,
// and the most customers, cars and items at any one count.
class PopulationSampler {
public:
    static constexpr int kEvery = 60;  // frames
    void Add(const Population& p) {
        ++samples_;
        const int values[] = {p.workers, p.customers, p.cars, p.items, p.agents, p.bodies, p.pairs, p.manifolds};
        for (int i = 0; i < kValues; ++i) sum_[i] += values[i];
        maxCustomers_ = std::max(maxCustomers_, p.customers);
        maxCars_ = std::max(maxCars_, p.cars);
        maxItems_ = std::max(maxItems_, p.items);
        areasPaid_ = p.areasPaid;
        areas_ = p.areas;
    }
    void Report(benchmark::State& state) const {
        static constexpr const char* kNames[] = {"workers", "customers", "cars", "items",
                                                 "navAgents", "bodiesInWorld", "physicsPairs", "manifolds"};
        for (int i = 0; i < kValues; ++i) state.counters[kNames[i]] = samples_ ? sum_[i] / samples_ : 0;
        state.counters["maxCustomers"] = maxCustomers_;
        state.counters["maxCars"] = maxCars_;
        state.counters["maxItems"] = maxItems_;
        state.counters["areasPaid"] = areasPaid_;
        state.counters["areas"] = areas_;
    }

private:
    static constexpr int kValues = 8;
    double sum_[kValues] = {};
    int samples_ = 0, maxCustomers_ = 0, maxCars_ = 0, maxItems_ = 0, areasPaid_ = 0, areas_ = 0;
};

// A busy launch for a benchmark, which is skipped with the reason when it fails.
bool LaunchBusy(benchmark::State& state, const std::string& name, int moment) {
    std::string error;
    if (BusyShop::LaunchBusy(name, moment, error)) return true;
    state.SkipWithError(error.c_str());
    return false;
}

// Keeps this thread on the core it is running on while it lives, so a frame is measured on
// one core; the mask is given back before anything starts threads of its own (the GL driver).
class OneCore {
public:
    OneCore() {
        pinned_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        pinned_ = pinned_ && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore() {
        if (pinned_) sched_setaffinity(0, sizeof before_, &before_);
    }

private:
    cpu_set_t before_;
    bool pinned_ = false;
};

// Clocks a phase of the frame from services at both of its ends: the lowest order runs
// first in a phase and the highest last.
class PhaseClock {
public:
    PhaseClock() {
        begin_.clock = end_.clock = this;
        begin_.order = INT_MIN;
        end_.order = INT_MAX;
        end_.closes = true;
        World::AddService(&begin_);
        World::AddService(&end_);
    }
    ~PhaseClock() {
        World::RemoveService(&begin_);
        World::RemoveService(&end_);
    }
    enum Phase { kPhysics, kNavAnim, kRender, kPhases };
    double Total(Phase p) const { return total_[p]; }
    double Last(Phase p) const { return last_[p]; }
    void NewFrame() { std::fill(std::begin(last_), std::end(last_), 0.0); }
    void Reset() { std::fill(std::begin(total_), std::end(total_), 0.0); }

private:
    struct Edge final : EngineService {
        PhaseClock* clock = nullptr;
        bool closes = false;
        void FixedStep(float) override { clock->Mark(kPhysics, closes); }
        void PreLateUpdate(float) override { clock->Mark(kNavAnim, closes); }
        void Render() override { clock->Mark(kRender, closes); }
    };
    void Mark(Phase p, bool closes) {
        const Clock::time_point now = Clock::now();
        if (!closes) {
            opened_[p] = now;
            return;
        }
        const double s = Seconds(now - opened_[p]);
        total_[p] += s;
        last_[p] += s;
    }
    Edge begin_, end_;
    Clock::time_point opened_[kPhases];
    double total_[kPhases] = {};
    double last_[kPhases] = {};
};

// Log lines dropped as they are written. A capture would keep each one, an allocation the
// game itself, writing to the terminal, never makes.
struct Quiet {
    Quiet() { Log::SetSink([](Log::Level, std::string_view) {}); }
    ~Quiet() { Log::SetSink({}); }
};

void BM_BusyShopFrame(benchmark::State& state) {
    LibraryHeap::Install();
    Quiet quiet;
    const int moment = int(state.range(0));
    if (!LaunchBusy(state, "frame-" + std::to_string(moment), moment)) return;
    OneCore pin;
    PhaseClock phases;    // before the warm frames: the engine's service list grows by its two clocks
    Frames(FramesOf(2));  // warm once more on this core
    phases.Reset();
    PopulationSampler population;
    double whole = 0;
    int frame = 0;
    LibraryHeap::bullet = LibraryHeap::detour = 0;
    LibraryHeap::counting = true;
    SaveWatch* watch = GameObject::Create("SaveWatch")->AddComponent<SaveWatch>();
    LevelLoad::OnSaveData.Add(watch, &SaveWatch::Saved);
    int savesSeen = 0;
    uint64_t saveFrameAllocs = 0, otherAllocs = 0;
    int saveFrames = 0, allocatingFrames = 0;
    HeapCounter::Scope heap;
    // COFFEE_HEAP_TRACE=n keeps the call stacks of the first n allocations counted here.
    if (const char* trace = std::getenv("COFFEE_HEAP_TRACE")) heap.Trace(std::atoi(trace));
    for (auto _ : state) {
        if (frame++ % PopulationSampler::kEvery == 0) {  // counting is no part of the frame
            heap.Pause();
            LibraryHeap::counting = false;
            population.Add(Count());
            LibraryHeap::counting = true;
            heap.Resume();
        }
        phases.NewFrame();
        const uint64_t allocsBefore = heap.Allocations();
        const int tracesBefore = heap.TracesKept();
        const Clock::time_point start = Clock::now();
        Engine::Frame(kDt);
        const double s = Seconds(Clock::now() - start);
        const uint64_t took = heap.Allocations() - allocsBefore;
        if (watch->saves != savesSeen) {
            savesSeen = watch->saves;
            ++saveFrames;
            saveFrameAllocs += took;
            heap.ForgetTracesFrom(tracesBefore);  // the stacks printed are of the frames between saves
        } else {
            otherAllocs += took;
            allocatingFrames += took > 0;
        }
        whole += s;
        state.SetIterationTime(s - phases.Last(PhaseClock::kRender));
    }
    heap.Pause();
    LibraryHeap::counting = false;
    if (std::getenv("COFFEE_HEAP_TRACE")) heap.PrintTraces();
    const double frames = double(state.iterations());
    population.Report(state);
    if (HeapCounter::kCounts) {  // sanitizer builds keep their own allocators
        state.counters["allocsPerFrame"] = double(heap.Allocations()) / frames;
        state.counters["bytesPerFrame"] = double(heap.Bytes()) / frames;
        // The frames without a save, as the engine's allocation test counts them.
        state.counters["allocsPerFrameBetweenSaves"] = double(otherAllocs) / std::max(1.0, frames - saveFrames);
        state.counters["framesAllocatingBetweenSaves"] = allocatingFrames;
        state.counters["allocsPerSaveFrame"] = saveFrames ? double(saveFrameAllocs) / saveFrames : 0;
    }
    LevelLoad::OnSaveData.Remove(watch, &SaveWatch::Saved);
    state.counters["bulletAllocsPerFrame"] = double(LibraryHeap::bullet) / frames;
    state.counters["detourAllocsPerFrame"] = double(LibraryHeap::detour) / frames;
    state.counters["physics_us"] = 1e6 * phases.Total(PhaseClock::kPhysics) / frames;
    state.counters["navAnim_us"] = 1e6 * phases.Total(PhaseClock::kNavAnim) / frames;
    state.counters["renderGather_us"] = 1e6 * phases.Total(PhaseClock::kRender) / frames;
    state.counters["headlessFrame_us"] = 1e6 * whole / frames;
    state.counters["gameSecondsPerWallSecond"] = frames * double(kDt) / whole;
    Close();
}
// Arg: which snapshot, 0 two minutes and 1 eight minutes after everything was bought.
// Two minutes of play each, the same stretch of the game every run rather than as many
// frames as fit in a wall-clock budget.
BENCHMARK(BM_BusyShopFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(7200);

// p-th percentile of `samples` (sorted in place), in milliseconds.
double PercentileMs(std::vector<double>& samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const size_t i = std::min(samples.size() - 1, size_t(p * double(samples.size())));
    return 1e3 * samples[i];
}

void BM_BusyShopSave(benchmark::State& state) {
    const bool everyKey = state.range(0) == 1;
    Log::Capture quiet;
    if (!LaunchBusy(state, everyKey ? "save-all" : "save", kSnapshots - 1)) return;
    std::vector<double> samples;
    double keys = 0;
    for (auto _ : state) {
        // A second of play since the last save, unmeasured; the autosave would have come
        // round in it, so what is pending is what changed since.
        state.PauseTiming();
        Frames(FramesOf(1));
        if (everyKey)
            for (const auto& [key, value] : Prefs::All()) {
                Prefs::SetInt(key, value + 1);  // back below, so the batch holds every key
                Prefs::SetInt(key, value);
            }
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        LevelLoad::RaiseSaveEvents();
        const bool saved = Prefs::Commit();
        samples.push_back(Seconds(Clock::now() - start));
        if (!saved) {
            state.SkipWithError("the commit failed");
            break;
        }
    }
    keys = double(Prefs::All().size());
    state.counters["storeKeys"] = keys;
    state.counters["p50_ms"] = PercentileMs(samples, 0.50);
    state.counters["p99_ms"] = PercentileMs(samples, 0.99);
    state.counters["max_ms"] = 1e3 * samples.back();
    Close();
}
BENCHMARK(BM_BusyShopSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_BusyShopWindowFrame(benchmark::State& state) {
    Log::Capture quiet;
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!LaunchBusy(state, "window", kSnapshots - 1)) return;
    WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    options.frameRateCap = 0;
    std::string error;
    std::unique_ptr<SdlWindow> window = SdlWindow::Create(options, error);
    std::unique_ptr<GlRenderer> renderer = window ? GlRenderer::Create(error) : nullptr;
    if (!renderer) {
        state.SkipWithError(error.c_str());
        Close();
        return;
    }
    RenderService::SetRenderer(std::move(renderer));
    const Vec2Int size = window->DrawableSize();
    Input::SetScreenSize(size.x, size.y);
    Frames(30);  // textures, glyphs and buffers made before the measured frames
    PhaseClock phases;
    PopulationSampler population;
    double finish = 0, swap = 0;
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % PopulationSampler::kEvery == 0) {
            state.PauseTiming();
            population.Add(Count());
            state.ResumeTiming();
        }
        Engine::Frame(kDt);
        const Clock::time_point drawn = Clock::now();
        GlRenderer::Finish();
        const Clock::time_point finished = Clock::now();
        window->Swap();
        finish += Seconds(finished - drawn);
        swap += Seconds(Clock::now() - finished);
    }
    const double frames = double(state.iterations());
    population.Report(state);
    // The render phase gathers the scene and hands the draws to GL; the rasteriser's own
    // work shows up in the wait for it to finish.
    state.counters["render_ms"] = 1e3 * phases.Total(PhaseClock::kRender) / frames;
    state.counters["glFinish_ms"] = 1e3 * finish / frames;
    state.counters["swap_ms"] = 1e3 * swap / frames;
    state.counters["meshDraws"] = RenderService::Renderer().Stats().meshDraws;
    state.counters["drawCalls"] = RenderService::Renderer().DrawCallCount();
    state.counters["width"] = size.x;
    state.counters["height"] = size.y;
    state.counters["msaa"] = window->MsaaSamples();
    RenderService::SetRenderer(nullptr);  // its GL objects go while the context exists
    window.reset();
    Close();
}
BENCHMARK(BM_BusyShopWindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
