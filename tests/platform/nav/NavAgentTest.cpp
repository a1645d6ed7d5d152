// Agents on a baked floor with a wall-like block in the middle: they must walk around it,
// come to rest at their destination (or their stopping distance from it), report what the
// path looks like while they go, and keep every promise across stops, warps, re-bakes and
// a crowd that grows and shrinks under them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "NavScene.h"
#include "platform/core/Log.h"
#include "platform/nav/RecastNav.h"

using namespace navtest;

namespace {

// A 20 x 20 m floor around the origin with a 4 m wide, 1 m deep block across the middle.
class NavAgents : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(nav->Bake(Level())); }

    static NavBakeSource Level() { return {{Floor({0, 0, 0}, 20, 20), block.Box()}, {}}; }

    NavAgentId WalkerFromSouth(const NavAgentParams& params = {}) {
        NavAgentId agent = nav->AddAgent(south, params);
        EXPECT_TRUE(nav->IsOnNavMesh(agent));
        EXPECT_TRUE(nav->SetDestination(agent, north));
        return agent;
    }

    static inline const Block block{{0, 0, 0}, {4, 1, 1}};
    static inline const Vec3 south{0, 0, -4};
    static inline const Vec3 north{0, 0, 4};
    std::unique_ptr<NavServer> nav = CreateRecastNav();
};

TEST_F(NavAgents, WalkAroundTheBlockAndStopWithinTheirStoppingDistance) {
    for (float stopping : {0.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE("stopping distance " + std::to_string(stopping));
        NavAgentParams params;
        params.stoppingDistance = stopping;
        NavAgentId agent = WalkerFromSouth(params);
        Trip trip = Walk(*nav, agent);
        ASSERT_TRUE(trip.arrived);

        float widest = 0;
        for (Vec3 p : trip.positions) {
            // The agent's body (radius 0.4) never overlaps the block.
            ASSERT_GE(block.Clearance(p), params.radius) << p.x << ", " << p.z;
            widest = std::max(widest, std::fabs(p.x));
        }
        EXPECT_GT(widest, 2.0f) << "did not go round the block";

        const Vec3 end = nav->Position(agent);
        if (stopping == 0) {
            EXPECT_LT(Vec3::Distance(end, north), 0.01f) << "did not land on the destination";
        } else {
            EXPECT_LE(Flat(end, north), stopping + 1e-3f);
            EXPECT_GT(Flat(end, north), stopping - 0.2f) << "walked on past its stopping distance";
        }
        EXPECT_EQ(nav->Velocity(agent), Vec3::Zero());
        EXPECT_LE(nav->RemainingDistance(agent), std::max(stopping, NavServer::kArriveTolerance));
        EXPECT_TRUE(nav->HasPath(agent));
        EXPECT_EQ(nav->PathStatus(agent), NavPathStatus::Complete);

        for (int i = 0; i < 60; ++i) nav->Update(kFrame);
        EXPECT_EQ(nav->Position(agent), end) << "drifted after arriving";
        EXPECT_EQ(nav->Velocity(agent), Vec3::Zero());
        nav->RemoveAgent(agent);
    }
}

TEST_F(NavAgents, PathIsPendingUntilTheNextUpdate) {
    NavAgentId agent = WalkerFromSouth();
    const Vec3 start = nav->Position(agent);
    EXPECT_TRUE(nav->PathPending(agent));
    EXPECT_TRUE(nav->HasPath(agent));
    EXPECT_FLOAT_EQ(nav->RemainingDistance(agent), Vec3::Distance(start, nav->Destination(agent)))
        << "while pending the remaining distance is the straight line";

    nav->Update(kFrame);
    EXPECT_FALSE(nav->PathPending(agent));
    // Round the block is longer than straight through it.
    EXPECT_GT(nav->RemainingDistance(agent), Vec3::Distance(start, north) + 1.0f);

    // A new destination is pending again, and only until the update after it.
    nav->SetDestination(agent, {6, 0, 6});
    EXPECT_TRUE(nav->PathPending(agent));
    nav->Update(kFrame);
    EXPECT_FALSE(nav->PathPending(agent));
}

TEST_F(NavAgents, RemainingDistanceShrinksAsTheyWalk) {
    NavAgentId agent = WalkerFromSouth();
    nav->Update(kFrame);
    float last = nav->RemainingDistance(agent);
    const float first = last;
    Vec3 prevPos = nav->Position(agent);
    float walked = 0;
    for (int i = 0; i < 1200 && nav->Velocity(agent) != Vec3::Zero(); ++i) {
        nav->Update(kFrame);
        const float now = nav->RemainingDistance(agent);
        ASSERT_LE(now, last + 0.01f) << "frame " << i;
        walked += Vec3::Distance(prevPos, nav->Position(agent));
        prevPos = nav->Position(agent);
        last = now;
    }
    EXPECT_LE(last, NavServer::kArriveTolerance);
    // What was left at the start is what got walked, give or take the corners cut.
    EXPECT_NEAR(walked, first, 0.1f * first);
}

TEST_F(NavAgents, StoppedAgentHoldsItsPathAndWalksOnWhenLetGo) {
    NavAgentId agent = WalkerFromSouth();
    for (int i = 0; i < 40; ++i) nav->Update(kFrame);
    ASSERT_NE(nav->Velocity(agent), Vec3::Zero());

    nav->SetStopped(agent, true);
    EXPECT_TRUE(nav->IsStopped(agent));
    EXPECT_EQ(nav->Velocity(agent), Vec3::Zero()) << "a stopped agent halts at once";
    const Vec3 held = nav->Position(agent);
    const float remaining = nav->RemainingDistance(agent);
    for (int i = 0; i < 120; ++i) nav->Update(kFrame);
    EXPECT_EQ(nav->Position(agent), held);
    EXPECT_EQ(nav->Velocity(agent), Vec3::Zero());
    EXPECT_TRUE(nav->HasPath(agent));
    EXPECT_FALSE(nav->PathPending(agent));
    EXPECT_NEAR(nav->RemainingDistance(agent), remaining, 1e-3f);

    nav->SetStopped(agent, false);
    nav->Update(kFrame);
    EXPECT_FALSE(nav->PathPending(agent));
    EXPECT_NE(nav->Position(agent), held);
    Trip trip = Walk(*nav, agent);
    ASSERT_TRUE(trip.arrived);
    EXPECT_LT(Vec3::Distance(nav->Position(agent), north), 0.01f);
}

TEST_F(NavAgents, ResetPathHaltsAndForgetsTheDestination) {
    NavAgentId agent = WalkerFromSouth();
    for (int i = 0; i < 40; ++i) nav->Update(kFrame);
    nav->ResetPath(agent);
    EXPECT_FALSE(nav->HasPath(agent));
    EXPECT_EQ(nav->PathStatus(agent), NavPathStatus::None);
    EXPECT_EQ(nav->RemainingDistance(agent), 0.0f);
    EXPECT_EQ(nav->Velocity(agent), Vec3::Zero());
    const Vec3 held = nav->Position(agent);
    for (int i = 0; i < 60; ++i) nav->Update(kFrame);
    EXPECT_EQ(nav->Position(agent), held);
}

TEST_F(NavAgents, DestinationsOffTheMeshLeadToTheNearestReachablePoint) {
    // A separate island east of the floor: on the mesh, but out of reach.
    ASSERT_TRUE(nav->Bake({{Floor({0, 0, 0}, 20, 20), block.Box(), Floor({16, 0, 3}, 5, 5)}, {}}));
    struct Case {
        const char* name;
        Vec3 destination;
        NavPathStatus status;
    };
    const Case cases[] = {
        {"inside the block", {0.5f, 0.5f, 0.2f}, NavPathStatus::Complete},
        {"past the floor's edge", {-15, 0, 2}, NavPathStatus::Complete},
        {"high above the floor", {3, 12, 3}, NavPathStatus::Complete},
        {"on the island", {16, 0, 3}, NavPathStatus::Partial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavAgentId agent = nav->AddAgent(south);
        ASSERT_TRUE(nav->SetDestination(agent, c.destination));
        Trip trip = Walk(*nav, agent);
        ASSERT_TRUE(trip.arrived);
        EXPECT_EQ(nav->PathStatus(agent), c.status);
        const Vec3 end = nav->Position(agent);
        EXPECT_EQ(end, nav->Destination(agent));

        if (c.status == NavPathStatus::Complete) {
            auto nearest = nav->SamplePosition(c.destination, 100.0f);
            ASSERT_TRUE(nearest);
            EXPECT_LT(Vec3::Distance(end, *nearest), 0.01f);
        } else {
            // The east edge of the main floor, level with the island.
            auto edge = nav->SamplePosition({10, 0, 3}, 2.0f);
            ASSERT_TRUE(edge);
            EXPECT_LT(Vec3::Distance(end, *edge), 0.3f);
        }
        for (Vec3 p : trip.positions) ASSERT_GE(block.Clearance(p), 0.4f);
        nav->RemoveAgent(agent);
    }
}

TEST_F(NavAgents, WarpPutsTheAgentOnTheMeshAndDropsItsPath) {
    NavAgentId agent = WalkerFromSouth();
    for (int i = 0; i < 20; ++i) nav->Update(kFrame);

    ASSERT_TRUE(nav->Warp(agent, {6, 1.0f, -6}));  // a metre above the floor
    EXPECT_LT(Vec3::Distance(nav->Position(agent), {6, 0, -6}), 0.01f);
    EXPECT_EQ(nav->Velocity(agent), Vec3::Zero());
    EXPECT_FALSE(nav->HasPath(agent));
    EXPECT_FALSE(nav->PathPending(agent));
    const Vec3 landed = nav->Position(agent);
    for (int i = 0; i < 30; ++i) nav->Update(kFrame);
    EXPECT_EQ(nav->Position(agent), landed);

    // Into the block: lands on the walkable point nearest to it.
    ASSERT_TRUE(nav->Warp(agent, {1, 0.5f, 0}));
    EXPECT_GE(block.Clearance(nav->Position(agent)), 0.4f);

    // Too far from any floor: refused, and the agent stays put.
    const Vec3 before = nav->Position(agent);
    Log::Capture log;
    EXPECT_FALSE(nav->Warp(agent, {40, 0, 40}));
    EXPECT_TRUE(log.Contains("more than 2 m from any walkable point"));
    EXPECT_EQ(nav->Position(agent), before);

    // A warped agent walks on from where it landed.
    ASSERT_TRUE(nav->SetDestination(agent, north));
    EXPECT_TRUE(Walk(*nav, agent).arrived);
    EXPECT_LT(Vec3::Distance(nav->Position(agent), north), 0.01f);
}

TEST_F(NavAgents, StaleHandlesAreIgnored) {
    NavAgentId gone = nav->AddAgent(south);
    nav->RemoveAgent(gone);
    NavAgentId reused = nav->AddAgent({5, 0, 5});
    ASSERT_EQ(reused.index, gone.index) << "the test wants the slot reused";
    ASSERT_NE(reused, gone);

    Log::Capture log;
    for (NavAgentId stale : {gone, NavAgentId{}, NavAgentId{99, 1}}) {
        EXPECT_FALSE(nav->IsValid(stale));
        EXPECT_FALSE(nav->SetDestination(stale, north));
        EXPECT_FALSE(nav->Warp(stale, north));
        nav->SetStopped(stale, true);
        nav->SetAgentParams(stale, {});
        nav->ResetPath(stale);
        nav->RemoveAgent(stale);
        EXPECT_EQ(nav->Position(stale), Vec3::Zero());
        EXPECT_EQ(nav->Velocity(stale), Vec3::Zero());
        EXPECT_FALSE(nav->PathPending(stale));
        EXPECT_FALSE(nav->IsStopped(stale));
        EXPECT_FALSE(nav->IsOnNavMesh(stale));
        EXPECT_EQ(nav->RemainingDistance(stale), 0.0f);
    }
    EXPECT_EQ(log.Count("on an agent that no longer exists"), 12);
    // None of it reached the agent now in the slot.
    EXPECT_TRUE(nav->IsValid(reused));
    EXPECT_EQ(nav->AgentCount(), 1);
    EXPECT_FALSE(nav->IsStopped(reused));
    EXPECT_FALSE(nav->HasPath(reused));
    EXPECT_LT(Vec3::Distance(nav->Position(reused), {5, 0, 5}), 0.01f);
}

TEST_F(NavAgents, ParamsTakeEffectAndBadOnesFallBackToDefaults) {
    NavAgentId agent = WalkerFromSouth();
    NavAgentParams slow;
    slow.speed = 1.0f;
    slow.angularSpeed = 300;
    nav->SetAgentParams(agent, slow);
    EXPECT_EQ(nav->AgentParams(agent).angularSpeed, 300.0f);
    for (int i = 0; i < 120; ++i) {
        nav->Update(kFrame);
        ASSERT_LE(nav->Velocity(agent).Magnitude(), 1.0f + 1e-4f);
    }
    EXPECT_FALSE(nav->PathPending(agent)) << "a speed change is no new path";

    Log::Capture log;
    NavAgentParams bad;
    bad.radius = -1;
    bad.speed = NAN;
    NavAgentId fixed = nav->AddAgent({5, 0, 5}, bad);
    EXPECT_TRUE(log.Contains("agent radius is -1, needs > 0; using 0.4"));
    EXPECT_TRUE(log.Contains("agent speed is nan, needs >= 0; using 3.5"));
    EXPECT_EQ(nav->AgentParams(fixed).radius, 0.4f);
    EXPECT_EQ(nav->AgentParams(fixed).speed, 3.5f);

    EXPECT_TRUE(nav->AddAgent({NAN, 0, 0}).IsNull());
    EXPECT_TRUE(log.Contains("AddAgent needs a finite position"));
    EXPECT_FALSE(nav->SetDestination(agent, {0, NAN, 0}));
    EXPECT_TRUE(log.Contains("SetDestination needs a finite destination"));
}

TEST_F(NavAgents, AreaMaskKeepsAgentsOffOtherAreas) {
    // Two floors joined by a strip of area 2: only agents allowed on area 2 cross.
    ASSERT_TRUE(nav->Bake({{Floor({-6, 0, 0}, 8, 10), Floor({0, 0, 0}, 4, 10, 2),
                            Floor({6, 0, 0}, 8, 10)},
                           {}}));
    NavAgentParams walker;
    walker.areaMask = NavArea::WalkableMask;
    NavAgentId kept = nav->AddAgent({-6, 0, 0}, walker);
    NavAgentId free = nav->AddAgent({-6, 0, 2});
    nav->SetDestination(kept, {6, 0, 0});
    nav->SetDestination(free, {6, 0, 2});
    Walk(*nav, kept);
    Walk(*nav, free);
    EXPECT_EQ(nav->PathStatus(kept), NavPathStatus::Partial);
    EXPECT_LT(nav->Position(kept).x, -1.5f);
    EXPECT_EQ(nav->PathStatus(free), NavPathStatus::Complete);
    EXPECT_LT(Vec3::Distance(nav->Position(free), {6, 0, 2}), 0.01f);
}

TEST(NavAgentsNoMesh, AgentsAddedBeforeTheBakeArePutOnIt) {
    auto nav = CreateRecastNav();
    NavAgentId early = nav->AddAgent({1, 0.5f, 1});
    EXPECT_TRUE(nav->IsValid(early));
    EXPECT_FALSE(nav->IsOnNavMesh(early));
    EXPECT_EQ(nav->CrowdCapacity(), 0);
    {
        Log::Capture log;
        EXPECT_FALSE(nav->SetDestination(early, {3, 0, 3}));
        EXPECT_TRUE(log.Contains("not on the navigation mesh"));
    }
    nav->Update(kFrame);  // nothing to move, nothing to break

    ASSERT_TRUE(nav->Bake({{Floor({0, 0, 0}, 10, 10)}, {}}));
    EXPECT_TRUE(nav->IsOnNavMesh(early));
    EXPECT_LT(Vec3::Distance(nav->Position(early), {1, 0, 1}), 0.01f);
    ASSERT_TRUE(nav->SetDestination(early, {3, 0, 3}));
    EXPECT_TRUE(Walk(*nav, early).arrived);
    EXPECT_LT(Vec3::Distance(nav->Position(early), {3, 0, 3}), 0.01f);

    nav->Clear();
    EXPECT_FALSE(nav->IsOnNavMesh(early));
    EXPECT_EQ(nav->Velocity(early), Vec3::Zero());
}

TEST_F(NavAgents, RebakeKeepsAgentsWalkingAndPlansRoundNewObstacles) {
    NavAgentId agent = nav->AddAgent({-6, 0, -6});
    ASSERT_TRUE(nav->SetDestination(agent, {-6, 0, 6}));
    for (int i = 0; i < 30; ++i) nav->Update(kFrame);

    // A wall appears across the way.
    const Block wall{{-6, 0, 0}, {6, 2, 0.5f}};
    NavBakeSource level = Level();
    level.boxes.push_back(wall.Box());
    ASSERT_TRUE(nav->Bake(level));
    EXPECT_TRUE(nav->IsOnNavMesh(agent));
    EXPECT_TRUE(nav->PathPending(agent)) << "the path is planned anew on the new mesh";
    Trip trip = Walk(*nav, agent);
    ASSERT_TRUE(trip.arrived);
    for (Vec3 p : trip.positions) ASSERT_GE(wall.Clearance(p), 0.4f);
    EXPECT_LT(Vec3::Distance(nav->Position(agent), {-6, 0, 6}), 0.01f);
}

// Twelve agents crossing one another, started twice from scratch.
std::vector<Vec3> CrossingRun() {
    auto nav = CreateRecastNav();
    nav->Bake({{Floor({0, 0, 0}, 20, 20), Block{{0, 0, 0}, {4, 1, 1}}.Box()}, {}});
    std::vector<NavAgentId> agents;
    for (int i = 0; i < 12; ++i) {
        const Vec3 dir = Quat::Euler(0, i * 30.0f, 0) * Vec3::Forward();
        agents.push_back(nav->AddAgent(dir * 7.0f));
        nav->SetDestination(agents.back(), dir * -7.0f);
    }
    std::vector<Vec3> trace;
    for (int frame = 0; frame < 600; ++frame) {
        nav->Update(kFrame);
        for (NavAgentId a : agents) trace.push_back(nav->Position(a));
    }
    return trace;
}

TEST(NavDeterminism, SameInputsGiveTheSamePositions) {
    const std::vector<Vec3> first = CrossingRun();
    const std::vector<Vec3> second = CrossingRun();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "frame " << i / 12 << " agent " << i % 12;
}

TEST_F(NavAgents, CrowdGrowsAndShrinksWithTheAgents) {
    // One walker keeps going while others come and go around it.
    NavAgentId walker = WalkerFromSouth();
    nav->Update(kFrame);
    EXPECT_EQ(nav->CrowdCapacity(), 8);

    std::vector<NavAgentId> others;
    for (int i = 0; i < 40; ++i) {
        others.push_back(nav->AddAgent({-9.0f + (i % 10) * 2.0f, 0, 6.0f + (i / 10) * 0.9f}));
        ASSERT_TRUE(nav->IsOnNavMesh(others.back()));
    }
    EXPECT_GE(nav->CrowdCapacity(), 41);
    EXPECT_LE(nav->CrowdCapacity(), 64);
    EXPECT_FALSE(nav->PathPending(walker))
        << "growing the crowd is no new path";

    // Send the block of agents south as a block, the front row going furthest, so nobody
    // has to get through a line of agents already standing (a jam that steering alone
    // does not undo). Each must get to its own spot.
    auto goal = [](size_t i) { return Vec3{-9.0f + (i % 10) * 2.0f, 0, -8.7f + (i / 10) * 0.9f}; };
    for (size_t i = 0; i < others.size(); ++i) nav->SetDestination(others[i], goal(i));
    for (int i = 0; i < 20 * 60; ++i) nav->Update(kFrame);
    for (size_t i = 0; i < others.size(); ++i) {
        // Passers-by may have nudged it since it got there.
        EXPECT_LT(Vec3::Distance(nav->Position(others[i]), goal(i)), 0.1f) << "agent " << i;
        EXPECT_EQ(nav->Velocity(others[i]), Vec3::Zero()) << "agent " << i;
    }

    for (size_t i = 0; i < 38; ++i) nav->RemoveAgent(others[i]);
    EXPECT_EQ(nav->AgentCount(), 3);
    EXPECT_LE(nav->CrowdCapacity(), 16);
    EXPECT_TRUE(nav->IsOnNavMesh(others[39]));
    EXPECT_LT(Vec3::Distance(nav->Position(walker), north), 0.01f);

    // Still steering after the shrink.
    ASSERT_TRUE(nav->SetDestination(walker, south));
    EXPECT_TRUE(Walk(*nav, walker).arrived);
    EXPECT_LT(Vec3::Distance(nav->Position(walker), south), 0.01f);
}

TEST_F(NavAgents, GrowingTheCrowdMidWalkKeepsTheAgentGoing) {
    NavAgentId walker = WalkerFromSouth();
    for (int i = 0; i < 30; ++i) nav->Update(kFrame);
    const Vec3 before = nav->Position(walker);
    const Vec3 velocity = nav->Velocity(walker);
    for (int i = 0; i < 8; ++i) nav->AddAgent({-9.0f + i, 0, 9});
    ASSERT_GT(nav->CrowdCapacity(), 8);
    EXPECT_EQ(nav->Position(walker), before);
    EXPECT_EQ(nav->Velocity(walker), velocity);
    EXPECT_FALSE(nav->PathPending(walker));
    nav->Update(kFrame);
    // One frame on at about the same pace, not a stall.
    EXPECT_NEAR(Vec3::Distance(nav->Position(walker), before), velocity.Magnitude() * kFrame, 0.02f);
    EXPECT_TRUE(Walk(*nav, walker).arrived);
    EXPECT_LT(Vec3::Distance(nav->Position(walker), north), 0.01f);
}

}  // namespace

namespace {

// A planned walk round the block: corners that start and end on the mesh beside the asked
// points and never cut through the block; a goal off the floor gives the nearest walkable
// end, and no mesh gives nothing.
TEST_F(NavAgents, APlannedPathGoesRoundTheBlockCornerByCorner) {
    std::vector<Vec3> corners{{99, 99, 99}};
    ASSERT_EQ(nav->FindPath(south, north, corners), NavPathStatus::Complete);
    ASSERT_GE(corners.size(), 3u);  // there is no straight line through the block
    EXPECT_LT(Vec3::Distance(corners.front(), south), 0.3f);
    EXPECT_LT(Vec3::Distance(corners.back(), north), 0.3f);
    for (size_t i = 1; i < corners.size(); ++i) {
        // Each leg passes beside the block: sample it and stay out of the footprint.
        for (float t = 0; t <= 1.0f; t += 0.05f) {
            const Vec3 p = Vec3::Lerp(corners[i - 1], corners[i], t);
            EXPECT_FALSE(std::fabs(p.x) < 2.0f && std::fabs(p.z) < 0.5f) << "leg " << i << " at t " << t;
        }
    }

    // A goal off the floor: the walk ends at the walkable point nearest to it.
    ASSERT_EQ(nav->FindPath(south, {0, 0, 40}, corners), NavPathStatus::Complete);
    EXPECT_NEAR(corners.back().z, 10, 0.8f);

    nav->Clear();
    EXPECT_EQ(nav->FindPath(south, north, corners), NavPathStatus::Invalid);
    EXPECT_TRUE(corners.empty());
}

}  // namespace
