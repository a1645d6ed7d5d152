// The tutorial's pointer while a step runs: each iteration is one frame of a world holding
// the player, the tutorial and its running step, so what it costs is the line's two ends and
// the marker following the step.
//   TutorialPointer/0  the step stands still (a cash area): the marker's node is left alone;
//   TutorialPointer/1  the step moves every frame (the first customer walking to its seat).
// The counters give what a frame takes from the heap once warm.
#include <benchmark/benchmark.h>

#include "items/CarryData_Column.h"
#include "items/CarryData_Line.h"
#include "platform/core/DelayedCalls.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "player/PlayerController.h"
#include "tutorial/TutorialManager.h"
#define COFFEE_COUNT_HEAP
#include "support/HeapCounter.h"

namespace {

// A step that begins as soon as it is asked and, when `walks`, moves a little every frame.
class WalkingStep : public Behaviour, public ITutorialTarget {
public:
    bool walks = false;
    Vec3 BasePoint() const override { return transform()->Position(); }
    Vec2 PointerAreaSize() const override { return {2, 2}; }
    void OnTutorialTargeted() override { OnTutorialStart.Raise(); }
    void TutorialPrepare() override {}
    void Update() override {
        if (walks) transform()->SetPosition(transform()->Position() + Vec3{0.01f, 0, 0.02f});
    }
};

void Scene(bool walks) {
    World::Clear();
    DelayedCalls::Clear();
    Routines::Clear();
    Time::Reset();
    FrameLoop::ResetClock();
    Prefs::UseMemory();
    TutorialManager::IsInTutorial = false;

    GameObject* root = GameObject::Create("Player");
    root->SetActive(false);
    auto* back = GameObject::Create("Back", root->transform())->AddComponent<CarryData_Column>();
    back->CarryType = ItemCarryType::Back;
    back->ColumnCount = 3;
    back->CapacityLevels = {6};
    auto* hand = GameObject::Create("Hand", root->transform())->AddComponent<CarryData_Line>();
    hand->CarryType = ItemCarryType::Hand;
    hand->ColumnMax = 4;
    hand->CapacityLevels = {4};
    root->AddComponent<PlayerController>()->RawCarryDatas = {back, hand};
    root->SetActive(true);

    auto* step = GameObject::Create("Step")->AddComponent<WalkingStep>();
    step->walks = walks;
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    auto* marker = GameObject::Create("Marker")->AddComponent<SpriteRenderer>();
    marker->sliced = true;
    GameObject* go = GameObject::CreateDetached("Tutorial");
    auto* manager = go->AddComponent<TutorialManager>();
    manager->ShowTutorial = true;
    manager->TutorialTargets = {step};
    manager->ArrowLine = line;
    manager->AreaObject = marker;
    World::Place(go);
}

void BM_TutorialPointer(benchmark::State& state) {
    Log::Capture quiet;  // no stick and no body on this player
    Scene(state.range(0) == 1);
    for (int i = 0; i < 60; ++i) FrameLoop::Frame(1.0f / 60);
    if (!TutorialManager::IsInTutorial) {
        state.SkipWithError("the tutorial does not run");
        return;
    }
    HeapCounter::Scope heap;
    for (auto _ : state) FrameLoop::Frame(1.0f / 60);
    heap.Pause();
    if (HeapCounter::kCounts) {
        const double frames = double(state.iterations());
        state.counters["allocsPerFrame"] = double(heap.Allocations()) / frames;
        state.counters["bytesPerFrame"] = double(heap.Bytes()) / frames;
    }
    World::Clear();
    TutorialManager::IsInTutorial = false;
}
BENCHMARK(BM_TutorialPointer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
