// Navigation costs the player would feel: baking a shop-sized floor when a scene loads, one
// frame of a crowd of 30 walkers, and nearest-walkable-point lookups.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/nav/RecastNav.h"

namespace {

// A 40 x 40 m floor with counters and tables scattered over it.
NavBakeSource ShopFloor() {
    NavBakeSource source;
    NavBox floor;
    // The slab is 0.2 thick and centred at -0.1, which puts its top face at y = 0.
    floor.world = Mat4::Translate({0, -0.1f, 0});
    floor.size = {40, 0.2f, 40};
    source.boxes.push_back(floor);
    // The blocks form a 4 x 4 grid 10 m apart, each turned 20 degrees further than the one before.
    // For i = 6 the column is 2 and the row 1, giving x = 5, z = -5 and a turn of 120 degrees.
    for (int i = 0; i < 16; ++i) {
        NavBox block;
        const float x = -15.0f + (i % 4) * 10.0f;
        const float z = -15.0f + (i / 4) * 10.0f;
        block.world = Mat4::TRS({x, 0.5f, z}, Quat::Euler(0, i * 20.0f, 0), Vec3::One());
        block.size = i % 2 ? Vec3{4, 1, 1} : Vec3{1.5f, 1, 1.5f};
        block.walkable = false;
        source.boxes.push_back(block);
    }
    return source;
}

void BM_BakeShopFloor(benchmark::State& state) {
    const NavBakeSource source = ShopFloor();
    NavBakeSettings settings;
    // The argument is in centimetres because benchmark arguments are integers: 30 becomes a cell
    // of 0.3 m.
    settings.cellSize = static_cast<float>(state.range(0)) / 100.0f;
    auto nav = CreateRecastNav();
    for (auto _ : state) benchmark::DoNotOptimize(nav->Bake(source, settings));
    state.counters["triangles"] = static_cast<double>(nav->MeshTriangles().size() / 3);
}
BENCHMARK(BM_BakeShopFloor)->Arg(30)->Arg(20)->Unit(benchmark::kMillisecond);

// Walkers going back and forth across the shop, each between its own two points.
void BM_CrowdUpdate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto nav = CreateRecastNav();
    nav->Bake(ShopFloor());
    std::vector<NavAgentId> agents;
    std::vector<Vec3> ends[2];
    for (int i = 0; i < count; ++i) {
        // The far end mirrors the near one, so all the lanes cross at the middle of the floor.
        // With 30 walkers, number 10 goes from x = -6 to x = 6.
        const float lane = -18.0f + 36.0f * static_cast<float>(i) / static_cast<float>(count);
        ends[0].push_back({lane, 0, -18});
        ends[1].push_back({-lane, 0, 18});
        agents.push_back(nav->AddAgent(ends[0].back()));
        nav->SetDestination(agents.back(), ends[1].back());
    }
    // Index of the end each walker is heading for. It starts at 1 because the first destination
    // was ends[1].
    std::vector<int> heading(count, 1);
    for (auto _ : state) {
        nav->Update(1.0f / 60.0f);
        // Finding arrivals and sending walkers back is kept out of the measured time.
        state.PauseTiming();
        for (int i = 0; i < count; ++i) {
            // Standing still is not enough to count as arrived: a walker whose path is still
            // pending may have no velocity either.
            if (nav->Velocity(agents[i]) == Vec3::Zero() && !nav->PathPending(agents[i])) {
                heading[i] = 1 - heading[i];
                nav->SetDestination(agents[i], ends[heading[i]][i]);
            }
        }
        state.ResumeTiming();
    }
    state.counters["capacity"] = nav->CrowdCapacity();
}
BENCHMARK(BM_CrowdUpdate)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_SamplePosition(benchmark::State& state) {
    auto nav = CreateRecastNav();
    nav->Bake(ShopFloor());
    const float radius = static_cast<float>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        // Probes sweep a 38 x 38 grid of points 1 m apart and start over after 1444. For i = 40
        // the point is x = -17, z = -18.
        const Vec3 probe{-19.0f + static_cast<float>(i % 38), 0.5f, -19.0f + static_cast<float>(i / 38 % 38)};
        benchmark::DoNotOptimize(nav->SamplePosition(probe, radius));
        ++i;
    }
}
BENCHMARK(BM_SamplePosition)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace
