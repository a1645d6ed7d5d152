// Bullet's small blocks come from pools that keep what is given back: a world whose
// colliders go off and on and whose items move and come to rest again stops taking blocks
// from the heap once its pools have grown, and the pools themselves stop growing.
#include "platform/physics/BulletMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/physics/PhysicsServer.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

PhysicsHandle Make(PhysicsServer& world, PhysicsShape shape, Vec3 at, PhysicsMotion motion, bool trigger) {
    PhysicsObjectDef d;
    d.shape = shape;
    d.pose.position = at;
    d.motion = motion;
    d.isTrigger = trigger;
    d.reportsEvents = true;
    return world.CreateObject(d);
}

// A shop's worth of churn: trigger areas, items that are switched off when carried and on
// when put down (each time somewhere else), beans that fall, settle and are knocked again.
TEST(BulletMemoryTest, ChurningWorldTakesNothingFromTheHeapOnceWarm) {
    std::unique_ptr<PhysicsServer> world = PhysicsServer::Create();
    Make(*world, PhysicsShape::Box({40, 1, 40}), {0, -0.5f, 0}, PhysicsMotion::Static, false);
    std::vector<PhysicsHandle> areas, items, beans;
    for (int i = 0; i < 20; ++i)
        areas.push_back(Make(*world, PhysicsShape::Box({2, 1, 2}), {float(i % 5) * 4 - 8, 0.5f, float(i / 5) * 4 - 8},
                             PhysicsMotion::Static, true));
    for (int i = 0; i < 60; ++i)
        items.push_back(Make(*world, PhysicsShape::Box({0.3f, 0.3f, 0.3f}), {float(i % 10) - 5, 0.2f, float(i / 10) - 3},
                             PhysicsMotion::Kinematic, false));
    for (int i = 0; i < 20; ++i)
        beans.push_back(Make(*world, PhysicsShape::Sphere(0.1f), {float(i) * 0.5f - 5, 2, 6}, PhysicsMotion::Dynamic,
                             false));

    auto cycle = [&](int n) {
        for (size_t i = 0; i < items.size(); ++i) {
            const bool carried = (size_t(n) + i) % 3 == 0;
            world->SetEnabled(items[i], !carried);
            if (!carried) {
                PhysicsPose p;
                p.position = {float((size_t(n) * 7 + i * 3) % 17) - 8, 0.2f, float((size_t(n) + i * 5) % 13) - 6};
                world->Teleport(items[i], p);
            }
        }
        if (n % 40 == 0)
            for (PhysicsHandle b : beans) world->SetLinearVelocity(b, {0, 4, 1});  // knocked off the tree again
        world->Step(kDt);
    };
    for (int n = 0; n < 600; ++n) cycle(n);
    const BulletMemory::Counts warm = BulletMemory::Current();
    for (int n = 600; n < 2400; ++n) cycle(n);
    const BulletMemory::Counts after = BulletMemory::Current();
    EXPECT_EQ(after.heapAllocations, warm.heapAllocations) << "blocks taken from the heap after warm-up";
    EXPECT_EQ(after.pooledBlocks, warm.pooledBlocks) << "the pools kept growing";
    EXPECT_GT(after.pooledInUse, 0u);

    world.reset();
    EXPECT_LT(BulletMemory::Current().pooledInUse, after.pooledInUse) << "a destroyed world gives its blocks back";
}

TEST(BulletMemoryTest, BlocksAreReusedByTheirSizeAndLargeOnesGoToTheHeap) {
    BulletMemory::Install();
    struct Case {
        size_t size;
        bool pooled;
    };
    const Case cases[] = {{1, true}, {32, true}, {33, true}, {119, true}, {256, true}, {257, false}, {4096, false}};
    for (const Case& c : cases) {
        void* first = BulletMemory::Allocate(c.size);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u) << c.size;
        BulletMemory::Free(first);
        const uint64_t heap = BulletMemory::Current().heapAllocations;
        void* again = BulletMemory::Allocate(c.size);
        if (c.pooled) {
            EXPECT_EQ(again, first) << "a given-back block of " << c.size << " bytes comes round again";
            EXPECT_EQ(BulletMemory::Current().heapAllocations, heap) << c.size;
        } else {
            EXPECT_EQ(BulletMemory::Current().heapAllocations, heap + 1) << c.size;
        }
        BulletMemory::Free(again);
    }

    // More blocks at once than one pool holds: the class grows, and every block is its own.
    std::vector<void*> held;
    std::set<void*> distinct;
    for (int i = 0; i < 1000; ++i) {
        held.push_back(BulletMemory::Allocate(80));
        distinct.insert(held.back());
        *static_cast<uint64_t*>(held.back()) = uint64_t(i);  // writable, and not overwritten below
    }
    EXPECT_EQ(distinct.size(), held.size());
    for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(*static_cast<uint64_t*>(held[i]), i);
    for (void* p : held) BulletMemory::Free(p);

    // A block from the heap (one Bullet took before the pools went in) goes back to the heap.
    BulletMemory::Free(std::malloc(48));
    BulletMemory::Free(nullptr);
}

}  // namespace
