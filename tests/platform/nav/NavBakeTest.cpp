// Baking walkable boxes and triangles into a mesh, and finding the nearest walkable point:
// obstacles must become holes with a margin, the surface must sit on the floor, the search
// must be a sphere, and faulty input must be named and left out without losing the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "NavScene.h"
#include "platform/core/Log.h"
#include "platform/nav/RecastNav.h"

using namespace navtest;

namespace {

std::unique_ptr<NavServer> Baked(const NavBakeSource& source, const NavBakeSettings& settings = {}) {
    auto nav = CreateRecastNav();
    EXPECT_TRUE(nav->Bake(source, settings));
    return nav;
}

struct ObstacleCase {
    const char* name;
    Block block;
};

class NavObstacle : public ::testing::TestWithParam<ObstacleCase> {};

// Whatever its shape, an obstacle leaves a hole at least an agent radius wider than its
// footprint, and the floor around it stays at floor height.
TEST_P(NavObstacle, CutsAHoleWithAnAgentRadiusAroundIt) {
    const Block block = GetParam().block;
    auto nav = Baked({{Floor({0, 0, 0}, 20, 20), block.Box()}, {}});

    EXPECT_FALSE(nav->SamplePosition(block.base, 0.5f)) << "the obstacle's middle is walkable";

    // Nearest walkable points seen from around and above the obstacle.
    for (float deg = 0; deg < 360; deg += 30) {
        const Vec3 dir = Quat::Euler(0, deg, 0) * Vec3::Forward();
        const Vec3 probe = block.base + dir * 0.3f + Vec3{0, block.size.y, 0};
        auto hit = nav->SamplePosition(probe, 5.0f);
        ASSERT_TRUE(hit) << "at " << deg << " degrees";
        EXPECT_GE(block.Clearance(*hit), 0.4f) << "at " << deg << " degrees";
        EXPECT_NEAR(hit->y, 0.0f, 0.01f);
    }
    auto far = nav->SamplePosition({6, 0.5f, 6}, 1.0f);
    ASSERT_TRUE(far);
    EXPECT_NEAR(far->x, 6, 1e-4);
    EXPECT_NEAR(far->z, 6, 1e-4);
    EXPECT_NEAR(far->y, 0.0f, 0.01f) << "the surface floats above the floor";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, NavObstacle,
    ::testing::Values(ObstacleCase{"Tall", {{0, 0, 0}, {4, 1, 1}}},
                      ObstacleCase{"Turned", {{1, 0, -2}, {3, 1.5f, 0.8f}, 45}},
                      ObstacleCase{"LowerThanAStep", {{-3, 0, 2}, {2, 0.1f, 2}}},
                      ObstacleCase{"Thin", {{0, 0, 3}, {6, 2, 0.2f}, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

// Detour looks for polygons inside a box; a point diagonally off a corner is inside the box
// of half-size r long before it is within r.
TEST(NavSample, SearchesASphereNotABox) {
    auto nav = Baked({{Floor({0, 0, 0}, 10, 10)}, {}});
    // From far out along the diagonal, the nearest walkable point is the mesh's corner.
    auto corner = nav->SamplePosition({20, 0, 20}, 40.0f);
    ASSERT_TRUE(corner);
    EXPECT_GT(corner->x, 3.5f);
    EXPECT_GT(corner->z, 3.5f);

    const Vec3 probe = *corner + Vec3{0.5f, 0, 0.5f};  // 0.707 m away, 0.5 m on each axis
    EXPECT_FALSE(nav->SamplePosition(probe, 0.6f)) << "the search radius acts as a box";
    auto hit = nav->SamplePosition(probe, 0.75f);
    ASSERT_TRUE(hit);
    EXPECT_LT(Vec3::Distance(*hit, *corner), 0.02f);
    EXPECT_LE(Vec3::Distance(*hit, probe), 0.75f);

    // A point on the mesh is its own nearest point, even with a zero radius.
    auto self = nav->SamplePosition({1, corner->y, 2}, 0.0f);
    ASSERT_TRUE(self);
    EXPECT_EQ(*self, Vec3(1, corner->y, 2));
}

// Detour walks every tile cell a query box covers; a point kilometres off (a bean fallen
// through the world) or a huge radius must still be answered from the mesh alone.
TEST(NavSample, FarPointsAndHugeRadiiAreAnsweredFromTheMesh) {
    auto nav = Baked({{Floor({0, 0, 0}, 10, 10)}, {}});
    const Vec3 far[] = {{0, -1e6f, 0}, {3e5f, 0, -3e5f}, {1e30f, 1e30f, 1e30f}};
    for (const Vec3& p : far) {
        SCOPED_TRACE(p.x);
        std::vector<Vec3> corners;
        const NavPathStatus status = nav->FindPath({0, 0, 0}, p, corners);
        EXPECT_NE(status, NavPathStatus::Invalid) << "the nearest point of the mesh is a destination";
        ASSERT_FALSE(corners.empty());
        EXPECT_LE(std::fabs(corners.back().x), 5.01f);
        EXPECT_LE(std::fabs(corners.back().z), 5.01f);
    }
    auto hit = nav->SamplePosition({2, 0, 2}, 1e7f);
    ASSERT_TRUE(hit);
    EXPECT_LT(Vec3::Distance(*hit, {2, 0, 2}), 0.3f);
    EXPECT_FALSE(nav->SamplePosition({0, -1e6f, 0}, 10.0f));
}

TEST(NavSample, PicksTheNearestOfSeveralFloors) {
    // Two slabs over each other, far enough apart to walk under the top one.
    auto nav = Baked({{Floor({0, 0, 0}, 10, 10), Floor({0, 3, 0}, 10, 10)}, {}});
    auto low = nav->SamplePosition({1, 1.0f, 1}, 2.5f);
    auto high = nav->SamplePosition({1, 2.2f, 1}, 2.5f);
    ASSERT_TRUE(low && high);
    EXPECT_NEAR(low->y, 0.0f, 0.01f);
    EXPECT_NEAR(high->y, 3.0f, 0.21f) << "the upper floor is within a cell of its height";
}

TEST(NavSample, AreaMaskSelectsFloors) {
    // The main floor is plain walkable ground; a separate tile to the east is area 3.
    auto nav = Baked({{Floor({0, 0, 0}, 10, 10), Floor({9.5f, 0, 0}, 5, 5, 3)}, {}});
    const Vec3 between{6.5f, 0, 0};  // in the gap, nearer the tile than the floor
    enum Found { Nothing, MainFloor, Tile };
    struct Case {
        uint32_t mask;
        Found found;
    };
    const Case cases[] = {
        {NavArea::AllAreas, Tile}, {NavArea::WalkableMask, MainFloor}, {1u << 3, Tile},
        {(1u << 3) | NavArea::WalkableMask, Tile}, {1u << 5, Nothing}, {0, Nothing},
    };
    for (const Case& c : cases) {
        auto hit = nav->SamplePosition(between, 3.0f, c.mask);
        const Found found = !hit ? Nothing : (hit->x > 7 ? Tile : MainFloor);
        EXPECT_EQ(found, c.found) << "mask " << c.mask;
    }
}

TEST(NavSample, WithoutAMeshFindsNothing) {
    auto nav = CreateRecastNav();
    EXPECT_FALSE(nav->HasMesh());
    EXPECT_FALSE(nav->SamplePosition({0, 0, 0}, 100.0f));
    EXPECT_TRUE(nav->MeshTriangles().empty());

    nav->Bake({{Floor({0, 0, 0}, 10, 10)}, {}});
    EXPECT_TRUE(nav->SamplePosition({0, 0, 0}, 1.0f));
    nav->Clear();
    EXPECT_FALSE(nav->HasMesh());
    EXPECT_FALSE(nav->SamplePosition({0, 0, 0}, 100.0f));
}

TEST(NavSample, RejectsBadQueries) {
    auto nav = Baked({{Floor({0, 0, 0}, 10, 10)}, {}});
    Log::Capture log;
    EXPECT_FALSE(nav->SamplePosition({0, 0, 0}, -1.0f));
    EXPECT_FALSE(nav->SamplePosition({0, 0, 0}, NAN));
    EXPECT_FALSE(nav->SamplePosition({NAN, 0, 0}, 1.0f));
    EXPECT_EQ(log.Count("SamplePosition needs"), 3);
}

// Turned, scaled and mirrored placements must all keep the top face as floor and put it
// where the placement says.
TEST(NavBakeBoxes, PlacementsPutTheFloorWhereTheBoxIs) {
    struct Case {
        const char* name;
        Mat4 world;
    };
    const Quat turn = Quat::Euler(0, 30, 0);
    const Case cases[] = {
        {"scaled", Mat4::TRS({2, 1, 0}, Quat::Identity(), {8, 1, 8})},
        {"turned", Mat4::TRS({2, 1, 0}, turn, {8, 1, 8})},
        {"mirrored", Mat4::TRS({2, 1, 0}, turn, {-8, 1, 8})},
        {"upside down", Mat4::TRS({2, 1, 0}, turn * Quat::Euler(180, 0, 0), {8, 1, 8})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavBox tile;
        tile.world = c.world;
        tile.size = {1, 0.2f, 1};  // top face 0.1 above the placement
        auto nav = Baked({{tile}, {}});
        auto mid = nav->SamplePosition({2, 1.1f, 0}, 0.3f);
        ASSERT_TRUE(mid);
        EXPECT_NEAR(mid->y, 1.1f, 0.01f);
        // A corner of the box's bounds that its turned footprint does not cover.
        const bool turned = c.world.At(0, 2) != 0;
        EXPECT_EQ(nav->SamplePosition({2 + 3.0f, 1.1f, 3.0f}, 0.1f).has_value(), !turned);
    }
}

TEST(NavBakeBoxes, AFlatTileIsFloor) {
    NavBox tile = Floor({0, 0, 0}, 10, 10);
    tile.world = Mat4::Identity();
    tile.size.y = 0;
    auto nav = Baked({{tile}, {}});
    auto hit = nav->SamplePosition({0, 0, 0}, 0.1f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->y, 0.0f, 0.01f);
}

TEST(NavBakeMeshes, TrianglesWoundClockwiseFromAboveAreFloor) {
    NavTriangles quad;
    quad.vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
    quad.indices = {0, 1, 2, 0, 2, 3};
    auto nav = Baked({{}, {quad}});
    EXPECT_TRUE(nav->SamplePosition({0, 0, 0}, 0.1f));

    // The same quad seen from below is a ceiling.
    quad.indices = {0, 2, 1, 0, 3, 2};
    auto ceiling = CreateRecastNav();
    Log::Capture log;
    EXPECT_FALSE(ceiling->Bake({{}, {quad}}));
    EXPECT_TRUE(log.Contains("no walkable floor"));
}

TEST(NavBakeMeshes, TrianglesAndBoxesJoin) {
    // A ramp from the floor up to a platform: every part must be reachable as one mesh.
    NavTriangles ramp;
    ramp.vertices = {{4, 0, -2}, {4, 0, 2}, {8, 1, 2}, {8, 1, -2}};
    ramp.indices = {0, 1, 2, 0, 2, 3};
    auto nav = Baked({{Floor({0, 0, 0}, 8, 8), Floor({10, 1, 0}, 4, 8)}, {ramp}});
    auto onRamp = nav->SamplePosition({6, 0.5f, 0}, 0.3f);
    ASSERT_TRUE(onRamp);
    EXPECT_NEAR(onRamp->y, 0.5f, 0.21f);

    NavAgentId agent = nav->AddAgent({-2, 0, 0});
    ASSERT_TRUE(nav->SetDestination(agent, {11, 1, 0}));
    Trip trip = Walk(*nav, agent);
    EXPECT_TRUE(trip.arrived);
    EXPECT_EQ(nav->PathStatus(agent), NavPathStatus::Complete);
    EXPECT_LT(Vec3::Distance(nav->Position(agent), {11, 1, 0}), 0.25f);
}

TEST(NavBakeMeshes, TrianglesCoverTheWalkableFloor) {
    auto nav = Baked({{Floor({0, 0, 0}, 20, 20), Block{{0, 0, 0}, {4, 1, 4}}.Box()}, {}});
    const std::vector<Vec3> tris = nav->MeshTriangles();
    ASSERT_FALSE(tris.empty());
    ASSERT_EQ(tris.size() % 3, 0u);
    float area = 0;
    for (size_t i = 0; i < tris.size(); i += 3) {
        area += Vec3::Cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]).Magnitude() * 0.5f;
        for (size_t k = i; k < i + 3; ++k) EXPECT_NEAR(tris[k].y, 0.0f, 0.01f);
    }
    // The floor less a margin along its edges and around the obstacle: at least an agent
    // radius, at most that and two cells.
    auto floorLess = [](float margin) {
        return (20 - 2 * margin) * (20 - 2 * margin) - (4 + 2 * margin) * (4 + 2 * margin);
    };
    EXPECT_LE(area, floorLess(0.4f));
    EXPECT_GE(area, floorLess(1.0f));
}

struct BadSource {
    const char* name;
    NavBakeSource source;
    const char* message;
};

class NavBakeFaults : public ::testing::TestWithParam<BadSource> {};

// A faulty piece is named and left out; the rest of the level still bakes.
TEST_P(NavBakeFaults, FaultyPieceIsLeftOut) {
    NavBakeSource source = GetParam().source;
    source.boxes.push_back(Floor({0, 0, 0}, 10, 10));
    auto nav = CreateRecastNav();
    Log::Capture log;
    EXPECT_TRUE(nav->Bake(source));
    EXPECT_TRUE(log.Contains(GetParam().message)) << "log lacks: " << GetParam().message;
    EXPECT_TRUE(nav->SamplePosition({0, 0, 0}, 0.1f));
    EXPECT_FALSE(nav->SamplePosition({20, 0, 0}, 1.0f)) << "the faulty piece was baked";
}

// An 8 x 8 m quad around (20, 0, 0), wound as floor by indices {0, 1, 2, 0, 2, 3}.
std::vector<Vec3> Quad20() { return {{16, 0, -4}, {16, 0, 4}, {24, 0, 4}, {24, 0, -4}}; }

NavBox BoxAt20(Vec3 size, int area = 0) {
    NavBox b = Floor({20, 0, 0}, 1, 1, area);
    b.size = size;
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, NavBakeFaults,
    ::testing::Values(
        BadSource{"NegativeSize", {{BoxAt20({-4, 0.2f, 4})}, {}}, "box 0 needs a finite centre and sizes >= 0"},
        BadSource{"NanSize", {{BoxAt20({4, NAN, 4})}, {}}, "box 0 needs a finite centre"},
        BadSource{"NanPlacement",
                  {{[] {
                       NavBox b = BoxAt20({4, 0.2f, 4});
                       b.world.m[12] = NAN;
                       return b;
                   }()},
                   {}},
                  "box 0 has a placement that is not a number"},
        BadSource{"AreaOutOfRange", {{BoxAt20({4, 0.2f, 4}, 16)}, {}}, "box 0 has area 16, needs 0..15"},
        BadSource{"IndexOutOfRange",
                  {{}, {NavTriangles{Quad20(), {0, 1, 2, 0, 2, 4}, 0}}},
                  "mesh 0 index 5 is 4, needs 0..4 (exclusive)"},
        BadSource{"IndicesNotTriples",
                  {{}, {NavTriangles{Quad20(), {0, 1, 2, 0, 2}, 0}}},
                  "mesh 0 has 5 indices, not a multiple of 3"},
        BadSource{"NanVertex",
                  {{}, {NavTriangles{[] {
                                         auto q = Quad20();
                                         q[1].x = NAN;
                                         return q;
                                     }(),
                                     {0, 1, 2, 0, 2, 3}, 0}}},
                  "mesh 0 vertex 1 is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

// Refused bakes leave the mesh that was there in use.
TEST(NavBakeRefusals, KeepThePreviousMesh) {
    struct Case {
        const char* name;
        NavBakeSource source;
        NavBakeSettings settings;
        const char* message;
    };
    NavBakeSettings zeroCell;
    zeroCell.cellSize = 0;
    NavBakeSettings nanRadius;
    nanRadius.agentRadius = NAN;
    NavBakeSettings steep;
    steep.agentMaxSlope = 90;
    const Case cases[] = {
        {"cell size", {{Floor({0, 0, 0}, 10, 10)}, {}}, zeroCell, "bake setting cellSize is 0, needs 0.05..2"},
        {"radius", {{Floor({0, 0, 0}, 10, 10)}, {}}, nanRadius, "bake setting agentRadius is nan"},
        {"slope", {{Floor({0, 0, 0}, 10, 10)}, {}}, steep, "bake setting agentMaxSlope is 90"},
        {"nothing", {}, {}, "nothing walkable to bake"},
        {"obstacles only", {{Block{{0, 0, 0}, {2, 2, 2}}.Box()}, {}}, {}, "nothing walkable to bake"},
        {"too small", {{Floor({0, 0, 0}, 0.6f, 0.6f)}, {}}, {}, "no walkable floor is left"},
        // Far enough to overflow Recast's int cell counts, or merely a grid too large to hold.
        {"far away", {{Floor({0, 0, 0}, 10, 10), Floor({1e30f, 0, 0}, 1, 1)}, {}}, {}, "too much to bake"},
        {"far in both", {{Floor({-3e9f, 0, -3e9f}, 1e4f, 1e4f), Floor({3e9f, 0, 3e9f}, 1e4f, 1e4f)}, {}}, {}, "too much to bake"},
        {"lost in float steps", {{Floor({3e9f, 0, 3e9f}, 1, 1)}, {}}, {}, "nothing walkable to bake"},
        {"wide", {{Floor({0, 0, 0}, 10, 10), Floor({2000, 0, 2000}, 1, 1)}, {}}, {}, "too much to bake"},
        {"tall", {{Floor({0, 0, 0}, 10, 10), Floor({0, 1e7f, 0}, 1, 1)}, {}}, {}, "too much to bake"},
    };
    auto nav = Baked({{Floor({50, 0, 50}, 10, 10)}, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::Capture log;
        EXPECT_FALSE(nav->Bake(c.source, c.settings));
        EXPECT_TRUE(log.Contains(c.message)) << "log lacks: " << c.message;
        EXPECT_TRUE(nav->SamplePosition({50, 0, 50}, 0.1f)) << "the previous mesh was lost";
    }
}

TEST(NavBakeSettings, AgentRadiusSetsTheWallMargin) {
    for (float radius : {0.0f, 0.4f, 1.0f}) {
        NavBakeSettings settings;
        settings.agentRadius = radius;
        auto nav = Baked({{Floor({0, 0, 0}, 10, 10)}, {}}, settings);
        auto edge = nav->SamplePosition({20, 0, 0}, 30.0f);
        ASSERT_TRUE(edge);
        const float margin = 5.0f - edge->x;
        EXPECT_GE(margin, radius - 0.01f) << "radius " << radius;
        EXPECT_LE(margin, radius + 2 * settings.cellSize + 0.01f) << "radius " << radius;
    }
}

}  // namespace
