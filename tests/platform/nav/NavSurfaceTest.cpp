// NavMeshSurface: which colliders of the level become floor and which become holes, that
// floor hidden at bake time is walkable once it shows, when the mesh is baked and dropped,
// and the nearest-walkable-point facade over it.
#include <gtest/gtest.h>

#include <string>

#include "NavWorld.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/SphereCollider.h"

using namespace navworld;

namespace {

// Builds small levels out of floor slabs, blocks and surfaces, has them baked, and reads the
// result back through NavMesh::SamplePosition, agent state, the captured log and the service's
// bake count. A bake starts in one of two ways: a test calls Bake() on a surface itself, or it
// steps a frame and lets the engine do it before components start. The fixture names the Ground
// and Obstacle layers before a test runs, so the layer strings on a surface resolve to the numbers
// given to the colliders.
class NavSurface : public NavWorld {};

// The two slabs share the edge at x = 5: the floor covers x -5 to 5 and the annex 5 to 15. The
// agent starts at x = -3, so a target at x = 12 can be reached only over the annex.
TEST_F(NavSurface, InactiveFloorIsBakedAndWalkableAsSoonAsItShows) {
    Floor({0, 0, 0}, 10, 10);
    BoxCollider* annex = Floor({10, 0, 0}, 10, 10);  // east of the first, not bought yet
    annex->gameObject()->SetActive(false);
    NavMeshSurface* surface = Surface();
    NavAgent* agent = Agent({-3, 0, 0});
    ASSERT_TRUE(surface->Bake());
    ASSERT_TRUE(agent->isOnNavMesh());

    auto hit = NavMesh::SamplePosition({12, 0, 1}, 0.5f);
    ASSERT_TRUE(hit) << "the hidden tile was left out of the bake";
    EXPECT_NEAR(hit->position.y, 0.0f, 0.01f);

    // No Bake() follows, so the walk must use the mesh made while the annex was hidden; the bake
    // count at the end confirms it.
    annex->gameObject()->SetActive(true);
    Frames(1);
    ASSERT_TRUE(agent->SetDestination({12, 0, 1}));
    Walk walk = WalkOn(agent);
    ASSERT_TRUE(walk.arrived);
    EXPECT_LT(Flat(agent->transform()->Position(), {12, 0, 1}), 0.06f);
    EXPECT_EQ(NavigationService::Current()->BakeCount(), 1) << "showing a tile baked again";
}

// The defaults describe an enabled, solid box that leaves no floor. floorY also sets the probe
// height, so a case expecting a hole looks for floor at the foot of the collider.
struct ColliderCase {
    const char* name;
    int layer;
    bool trigger = false;
    bool sphere = false;
    bool enabled = true;
    bool walkable = false;  ///< the probe at the collider finds floor
    float floorY = 0;       ///< and this is its height
};

class NavSurfaceColliders : public NavWorld, public ::testing::WithParamInterface<ColliderCase> {};

// A 4 x 1 x 4 m collider (or a sphere of radius 1) stands on a 20 x 20 m floor at (5, 5);
// what the bake makes of it shows at its top and at its foot.
TEST_P(NavSurfaceColliders, BecomeFloorHolesOrNothingByLayerAndKind) {
    const ColliderCase c = GetParam();
    Floor({0, 0, 0}, 20, 20);
    const Vec3 at{5, 0.5f, 5};
    Collider* collider;
    if (c.sphere) {
        // With its centre at y = 1 and a radius of 1, the ball just touches the floor at y = 0.
        GameObject* go = GameObject::Create("Ball");
        go->SetLayer(c.layer);
        go->transform()->SetPosition({at.x, 1, at.z});
        auto* sphere = go->AddComponent<SphereCollider>();
        sphere->radius = 1;
        collider = sphere;
    } else {
        collider = Box("Thing", at, {4, 1, 4}, c.layer);
    }
    // Both flags must be set before the bake, which is what reads them.
    collider->isTrigger = c.trigger;
    collider->SetEnabled(c.enabled);
    ASSERT_TRUE(Surface()->Bake());

    // The 0.5 m reach keeps the two levels apart: a probe at y = 1.1 cannot reach the floor 1.1 m
    // below, and one at y = 0.1 cannot reach the box top 0.9 m above. Under a box that cuts a
    // hole, the nearest remaining floor is at least 2 m to the side.
    auto hit = NavMesh::SamplePosition({at.x, c.floorY + 0.1f, at.z}, 0.5f);
    if (!c.walkable) {
        EXPECT_FALSE(hit) << "found floor at " << hit->position.y;
        return;
    }
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.y, c.floorY, 0.01f) << "agents would float or sink here";
}

// Values follow the field order: layer, trigger, sphere, enabled, walkable, floorY. The lambda
// turns the case name into the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NavSurfaceColliders,
    ::testing::Values(
        ColliderCase{"ObstacleLayerCutsAHole", kObstacle},
        ColliderCase{"ObstacleSphereCutsAHole", kObstacle, false, true},
        ColliderCase{"UnlistedLayerIsIgnored", 0, false, false, true, true, 0.0f},
        ColliderCase{"FloorLayerBoxIsFloorOnTop", kGround, false, false, true, true, 1.0f},
        ColliderCase{"DisabledFloorColliderIsStillFloor", kGround, false, false, false, true, 1.0f},
        ColliderCase{"TriggerOnTheFloorLayerIsNotFloor", kGround, true, false, true, true, 0.0f},
        ColliderCase{"TriggerOnTheObstacleLayerCutsNothing", kObstacle, true, false, true, true, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The pad covers x 17 to 23 while the floor ends at x = 5, so no other floor is near enough to
// answer the second probe.
TEST_F(NavSurface, TriggerAloneIsNoFloor) {
    Floor({0, 0, 0}, 10, 10);
    Box("Pad", {20, -0.1f, 0}, {6, 0.2f, 6}, kGround)->isTrigger = true;
    ASSERT_TRUE(Surface()->Bake());
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, 0.5f));
    EXPECT_FALSE(NavMesh::SamplePosition({20, 0, 0}, 0.5f));
}

TEST_F(NavSurface, SamplePositionFindsTheFloorWithinATrueRadius) {
    Floor({0, 0, 0}, 10, 10);
    Floor({0, 0.3f, 8}, 6, 6);  // a platform a step up, north of the floor
    ASSERT_TRUE(Surface()->Bake());
    struct Probe {
        const char* name;
        Vec3 at;
        float maxDistance;
        uint32_t mask;
        bool found;
        Vec3 expect;
    };
    // The limits straddle the real distance: 0.5 m above the floor is found with a reach of 1.0
    // and missed with 0.45. A mask of 0 allows no area, so even a point on the floor finds
    // nothing.
    const Probe probes[] = {
        {"on the floor", {1, 0, 1}, 0.1f, NavMesh::AllAreas, true, {1, 0, 1}},
        {"above the floor", {1, 0.5f, 1}, 1.0f, NavMesh::AllAreas, true, {1, 0, 1}},
        {"just too high", {1, 0.5f, 1}, 0.45f, NavMesh::AllAreas, false, {}},
        {"walkable area only", {1, 0, 1}, 0.1f, 1u << NavArea::Walkable, true, {1, 0, 1}},
        {"no area", {1, 0, 1}, 0.1f, 0, false, {}},
        {"on the platform", {0, 0.6f, 8}, 0.5f, NavMesh::AllAreas, true, {0, 0.3f, 8}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        auto hit = NavMesh::SamplePosition(p.at, p.maxDistance, p.mask);
        ASSERT_EQ(bool(hit), p.found);
        if (!hit) continue;
        EXPECT_NEAR(hit->position.x, p.expect.x, 1e-3f);
        EXPECT_NEAR(hit->position.y, p.expect.y, 0.01f);
        EXPECT_NEAR(hit->position.z, p.expect.z, 1e-3f);
        EXPECT_NEAR(hit->distance, Vec3::Distance(p.at, hit->position), 1e-5f);
        EXPECT_LE(hit->distance, p.maxDistance);
    }

    // Out past the floor's south-east corner, 1.2 m along each axis: inside a 1.5 m box
    // around the probe but outside a 1.5 m sphere.
    auto corner = NavMesh::SamplePosition({20, 0, -20}, 100.0f);
    // The baked corner is measured, not computed from the slab, because the agent margin pulls the
    // mesh in from the slab's edge. The offset of 1.2 m on both axes is about 1.70 m long, between
    // the two reaches tried.
    ASSERT_TRUE(corner);
    const Vec3 probe = corner->position + Vec3{1.2f, 0, -1.2f};
    EXPECT_FALSE(NavMesh::SamplePosition(probe, 1.5f));
    auto wider = NavMesh::SamplePosition(probe, 1.8f);
    ASSERT_TRUE(wider);
    EXPECT_LT(Vec3::Distance(wider->position, corner->position), 1e-3f);

    Log::Capture log;
    // A negative reach gives an empty result and a log message naming the parameter.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, -1.0f));
    EXPECT_TRUE(log.Contains("maxDistance"));
}

// Ground stands in both lists here, and the floor list wins: the block's top at y = 1 is walkable
// instead of being cut out.
TEST_F(NavSurface, ObstaclesOnAFloorLayerAreFloor) {
    Floor({0, 0, 0}, 20, 20);
    Block({5, 0, 5}, {4, 1, 4})->gameObject()->SetLayer(kGround);
    NavMeshSurface* surface = Surface();
    surface->obstacleLayers = {"Obstacle", "Ground"};
    ASSERT_TRUE(surface->Bake());
    auto top = NavMesh::SamplePosition({5, 1.1f, 5}, 0.5f);
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->position.y, 1.0f, 0.01f);
}

TEST_F(NavSurface, SettingsReachTheBake) {
    Floor({0, 0, 0}, 20, 20);
    Block({0, 0, 0}, {2, 1, 2});
    for (float radius : {0.2f, 1.0f}) {
        SCOPED_TRACE(radius);
        NavMeshSurface* surface = Surface();
        surface->agentRadius = radius;
        surface->cellSize = 0.1f;
        ASSERT_TRUE(surface->Bake());
        // The block's face is at z = 1, so the nearest mesh should begin near z = 1.2 for the
        // first radius and z = 2.0 for the second. The tolerance leaves room for rounding to 0.1 m
        // cells.
        auto hit = NavMesh::SamplePosition({0, 0, 1.05f}, 3.0f);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->position.z, 1.0f + radius, 0.15f) << "kept the wrong margin from the block";
        // The surface must be gone before the next pass, or the bake would take its settings from
        // this first one and ignore the new radius.
        GameObject::DestroyImmediate(surface->gameObject());
    }
}

TEST_F(NavSurface, UnknownLayerNamesAreNamedAndLeftOut) {
    Floor({0, 0, 0}, 10, 10);
    NavMeshSurface* surface = Surface();
    surface->layers = {"Ground", "Graund"};
    Log::Capture log;
    EXPECT_TRUE(surface->Bake());
    EXPECT_TRUE(log.Contains("Graund"));
    EXPECT_TRUE(log.Contains("Navigation"));

    // With no valid floor layer left the bake fails, yet the mesh from the successful bake above
    // stays in use. Clearing the log first keeps earlier messages from satisfying the check.
    surface->layers = {"Graund"};
    log.Clear();
    EXPECT_FALSE(surface->Bake());
    EXPECT_TRUE(NavMesh::HasMesh()) << "a failed bake dropped the mesh that worked";
    EXPECT_TRUE(log.Contains("could not be baked"));
}

TEST_F(NavSurface, SeveralSurfacesBakeOneMeshWithTheFirstOnesSettings) {
    Floor({0, 0, 0}, 10, 10);
    Box("Yard", {20, -0.1f, 0}, {10, 0.2f, 10}, kObstacle);  // floor for the second surface only
    NavMeshSurface* shop = Surface();
    NavMeshSurface* yard = Surface();
    yard->layers = {"Obstacle"};
    yard->obstacleLayers = {};
    yard->agentRadius = 1.0f;
    Log::Capture log;
    // Baking through one surface covers both, so the yard's floor appears although its own Bake()
    // is never called.
    ASSERT_TRUE(shop->Bake());
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, 0.3f));
    EXPECT_TRUE(NavMesh::SamplePosition({20, 0, 0}, 0.3f)) << "a layer one surface calls floor was cut out";
    EXPECT_EQ(log.Count("other bake settings"), 1);
    // The shop's 0.4 m margin (0.6 m in whole cells), not the yard's 1 m, at the yard's west edge.
    auto edge = NavMesh::SamplePosition({14, 0, 0}, 2.0f);
    ASSERT_TRUE(edge);
    // The yard's slab begins at x = 15. The shop's margin puts the mesh edge near 15.6, while the
    // yard's own radius would push it to 16 or beyond, past this bound of 15.9.
    EXPECT_LT(edge->position.x, 15.0f + 0.9f);
}

// Records, in its Start, what the navigation looked like then.
class StartProbe : public Behaviour {
    COFFEE_COMPONENT(StartProbe, Behaviour)

    bool started = false, hadMesh = false, agentOnMesh = false;
    // Copies the state into fields because the test can look only after the frame, when a late
    // bake would appear the same as a timely one.
    void Start() override {
        started = true;
        hadMesh = NavMesh::HasMesh();
        auto* agent = GetComponent<NavAgent>();
        agentOnMesh = agent && agent->isOnNavMesh();
    }
};
REGISTER_COMPONENT(StartProbe)
void StartProbe::Reflect(TypeBuilder<StartProbe>&) {}

TEST_F(NavSurface, ASurfaceBuiltByCodeIsBakedBeforeTheNextStarts) {
    Floor({0, 0, 0}, 10, 10);
    Surface();
    NavAgent* agent = Agent({1, 0, 1});
    auto* probe = agent->gameObject()->AddComponent<StartProbe>();
    // Creating an enabled surface does not bake by itself; that waits for the next frame, when the
    // remaining objects exist.
    EXPECT_FALSE(NavMesh::HasMesh()) << "baked before the level was complete";
    Frames(1);
    ASSERT_TRUE(probe->started);
    EXPECT_TRUE(probe->hadMesh);
    EXPECT_TRUE(probe->agentOnMesh);
    EXPECT_EQ(NavigationService::Current()->BakeCount(), 1);
    Frames(3);
    EXPECT_EQ(NavigationService::Current()->BakeCount(), 1);
}

TEST_F(NavSurface, TheMeshGoesWithTheLastSurfaceAndTheServiceWithTheLastUser) {
    Floor({0, 0, 0}, 10, 10);
    NavMeshSurface* surface = Surface();
    NavAgent* agent = Agent({1, 0, 1});
    ASSERT_TRUE(surface->Bake());
    ASSERT_TRUE(agent->isOnNavMesh());

    // Disabling the only surface drops the mesh at once, with no frame in between, and takes the
    // agent off it.
    surface->SetEnabled(false);
    EXPECT_FALSE(NavMesh::HasMesh());
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(NavMesh::SamplePosition({1, 0, 1}, 1.0f));
    Frames(2);
    EXPECT_EQ(agent->transform()->Position(), Vec3(1, 0, 1)) << "an agent off the mesh moved its object";

    surface->SetEnabled(true);  // baked again at the start of the next frame
    Frames(1);
    EXPECT_TRUE(agent->isOnNavMesh());

    // Destroy takes effect during the following frame, after which both pointers are dangling.
    // With no surface or agent left Current() is null, and the NavMesh calls must still answer
    // with "no mesh" and an empty result.
    GameObject::Destroy(agent->gameObject());
    GameObject::Destroy(surface->gameObject());
    Frames(1);
    EXPECT_EQ(NavigationService::Current(), nullptr);
    EXPECT_FALSE(NavMesh::HasMesh());
    EXPECT_FALSE(NavMesh::SamplePosition({1, 0, 1}, 1.0f));
}

}  // namespace
