// Our physics layer against Bullet driven by hand, one step of the same shop-sized world in
// each: a floor, 100 static trigger areas (slots, counters, doorways), 300 kinematic item
// boxes carried about, 24 kinematic capsules walking (people) and 10 dynamic bodies kicked
// every second. Both sides step with one variable step of 1/60 s, the same shapes,
// friction, damping, sleep thresholds and pair groups; the hand-driven side collects what
// a game needs from a step too, the trigger pairs touching and the bodies that hit, by
// walking Bullet's manifolds, so the difference is what our layer adds: handles, checks,
// trigger enter/stay/exit bookkeeping and events.
//   /0  items carried: every item and person moved each step;
//   /1  items in slots: only the people move, the items lie stacked three high in the areas.
// Both sides take Bullet's memory from the engine's block pools (BulletMemory), put in before
// either runs, so the order the benchmarks run in changes nothing.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics/BulletMemory.h"
#include "platform/physics/PhysicsServer.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kAreas = 100, kItems = 300, kPeople = 24, kBodies = 10;

// ---- the scene, as plain values both sides build from ----
Vec3 AreaPosition(int i) { return {-9.0f + 2.0f * float(i % 10), 0.75f, -9.0f + 2.0f * float(i / 10)}; }
constexpr Vec3 kAreaSize{1.2f, 1.5f, 1.2f};
constexpr Vec3 kItemSize{0.3f, 0.3f, 0.3f};
constexpr float kPersonRadius = 0.3f, kPersonHeight = 1.8f;

Vec3 ItemPosition(int i, int step, bool inSlots) {
    if (inSlots) {
        const int slot = i / 3;
        return {-9.0f + 2.0f * float(slot % 10), 0.15f + 0.3f * float(i % 3), -9.0f + 2.0f * float(slot / 10)};
    }
    const float t = float(step) * kDt;
    const float radius = 2.0f + 0.025f * float(i);
    const float angle = 0.02f * float(i) + t * (0.5f + 0.002f * float(i));
    return {radius * std::cos(angle), 0.6f + 0.3f * std::sin(t + float(i)), radius * std::sin(angle)};
}
// People walk lanes up and down the shop, through the areas.
Vec3 PersonPosition(int i, int step) {
    const float t = float(step) * kDt;
    return {-11.0f + float(i), 0.9f, 10.0f * std::sin(0.4f * t + 0.7f * float(i))};
}
Vec3 BodyPosition(int i) { return {-12.0f + 2.5f * float(i), 1.0f, 12.0f}; }
constexpr Vec3 kKick{1.5f, 3.0f, -0.5f};

// ---- ours ----
struct OurShop {
    std::unique_ptr<PhysicsServer> world = PhysicsServer::Create();
    std::vector<PhysicsHandle> items, people, bodies;
    int step = 0;
    size_t events = 0;

    explicit OurShop(bool inSlots) {
        PhysicsObjectDef floor;
        floor.shape = PhysicsShape::Box({40, 1, 40});
        floor.pose.position = {0, -0.5f, 0};
        world->CreateObject(floor);
        for (int i = 0; i < kAreas; ++i) {
            PhysicsObjectDef area;
            area.shape = PhysicsShape::Box(kAreaSize);
            area.pose.position = AreaPosition(i);
            area.isTrigger = true;
            world->CreateObject(area);
        }
        for (int i = 0; i < kItems; ++i) {
            PhysicsObjectDef item;
            item.shape = PhysicsShape::Box(kItemSize);
            item.motion = PhysicsMotion::Kinematic;
            item.reportsEvents = true;
            item.pose.position = ItemPosition(i, 0, inSlots);
            items.push_back(world->CreateObject(item));
        }
        for (int i = 0; i < kPeople; ++i) {
            PhysicsObjectDef person;
            person.shape = PhysicsShape::Capsule(kPersonRadius, kPersonHeight);
            person.motion = PhysicsMotion::Kinematic;
            person.reportsEvents = true;
            person.pose.position = PersonPosition(i, 0);
            people.push_back(world->CreateObject(person));
        }
        for (int i = 0; i < kBodies; ++i) {
            PhysicsObjectDef body;
            body.shape = i % 2 ? PhysicsShape::Sphere(0.3f) : PhysicsShape::Box({0.5f, 0.5f, 0.5f});
            body.motion = PhysicsMotion::Dynamic;
            body.reportsEvents = true;
            body.pose.position = BodyPosition(i);
            bodies.push_back(world->CreateObject(body));
        }
    }
    void Step(bool itemsMove) {
        ++step;
        PhysicsPose pose;
        if (itemsMove)
            for (int i = 0; i < kItems; ++i) {
                pose.position = ItemPosition(i, step, false);
                world->SetPose(items[size_t(i)], pose);
            }
        for (int i = 0; i < kPeople; ++i) {
            pose.position = PersonPosition(i, step);
            world->SetPose(people[size_t(i)], pose);
        }
        if (step % 60 == 0)
            for (PhysicsHandle b : bodies) world->AddVelocityChange(b, kKick);
        world->Step(kDt);
        events += world->Events().size();
    }
    void Report(benchmark::State& state) const {
        const PhysicsStats st = world->Stats();
        state.counters["pairs"] = st.broadphasePairs;
        state.counters["manifolds"] = st.manifolds;
    }
};

// ---- Bullet by hand ----
// The same pair groups as our layer: solids and triggers that never move meet only what
// moves, items and people meet triggers and dynamic bodies but not each other.
enum Group : int { kDynamic = 1, kStatic = 2, kStaticTrigger = 4, kKinematic = 8 };

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }

struct RawShop {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> all;
    std::vector<btRigidBody*> items, people, bodies;
    int step = 0;
    size_t touching = 0;

    btRigidBody* Add(std::unique_ptr<btCollisionShape> shape, Vec3 at, float mass, int group, int mask,
                     int flags) {
        const PhysicsObjectDef defaults;
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_friction = defaults.friction;
        info.m_restitution = defaults.bounciness;
        info.m_linearDamping = 1.0f - std::exp(-defaults.drag);
        info.m_angularDamping = 1.0f - std::exp(-defaults.angularDrag);
        info.m_linearSleepingThreshold = 0.1f;
        info.m_angularSleepingThreshold = 0.1f;
        info.m_startWorldTransform.setOrigin(Bt(at));
        auto body = std::make_unique<btRigidBody>(info);
        body->setCollisionFlags(body->getCollisionFlags() | flags);
        if (flags & btCollisionObject::CF_KINEMATIC_OBJECT) body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get(), group, mask);
        shapes.push_back(std::move(shape));
        all.push_back(std::move(body));
        return all.back().get();
    }

    explicit RawShop(bool inSlots) {
        world.setGravity({0, -9.81f, 0});
        world.setForceUpdateAllAabbs(false);
        Add(std::make_unique<btBoxShape>(btVector3(20, 0.5f, 20)), {0, -0.5f, 0}, 0, kStatic, kDynamic, 0);
        for (int i = 0; i < kAreas; ++i)
            Add(std::make_unique<btBoxShape>(Bt(kAreaSize * 0.5f)), AreaPosition(i), 0, kStaticTrigger,
                kDynamic | kKinematic, btCollisionObject::CF_NO_CONTACT_RESPONSE);
        for (int i = 0; i < kItems; ++i)
            items.push_back(Add(std::make_unique<btBoxShape>(Bt(kItemSize * 0.5f)), ItemPosition(i, 0, inSlots), 0,
                                kKinematic, kDynamic | kStaticTrigger, btCollisionObject::CF_KINEMATIC_OBJECT));
        for (int i = 0; i < kPeople; ++i)
            people.push_back(Add(std::make_unique<btCapsuleShape>(kPersonRadius, kPersonHeight - 2 * kPersonRadius),
                                 PersonPosition(i, 0), 0, kKinematic, kDynamic | kStaticTrigger,
                                 btCollisionObject::CF_KINEMATIC_OBJECT));
        for (int i = 0; i < kBodies; ++i) {
            std::unique_ptr<btCollisionShape> shape;
            if (i % 2) shape = std::make_unique<btSphereShape>(0.3f);
            else shape = std::make_unique<btBoxShape>(btVector3(0.25f, 0.25f, 0.25f));
            bodies.push_back(Add(std::move(shape), BodyPosition(i), 1.0f, kDynamic, -1, 0));
        }
    }
    ~RawShop() {
        for (auto& b : all) world.removeRigidBody(b.get());
    }
    static void Move(btRigidBody* b, Vec3 at) {
        btTransform t = b->getWorldTransform();
        t.setOrigin(Bt(at));
        b->setWorldTransform(t);
    }
    void Step(bool itemsMove) {
        ++step;
        if (itemsMove)
            for (int i = 0; i < kItems; ++i) Move(items[size_t(i)], ItemPosition(i, step, false));
        for (int i = 0; i < kPeople; ++i) Move(people[size_t(i)], PersonPosition(i, step));
        if (step % 60 == 0)
            for (btRigidBody* b : bodies) {
                b->activate(true);
                b->setLinearVelocity(b->getLinearVelocity() + Bt(kKick));
            }
        world.stepSimulation(kDt, 0);
        // What a game reads off a step: the pairs that touch.
        const int count = dispatcher.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int j = 0; j < m->getNumContacts(); ++j)
                if (m->getContactPoint(j).getDistance() <= 0) {
                    ++touching;
                    break;
                }
        }
    }
    void Report(benchmark::State& state) {
        state.counters["pairs"] = broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
        state.counters["manifolds"] = dispatcher.getNumManifolds();
    }
};

template <class Shop>
void Run(benchmark::State& state) {
    const bool inSlots = state.range(0) == 1;
    Shop shop(inSlots);
    for (int i = 0; i < 120; ++i) shop.Step(!inSlots);  // the bodies settle, the pairs are made
    for (auto _ : state) shop.Step(!inSlots);
    shop.Report(state);
}
void BM_Ours(benchmark::State& state) { Run<OurShop>(state); }
void BM_RawBullet(benchmark::State& state) {
    BulletMemory::Install();  // as our first world does
    Run<RawShop>(state);
}
// Side by side: each scene ours, then raw.
BENCHMARK(BM_Ours)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBullet)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBullet)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
