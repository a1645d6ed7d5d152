// The shop far past its busiest: 200 walkers on the navigation mesh and 1,000 items, through
// the scene objects and the whole frame loop (scripts, physics, navigation), one frame of
// 1/60 s an iteration. Walkers are NavAgents with a kinematic capsule, as customers are,
// crossing a 40 x 40 m floor with 16 counters and tables and heading back once they
// arrive; 100 trigger areas stand on the floor and hear every walker and item that enters.
//   /0  items flying: every item follows its own arc, moved by its script, collider off as
//       a flying item's is;
//   /1  items stacked: every item lies still, collider on, five high in the areas.
// Counters: the objects in the physics world, pairs, agents, the trigger messages a frame
// and what a frame takes from the heap once warm.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/DelayedCalls.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavigationService.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsService.h"
#include "platform/physics/Rigidbody.h"
#include "support/EngineReset.h"
#define COFFEE_COUNT_HEAP
#include "support/HeapCounter.h"

// Walks its lane to one end and back, again and again.
class StressWalker : public Behaviour {
    COFFEE_COMPONENT(StressWalker, Behaviour)
    Vec3 ends[2];
    int heading = 1;
    NavAgent* agent = nullptr;
    void Update() override {
        if (agent->velocity() == Vec3::Zero() && !agent->pathPending()) {
            heading = 1 - heading;
            agent->SetDestination(ends[heading]);
        }
    }
};
REGISTER_COMPONENT(StressWalker)
void StressWalker::Reflect(TypeBuilder<StressWalker>&) {}

// An item thrown from holder to holder: a loop of arcs around the shop.
class StressFlyer : public Behaviour {
    COFFEE_COMPONENT(StressFlyer, Behaviour)
    int index = 0;
    void Update() override {
        const float t = Time::GameTime();
        const float i = float(index);
        const float radius = 2.0f + 0.017f * i;
        const float angle = 0.013f * i + t * (0.5f + 0.001f * i);
        transform()->SetPosition({radius * std::cos(angle), 1.0f + 0.8f * std::fabs(std::sin(2 * t + i)),
                                  radius * std::sin(angle)});
    }
};
REGISTER_COMPONENT(StressFlyer)
void StressFlyer::Reflect(TypeBuilder<StressFlyer>&) {}

// What an area does with its messages, minus the game: count them.
class StressArea : public Behaviour {
    COFFEE_COMPONENT(StressArea, Behaviour)
    static inline long heard = 0;
    void OnTriggerEnter(Collider*) override { ++heard; }
    void OnTriggerStay(Collider*) override { ++heard; }
    void OnTriggerExit(Collider*) override { ++heard; }
};
REGISTER_COMPONENT(StressArea)
void StressArea::Reflect(TypeBuilder<StressArea>&) {}

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWalkers = 200, kItems = 1000, kAreas = 100;
constexpr int kGround = 1, kObstacle = 2;

GameObject* Box(const char* name, Vec3 center, Vec3 size, int layer) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(center);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
}

Vec3 AreaPosition(int i) { return {-13.5f + 3.0f * float(i % 10), 0.75f, -13.5f + 3.0f * float(i / 10)}; }

void BuildShop(bool stacked) {
    ResetEngineState();
    Layers::Reset();
    Layers::SetName(kGround, "Ground");
    Layers::SetName(kObstacle, "Obstacle");
    Box("Floor", {0, -0.1f, 0}, {40, 0.2f, 40}, kGround);
    for (int i = 0; i < 16; ++i)
        Box("Counter", {-15.0f + float(i % 4) * 10.0f, 0.5f, -15.0f + float(i / 4) * 10.0f},
            i % 2 ? Vec3{4, 1, 1} : Vec3{1.5f, 1, 1.5f}, kObstacle);
    auto* surface = GameObject::Create("Navigation")->AddComponent<NavMeshSurface>();
    surface->layers = {"Ground"};
    surface->obstacleLayers = {"Obstacle"};
    surface->Bake();

    for (int i = 0; i < kAreas; ++i) {
        GameObject* area = Box("Area", AreaPosition(i), {1.2f, 1.5f, 1.2f}, 0);
        area->GetComponent<BoxCollider>()->isTrigger = true;
        area->AddComponent<StressArea>();
    }
    for (int i = 0; i < kWalkers; ++i) {
        const float lane = -18.0f + 36.0f * float(i) / float(kWalkers);
        GameObject* go = GameObject::CreateDetached("Walker");
        go->transform()->SetPosition({lane, 0, -18});
        go->AddComponent<Rigidbody>()->isKinematic = true;
        auto* body = go->AddComponent<CapsuleCollider>();
        body->radius = 0.3f;
        body->height = 1.8f;
        auto* walker = go->AddComponent<StressWalker>();
        walker->ends[0] = {lane, 0, -18};
        walker->ends[1] = {-lane, 0, 18};
        walker->agent = go->AddComponent<NavAgent>();
        World::Place(go);
        walker->agent->SetDestination(walker->ends[1]);
    }
    for (int i = 0; i < kItems; ++i) {
        GameObject* item = GameObject::CreateDetached("Item");
        const int slot = i / 5 % kAreas;
        const Vec3 at = AreaPosition(slot);
        // Two stacks side by side in each area.
        item->transform()->SetPosition({at.x + (i / 500 ? 0.3f : -0.3f), 0.15f + 0.3f * float(i % 5), at.z});
        item->AddComponent<Rigidbody>()->isKinematic = true;
        auto* box = item->AddComponent<BoxCollider>();
        box->size = {0.3f, 0.3f, 0.3f};
        box->SetEnabled(stacked);
        if (!stacked) item->AddComponent<StressFlyer>()->index = i;
        World::Place(item);
    }
}

void BM_StressCrowd(benchmark::State& state) {
    const bool stacked = state.range(0) == 1;
    BuildShop(stacked);
    for (int i = 0; i < 120; ++i) FrameLoop::Frame(kDt);  // paths planned, pairs made, pools grown
    StressArea::heard = 0;
    HeapCounter::Scope heap;
    for (auto _ : state) FrameLoop::Frame(kDt);
    heap.Pause();
    const double frames = double(state.iterations());
    const PhysicsStats st = PhysicsService::Get().Server().Stats();
    state.counters["inWorld"] = st.objectsInWorld;
    state.counters["pairs"] = st.broadphasePairs;
    state.counters["agents"] = NavigationService::Current()->Server().AgentCount();
    state.counters["messagesPerFrame"] = double(StressArea::heard) / frames;
    if (HeapCounter::kCounts) state.counters["allocsPerFrame"] = double(heap.Allocations()) / frames;
    World::Clear();
}
BENCHMARK(BM_StressCrowd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
