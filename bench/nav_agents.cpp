// What the navigation components add on top of the server: finding and baking a tiled shop
// floor from its colliders when a scene loads, one navigation update of 30 walking agents
// (field sync, crowd, poses written on the floor), and the floor lookup behind each pose.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavigationService.h"
#include "platform/physics/BoxCollider.h"

namespace {

constexpr int kGround = 1;
constexpr int kObstacle = 2;

void AddBox(Vec3 center, Vec3 size, int layer, bool active = true) {
    GameObject* go = GameObject::Create("Box");
    go->SetLayer(layer);
    go->transform()->SetPosition(center);
    go->AddComponent<BoxCollider>()->size = size;
    go->SetActive(active);
}

// A 40 x 40 m floor of `tiles` x `tiles` slabs (every other row not bought yet, so
// inactive) with 16 counters and tables on it, and the surface that bakes it.
NavMeshSurface* BuildShop(int tiles) {
    World::Clear();
    Layers::Reset();
    Layers::SetName(kGround, "Ground");
    Layers::SetName(kObstacle, "Obstacle");
    const float tile = 40.0f / static_cast<float>(tiles);
    for (int i = 0; i < tiles; ++i)
        for (int j = 0; j < tiles; ++j)
            AddBox({-20 + tile * (static_cast<float>(i) + 0.5f), -0.1f, -20 + tile * (static_cast<float>(j) + 0.5f)},
                   {tile, 0.2f, tile}, kGround, j % 2 == 0);
    for (int i = 0; i < 16; ++i)
        AddBox({-15.0f + (i % 4) * 10.0f, 0.5f, -15.0f + (i / 4) * 10.0f},
               i % 2 ? Vec3{4, 1, 1} : Vec3{1.5f, 1, 1.5f}, kObstacle);
    auto* surface = GameObject::Create("Navigation")->AddComponent<NavMeshSurface>();
    surface->layers = {"Ground"};
    surface->obstacleLayers = {"Obstacle"};
    return surface;
}

void BM_BakeTiledShop(benchmark::State& state) {
    NavMeshSurface* surface = BuildShop(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(surface->Bake());
    state.counters["colliders"] = static_cast<double>(World::FindObjectsOfType<Collider>(true).size());
    World::Clear();
}
BENCHMARK(BM_BakeTiledShop)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Walkers crossing the shop back and forth, as in the server's crowd benchmark, but
// through the components: compare with BM_CrowdUpdate in bench_nav_bake.
void BM_AgentsUpdate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BuildShop(10)->Bake();
    std::vector<NavAgent*> agents;
    std::vector<Vec3> ends[2];
    for (int i = 0; i < count; ++i) {
        const float lane = -18.0f + 36.0f * static_cast<float>(i) / static_cast<float>(count);
        ends[0].push_back({lane, 0, -18});
        ends[1].push_back({-lane, 0, 18});
        GameObject* go = GameObject::Create("Walker");
        go->transform()->SetPosition(ends[0].back());
        agents.push_back(go->AddComponent<NavAgent>());
        agents.back()->SetDestination(ends[1].back());
    }
    NavigationService& nav = *NavigationService::Current();
    std::vector<int> heading(count, 1);
    for (auto _ : state) {
        nav.PreLateUpdate(1.0f / 60.0f);
        state.PauseTiming();
        for (int i = 0; i < count; ++i) {
            if (agents[i]->velocity() == Vec3::Zero() && !agents[i]->pathPending()) {
                heading[i] = 1 - heading[i];
                agents[i]->SetDestination(ends[heading[i]][i]);
            }
        }
        state.ResumeTiming();
    }
    World::Clear();
}
BENCHMARK(BM_AgentsUpdate)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_FloorSnap(benchmark::State& state) {
    BuildShop(static_cast<int>(state.range(0)))->Bake();
    const NavFloor& floor = NavigationService::Current()->Floor();
    int i = 0;
    for (auto _ : state) {
        const Vec3 p{-19.0f + static_cast<float>(i % 38), 0.05f, -19.0f + static_cast<float>(i / 38 % 38)};
        benchmark::DoNotOptimize(floor.Snap(p));
        ++i;
    }
    World::Clear();
}
BENCHMARK(BM_FloorSnap)->Arg(1)->Arg(10)->Arg(20);

}  // namespace
