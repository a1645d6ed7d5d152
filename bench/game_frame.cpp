// The default level played headless, one iteration a frame of 1/60 s, as
// `coffee-idle --headless` runs it:
//   LevelFrame/0  idle: the start screen up and nobody touching it;
//   LevelFrame/1  autoplay: the bot plays through the scripted pointer, as with --autoplay.
// The counters give what a frame takes from the heap once warm (every operator new and
// malloc of the frame, counted on this thread) and how much.
//   HudText/0     the renderer's text work for the HUD's labels as the level shows them;
//   HudText/1     the same while the cash counter changes every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <variant>

#include "platform/app/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/RenderService.h"
#define COFFEE_COUNT_HEAP
#include "support/EngineReset.h"
#include "support/HeapCounter.h"

namespace {

constexpr float kDt = Engine::kHeadlessFrameTime;

// The level from a clean engine, run `warmUp` frames; false when it does not start.
bool StartLevel(bool autoplay, int warmUp) {
    Engine::Shutdown();
    ResetEngineState();
    Input::Reset();
    Input::SetScreenSize(Input::kDefaultWidth, Input::kDefaultHeight);
    Input::SetBackend(std::make_shared<ScriptedInput>());
    Prefs::UseMemory();
    Audio::Start(false);
    Engine::SetAutoplay(autoplay);
    if (!Engine::Open(COFFEE_SOURCE_LEVELS) || !Engine::Start(0)) return false;
    for (int i = 0; i < warmUp; ++i) Engine::Frame(kDt);
    return true;
}

void BM_LevelFrame(benchmark::State& state) {
    const bool autoplay = state.range(0) == 1;
    Log::Capture quiet;  // the bot's and the level's lines stay out of the report
    // Autoplay: past the start screen and a few walks, so the frames measured are play.
    if (!StartLevel(autoplay, autoplay ? 600 : 180)) {
        state.SkipWithError("the default level does not start");
        return;
    }
    HeapCounter::Scope heap;
    for (auto _ : state) Engine::Frame(kDt);
    heap.Pause();
    const double frames = double(state.iterations());
    if (HeapCounter::kCounts) {  // sanitizer builds keep their own allocators
        state.counters["allocsPerFrame"] = double(heap.Allocations()) / frames;
        state.counters["bytesPerFrame"] = double(heap.Bytes()) / frames;
    }
    state.counters["meshes"] = RenderService::Get().MeshCount();
    Engine::Shutdown();
    Engine::SetAutoplay(false);
}
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HudText(benchmark::State& state) {
    const bool ticking = state.range(0) == 1;
    Log::Capture quiet;
    if (!StartLevel(false, 30)) {
        state.SkipWithError("the default level does not start");
        return;
    }
    // The labels the HUD draws, at their places, and nothing else.
    RenderFrame frame;
    size_t counter = 0;
    for (const UiDraw& d : RenderService::LastFrame().ui)
        if (const UiText* t = std::get_if<UiText>(&d)) {
            if (t->text == "0") counter = frame.ui.size();
            frame.ui.push_back(*t);
        }
    Engine::Shutdown();
    FramePlanner planner;
    FramePlan plan;
    int cash = 0;
    for (auto _ : state) {
        if (ticking) std::get<UiText>(frame.ui[counter]).text = std::to_string(cash += 7);
        planner.Build(frame, plan);
        benchmark::DoNotOptimize(plan.overlay.data());
    }
    state.counters["texts"] = planner.Stats().uiTexts;
    state.counters["glyphVertices"] = double(plan.overlay.size());
}
BENCHMARK(BM_HudText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
