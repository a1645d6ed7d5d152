// One physics step of a shop-sized world: a floor, 100 static trigger areas (slots, counters,
// doorways), 300 kinematic items carried about, 10 dynamic bodies kept awake.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics/PhysicsServer.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Shop {
    std::unique_ptr<PhysicsServer> world = PhysicsServer::Create();
    std::vector<PhysicsHandle> items;
    std::vector<PhysicsHandle> bodies;
    int step = 0;

    explicit Shop(bool itemsInSlots) {
        PhysicsObjectDef floor;
        floor.shape = PhysicsShape::Box({40, 1, 40});
        floor.pose.position = {0, -0.5f, 0};
        world->CreateObject(floor);

        // A 10 x 10 grid of areas 2 m apart over the middle of the shop.
        for (int i = 0; i < 100; ++i) {
            PhysicsObjectDef area;
            area.shape = PhysicsShape::Box({1.2f, 1.5f, 1.2f});
            area.pose.position = {-9.0f + 2.0f * (i % 10), 0.75f, -9.0f + 2.0f * (i / 10)};
            area.isTrigger = true;
            area.userValue = 1000 + i;
            world->CreateObject(area);
        }
        for (int i = 0; i < 300; ++i) {
            PhysicsObjectDef item;
            item.shape = PhysicsShape::Box({0.3f, 0.3f, 0.3f});
            item.motion = PhysicsMotion::Kinematic;
            item.reportsEvents = true;
            item.userValue = i;
            item.pose.position = ItemPosition(i, 0, itemsInSlots);
            items.push_back(world->CreateObject(item));
        }
        for (int i = 0; i < 10; ++i) {
            PhysicsObjectDef body;
            body.shape = i % 2 ? PhysicsShape::Sphere(0.3f) : PhysicsShape::Box({0.5f, 0.5f, 0.5f});
            body.motion = PhysicsMotion::Dynamic;
            body.reportsEvents = true;
            body.pose.position = {-12.0f + 2.5f * i, 1.0f, 12.0f};
            body.userValue = 2000 + i;
            bodies.push_back(world->CreateObject(body));
        }
        for (int i = 0; i < 120; ++i) world->Step(kDt);
    }

    // Moving items circle through the grid; items in slots lie in stacks of three.
    static Vec3 ItemPosition(int i, int step, bool inSlots) {
        if (inSlots) {
            int slot = i / 3;
            return {-9.0f + 2.0f * (slot % 10), 0.15f + 0.3f * (i % 3), -9.0f + 2.0f * (slot / 10)};
        }
        float t = step * kDt;
        float radius = 2.0f + 0.025f * i;
        float angle = 0.02f * i + t * (0.5f + 0.002f * i);
        return {radius * std::cos(angle), 0.6f + 0.3f * std::sin(t + i), radius * std::sin(angle)};
    }

    void Step(bool itemsMove) {
        ++step;
        if (itemsMove) {
            for (int i = 0; i < int(items.size()); ++i) {
                PhysicsPose pose;
                pose.position = ItemPosition(i, step, false);
                world->SetPose(items[i], pose);
            }
        }
        if (step % 60 == 0)
            for (PhysicsHandle b : bodies) world->AddVelocityChange(b, {1.5f, 3.0f, -0.5f});
        world->Step(kDt);
    }
};

void Report(benchmark::State& state, const Shop& shop, double events, double steps) {
    PhysicsStats st = shop.world->Stats();
    state.counters["pairs"] = st.broadphasePairs;
    state.counters["manifolds"] = st.manifolds;
    state.counters["events/step"] = events / steps;
}

void BM_ShopStep_ItemsCarried(benchmark::State& state) {
    Shop shop(false);
    double events = 0, steps = 0;
    for (auto _ : state) {
        shop.Step(true);
        events += double(shop.world->Events().size());
        ++steps;
    }
    Report(state, shop, events, steps);
}
BENCHMARK(BM_ShopStep_ItemsCarried)->Unit(benchmark::kMicrosecond);

// Items lying still in slots overlap their slot and each other; only the slots see them.
void BM_ShopStep_ItemsInSlots(benchmark::State& state) {
    Shop shop(true);
    double events = 0, steps = 0;
    for (auto _ : state) {
        shop.Step(false);
        events += double(shop.world->Events().size());
        ++steps;
    }
    Report(state, shop, events, steps);
}
BENCHMARK(BM_ShopStep_ItemsInSlots)->Unit(benchmark::kMicrosecond);

}  // namespace
