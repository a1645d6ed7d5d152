// One physics step of a shop-sized world: a floor, 100 static trigger areas (slots, counters,
// doorways), 300 kinematic items carried about, 10 dynamic bodies kept awake. Measured on
// the server alone, then through the components (Transforms synced in, events handed to
// behaviours).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsServer.h"
#include "platform/physics/PhysicsService.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

// What an area does with its messages, minus the game: count them.
class AreaCounter : public Behaviour {
    COFFEE_COMPONENT(AreaCounter, Behaviour)
    static inline long heard = 0;
    // The count is static and shared by all areas, so it gives the messages of the whole shop.
    void OnTriggerEnter(Collider*) override { ++heard; }
    void OnTriggerStay(Collider*) override { ++heard; }
    void OnTriggerExit(Collider*) override { ++heard; }
};
REGISTER_COMPONENT(AreaCounter)
void AreaCounter::Reflect(TypeBuilder<AreaCounter>&) {}

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The user values keep the kinds apart: items have 0 to 299, areas 1000 to 1099 and dynamic bodies
// 2000 to 2009.
struct Shop {
    std::unique_ptr<PhysicsServer> world = PhysicsServer::Create();
    std::vector<PhysicsHandle> items;
    std::vector<PhysicsHandle> bodies;
    int step = 0;

    explicit Shop(bool itemsInSlots) {
        PhysicsObjectDef floor;
        floor.shape = PhysicsShape::Box({40, 1, 40});
        // Half the slab's thickness below zero, so its top face is at y = 0.
        floor.pose.position = {0, -0.5f, 0};
        world->CreateObject(floor);

        // A 10 x 10 grid of areas 2 m apart over the middle of the shop.
        for (int i = 0; i < 100; ++i) {
            PhysicsObjectDef area;
            area.shape = PhysicsShape::Box({1.2f, 1.5f, 1.2f});
            // Column from i % 10, row from i / 10: area 37 stands at x = 5, z = -3. The centre is
            // at half the height, so the area reaches down to the floor.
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
            // The same formula at step 0 gives the starting place, so the first moved step
            // continues from here without a jump.
            item.pose.position = ItemPosition(i, 0, itemsInSlots);
            items.push_back(world->CreateObject(item));
        }
        for (int i = 0; i < 10; ++i) {
            PhysicsObjectDef body;
            body.shape = i % 2 ? PhysicsShape::Sphere(0.3f) : PhysicsShape::Box({0.5f, 0.5f, 0.5f});
            body.motion = PhysicsMotion::Dynamic;
            body.reportsEvents = true;
            // The row at z = 12 lies outside the grid of areas, whose outer edge is at 9.6.
            body.pose.position = {-12.0f + 2.5f * i, 1.0f, 12.0f};
            body.userValue = 2000 + i;
            bodies.push_back(world->CreateObject(body));
        }
        // Two seconds for the dropped bodies to land before anything is measured. This steps the
        // world directly, so the step counter stays at 0.
        for (int i = 0; i < 120; ++i) world->Step(kDt);
    }

    // Moving items circle through the grid; items in slots lie in stacks of three.
    static Vec3 ItemPosition(int i, int step, bool inSlots) {
        if (inSlots) {
            // Three items share a slot, 0.3 apart in height, which is exactly their edge length,
            // so they touch. Item 100 goes to slot 33 as the middle one, at x = -3, y = 0.45, z =
            // -3.
            int slot = i / 3;
            return {-9.0f + 2.0f * (slot % 10), 0.15f + 0.3f * (i % 3), -9.0f + 2.0f * (slot / 10)};
        }
        float t = step * kDt;
        // Radii run from 2 m for item 0 to about 9.5 m for item 299, which keeps the orbits over
        // the grid. Heights swing between 0.3 and 0.9. Item 100 circles at 4.5 m, starts at angle
        // 2 and turns 0.7 radians a second. Everything follows from i and step, so each run moves
        // the items the same way.
        float radius = 2.0f + 0.025f * i;
        float angle = 0.02f * i + t * (0.5f + 0.002f * i);
        return {radius * std::cos(angle), 0.6f + 0.3f * std::sin(t + i), radius * std::sin(angle)};
    }

    // Poses and pushes are applied before the world steps, so that same step already sees them.
    void Step(bool itemsMove) {
        ++step;
        if (itemsMove) {
            for (int i = 0; i < int(items.size()); ++i) {
                PhysicsPose pose;
                // Moving items take the circling path whatever the shop was built with, so
                // itemsMove belongs with a shop built with itemsInSlots false.
                pose.position = ItemPosition(i, step, false);
                world->SetPose(items[i], pose);
            }
        }
        // A push once a second keeps the dynamic bodies from coming to rest and falling asleep.
        if (step % 60 == 0)
            for (PhysicsHandle b : bodies) world->AddVelocityChange(b, {1.5f, 3.0f, -0.5f});
        world->Step(kDt);
    }
};

// Pairs and manifolds are the figures after the last step, while events are an average over all
// timed steps.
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

// The same shop as scene objects. Items carry their collider switched on (`collidersOn`) or,
// as they usually fly, switched off.
struct ComponentShop {
    // Plain pointers to objects placed in the world; they are no longer valid once the destructor
    // has cleared it.
    std::vector<GameObject*> items;
    std::vector<Rigidbody*> bodies;
    int step = 0;

    explicit ComponentShop(bool collidersOn) {
        // The components' fixed step is set to the same length that FixedStep is given below.
        Time::SetFixedDeltaTime(kDt);
        // Objects are built detached, given their components and sizes, and placed last, so they
        // enter the world fully set up.
        GameObject* floor = GameObject::CreateDetached("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
        World::Place(floor);
        for (int i = 0; i < 100; ++i) {
            GameObject* area = GameObject::CreateDetached("Area");
            area->transform()->SetPosition({-9.0f + 2.0f * (i % 10), 0.75f, -9.0f + 2.0f * (i / 10)});
            auto* box = area->AddComponent<BoxCollider>();
            box->size = {1.2f, 1.5f, 1.2f};
            box->isTrigger = true;
            area->AddComponent<AreaCounter>();
            World::Place(area);
        }
        for (int i = 0; i < 300; ++i) {
            GameObject* item = GameObject::CreateDetached("Item");
            // Borrowing the path from Shop gives both measurements the same movement, so their
            // difference comes from the component layer.
            item->transform()->SetPosition(Shop::ItemPosition(i, 0, false));
            item->AddComponent<Rigidbody>()->isKinematic = true;
            auto* box = item->AddComponent<BoxCollider>();
            box->size = {0.3f, 0.3f, 0.3f};
            box->SetEnabled(collidersOn);
            World::Place(item);
            items.push_back(item);
        }
        for (int i = 0; i < 10; ++i) {
            GameObject* body = GameObject::CreateDetached("Body");
            body->transform()->SetPosition({-12.0f + 2.5f * i, 1.0f, 12.0f});
            bodies.push_back(body->AddComponent<Rigidbody>());
            if (i % 2) body->AddComponent<SphereCollider>()->radius = 0.3f;
            else body->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
            World::Place(body);
        }
        // The physics service is stepped directly, without the frame loop, so the other services
        // add nothing to the time.
        for (int i = 0; i < 120; ++i) PhysicsService::Get().FixedStep(kDt);
    }
    // The world is global, so without this the next benchmark would step these objects along with
    // its own.
    ~ComponentShop() { World::Clear(); }

    void Step(bool itemsMove) {
        ++step;
        if (itemsMove)
            for (int i = 0; i < int(items.size()); ++i)
                items[size_t(i)]->transform()->SetPosition(Shop::ItemPosition(i, step, false));
        if (step % 60 == 0)
            for (Rigidbody* b : bodies) b->AddForce({1.5f, 3.0f, -0.5f}, ForceMode::VelocityChange);
        PhysicsService::Get().FixedStep(kDt);
    }
};

void RunComponentShop(benchmark::State& state, bool collidersOn, bool itemsMove) {
    ComponentShop shop(collidersOn);
    // Reset after the shop is built, because its 120 settling steps may already have sent
    // messages.
    AreaCounter::heard = 0;
    double steps = 0;
    for (auto _ : state) {
        shop.Step(itemsMove);
        ++steps;
    }
    // Read while the shop is still alive, since its destructor empties the world.
    PhysicsStats st = PhysicsService::Get().Server().Stats();
    state.counters["inWorld"] = st.objectsInWorld;
    state.counters["pairs"] = st.broadphasePairs;
    // Enter, stay and exit messages are counted together.
    state.counters["messages/step"] = double(AreaCounter::heard) / steps;
}

// 300 items with Rigidbody and BoxCollider moved through their Transforms every step.
void BM_ComponentShop_ItemsCarried(benchmark::State& state) { RunComponentShop(state, true, true); }
BENCHMARK(BM_ComponentShop_ItemsCarried)->Unit(benchmark::kMicrosecond);

// The usual case: flying items have their colliders off and cost nothing to sync.
void BM_ComponentShop_ItemsFlyingCollidersOff(benchmark::State& state) { RunComponentShop(state, false, true); }
BENCHMARK(BM_ComponentShop_ItemsFlyingCollidersOff)->Unit(benchmark::kMicrosecond);

// Nothing moved by code: what finding that out costs.
void BM_ComponentShop_ItemsStill(benchmark::State& state) { RunComponentShop(state, true, false); }
BENCHMARK(BM_ComponentShop_ItemsStill)->Unit(benchmark::kMicrosecond);

}  // namespace
