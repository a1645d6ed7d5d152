// NavAgent on a 20 x 20 m floor with a 6 m wide block between the agent and its goal: it
// walks round, stands on the floor, ends within its stopping distance, and keeps its word on
// pending paths, stops, turning, warps, moves by code and being switched off and on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NavWorld.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavMesh.h"

using namespace navworld;

namespace {

// The shared scene: a floor reaching 10 m each way from the origin, and a block spanning x -3 to 3
// that cuts the straight line from kSouth to kNorth. The walk tests start an agent through Walker
// or Agent, step frames or run WalkOn until it arrives, then compare the object's transform with
// what the agent reports.
class NavAgentWalk : public NavWorld {
protected:
    void SetUp() override {
        NavWorld::SetUp();
        Floor({0, 0, 0}, 20, 20);
        Block({0, 0, 0}, kBlock);
        surface = Surface();
        // The bake has to follow the floor and block so that both are in the mesh. If it fails,
        // the fatal assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(surface->Bake());
    }
    NavAgent* Walker(float stoppingDistance = 0) {
        NavAgent* agent = Agent(kSouth, stoppingDistance);
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(agent->isOnNavMesh());
        EXPECT_TRUE(agent->SetDestination(kNorth));
        return agent;
    }
    // The block stands on the floor and is 1 m high, so its centre is at y 0.5.
    static float BlockClearance(Vec3 p) { return Clearance(p, {0, 0.5f, 0}, kBlock); }

    static constexpr Vec3 kBlock{6, 1, 1};
    static constexpr Vec3 kSouth{0, 0, -5};
    static constexpr Vec3 kNorth{0, 0, 5};
    NavMeshSurface* surface = nullptr;
};

TEST_F(NavAgentWalk, WalksRoundTheBlockOnTheFloorAndStopsWithinItsStoppingDistance) {
    for (float stopping : {0.0f, 0.5f, 1.5f}) {
        SCOPED_TRACE("stopping distance " + std::to_string(stopping));
        NavAgent* agent = Walker(stopping);
        Walk walk = WalkOn(agent);
        ASSERT_TRUE(walk.arrived);
        float widest = 0;
        for (Vec3 p : walk.positions) {
            // The position is the agent's centre, so it must stay a full radius from the block,
            // less 1 cm of tolerance.
            ASSERT_GE(BlockClearance(p), agent->radius - 0.01f) << p.x << ", " << p.z;
            ASSERT_NEAR(p.y, 0.0f, 0.005f) << "the object floats or sinks";
            widest = std::max(widest, std::fabs(p.x));
        }
        // The block's half width is 3 m, so a walk that stays within that passed through it.
        EXPECT_GT(widest, 3.0f) << "did not go round the block";

        const Vec3 end = agent->transform()->Position();
        // With a stopping distance of 0 the arrival tolerance is the limit instead, since the
        // agent need not hit the goal exactly.
        EXPECT_LE(Flat(end, kNorth), std::max(stopping, NavServer::kArriveTolerance) + 1e-3f);
        // At 0.5 the end must lie more than 0.3 m from the goal, so the agent really stops early.
        // For 0 the bound would be negative and prove nothing.
        if (stopping > 0) {
            EXPECT_GT(Flat(end, kNorth), stopping - 0.2f) << "walked past its stop";
        }
        EXPECT_LE(Flat(end, agent->destination()), std::max(stopping, NavServer::kArriveTolerance) + 1e-3f);
        EXPECT_NEAR(agent->destination().y, 0.0f, 0.005f);
        EXPECT_LE(agent->remainingDistance(), std::max(stopping, NavServer::kArriveTolerance) + 1e-3f);
        EXPECT_EQ(agent->velocity(), Vec3::Zero());

        Frames(30);
        EXPECT_EQ(agent->transform()->Position(), end) << "drifted after arriving";
        // The agent is removed at once so that the next round has the floor to itself.
        GameObject::DestroyImmediate(agent->gameObject());
    }
}

// Sets a destination in Update and looks in LateUpdate: navigation runs between the two.
class Dispatcher : public Behaviour {
    COFFEE_COMPONENT(Dispatcher, Behaviour)

    Vec3 target;
    // The default of -1 matches no frame, so nothing is sent until a test sets it.
    int sendOnFrame = -1;  ///< counted from 0 at the first Update
    int frame = 0;
    // Both start at the opposite of what the test expects, so a component that did not run cannot
    // pass.
    bool pendingInUpdate = false, pendingInLateUpdate = true;
    void Update() override {
        // The counter goes up even on frames that send nothing, so by LateUpdate it is one ahead.
        // That is why LateUpdate compares frame - 1.
        if (frame++ != sendOnFrame) return;
        GetComponent<NavAgent>()->SetDestination(target);
        pendingInUpdate = GetComponent<NavAgent>()->pathPending();
    }
    void LateUpdate() override {
        if (frame - 1 == sendOnFrame) pendingInLateUpdate = GetComponent<NavAgent>()->pathPending();
    }
};
REGISTER_COMPONENT(Dispatcher)
void Dispatcher::Reflect(TypeBuilder<Dispatcher>&) {}

TEST_F(NavAgentWalk, APathIsPendingUntilTheNavigationUpdateOfTheFrame) {
    NavAgent* agent = Walker();
    EXPECT_TRUE(agent->pathPending());
    // A pending path already counts as a path, so hasPath alone does not tell that the route has
    // been worked out.
    EXPECT_TRUE(agent->hasPath());
    EXPECT_NEAR(agent->remainingDistance(), Vec3::Distance(kSouth, kNorth), 0.01f)
        << "while pending the remaining distance is the straight line";
    Frames(1);
    EXPECT_FALSE(agent->pathPending());
    // The straight line is 10 m. Even a walker without width, hugging the corners at x 3 and z
    // -0.5 and 0.5, needs about 5.4 + 1 + 5.4 = 11.8 m.
    EXPECT_GT(agent->remainingDistance(), Vec3::Distance(kSouth, kNorth) + 1.0f)
        << "the way round the block is longer than straight through it";

    auto* dispatcher = agent->gameObject()->AddComponent<Dispatcher>();
    dispatcher->target = {7, 0, -7};
    // The destination is sent in the component's third Update, and the four frames below leave
    // room for it.
    dispatcher->sendOnFrame = 2;
    Frames(4);
    EXPECT_TRUE(dispatcher->pendingInUpdate);
    EXPECT_FALSE(dispatcher->pendingInLateUpdate) << "LateUpdate ran before the navigation update";
}

TEST_F(NavAgentWalk, AStoppedAgentHoldsStillAndWalksOnWhenLetGo) {
    NavAgent* agent = Walker();
    Frames(40);
    ASSERT_NE(agent->velocity(), Vec3::Zero());
    agent->SetStopped(true);
    EXPECT_TRUE(agent->isStopped());
    // The reference position is taken a frame after the stop, so that frame may still move the
    // object. From then on the position must match exactly.
    Frames(1);
    const Vec3 held = agent->transform()->Position();
    Frames(60);
    EXPECT_EQ(agent->transform()->Position(), held);
    EXPECT_EQ(agent->velocity(), Vec3::Zero());
    // Stopping keeps the path and the distance left, which is what lets SetStopped(false) resume
    // without a new destination.
    EXPECT_TRUE(agent->hasPath());
    EXPECT_GT(agent->remainingDistance(), 1.0f);

    agent->SetStopped(false);
    EXPECT_FALSE(agent->isStopped());
    Walk walk = WalkOn(agent);
    ASSERT_TRUE(walk.arrived);
    EXPECT_LT(Flat(agent->transform()->Position(), kNorth), 0.06f);
}

TEST_F(NavAgentWalk, TurnsTowardItsVelocityAtItsAngularSpeedOnlyWhenAllowed) {
    for (bool turn : {false, true}) {
        SCOPED_TRACE(turn ? "updateRotation on" : "updateRotation off");
        NavAgent* agent = Walker();
        agent->updateRotation = turn;
        agent->angularSpeed = 90;
        // An odd starting yaw makes any turn visible, including one back to the identity rotation.
        const Quat start = Quat::Euler(0, 37, 0);
        agent->transform()->SetRotation(start);
        Walk walk = WalkOn(agent);
        ASSERT_TRUE(walk.arrived);
        if (!turn) {
            for (const Quat& q : walk.rotations) ASSERT_EQ(q, start);
            GameObject::DestroyImmediate(agent->gameObject());
            continue;
        }
        Quat previous = start;
        int facing = 0;
        for (size_t i = 0; i < walk.rotations.size(); ++i) {
            const Quat q = walk.rotations[i];
            // 90 degrees a second allows 90 * kDt degrees in one frame, plus a little for
            // rounding.
            ASSERT_LE(Quat::Angle(previous, q), 90.0f * kDt + 0.01f) << "frame " << i;
            // Turning is about the vertical axis only, so the rotated up vector must keep a y of
            // 1.
            ASSERT_LT(std::fabs((q * Vec3::Up()).y - 1.0f), 1e-4f) << "tilted off the vertical";
            previous = q;
            // Each rotation is compared with the step that follows it, which the last one lacks.
            // Steps of a millimetre or less are left out because their direction means little.
            if (i + 1 < walk.positions.size()) {
                const Vec3 step = walk.positions[i + 1] - walk.positions[i];
                if (step.Magnitude() > 1e-3f && Vec3::Angle(q * Vec3::Forward(), step) < 20.0f) ++facing;
            }
        }
        // Half the frames is enough, because at this slow angular speed the agent needs time to
        // come round after each change of direction.
        EXPECT_GT(facing, int(walk.rotations.size()) / 2) << "mostly walked sideways";
        GameObject::DestroyImmediate(agent->gameObject());
    }
}

TEST_F(NavAgentWalk, WarpMovesTheObjectAtOnceAndDropsThePath) {
    NavAgent* agent = Walker();
    Frames(20);
    ASSERT_TRUE(agent->Warp({6, 1.0f, -6}));  // a metre above the floor
    // No frame has run since the warp, so the object moves inside the call and is put down on the
    // floor at y 0.
    EXPECT_LT(Vec3::Distance(agent->transform()->Position(), {6, 0, -6}), 0.01f);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->velocity(), Vec3::Zero());
    Frames(10);
    EXPECT_LT(Vec3::Distance(agent->transform()->Position(), {6, 0, -6}), 0.01f);

    Log::Capture log;
    const Vec3 before = agent->transform()->Position();
    // The floor ends at 10 m, so there is no mesh near this point. A refused warp returns false,
    // logs, and leaves both the object and its place on the mesh as they were.
    EXPECT_FALSE(agent->Warp({40, 0, 40}));
    EXPECT_EQ(agent->transform()->Position(), before);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(log.Lines().empty());
}

TEST_F(NavAgentWalk, MovingTheObjectByCodeWarpsTheAgentAndKeepsItsWalk) {
    NavAgent* agent = Walker();
    Frames(20);
    agent->transform()->SetPosition({-7, 0, -7});
    // The agent notices a changed transform during the next frame. The 0.2 m of slack below is for
    // the walking it may do in that same frame.
    Frames(1);
    EXPECT_LT(Flat(agent->transform()->Position(), {-7, 0, -7}), 0.2f) << "snapped back to where it walked";
    EXPECT_TRUE(agent->hasPath());
    Walk walk = WalkOn(agent);
    ASSERT_TRUE(walk.arrived);
    EXPECT_LT(Flat(agent->transform()->Position(), kNorth), 0.06f);

    // Moved and sent in the same Update: the new destination is walked from the new place.
    agent->transform()->SetPosition({7, 0, -7});
    // No frame runs between the move and this call, so the agent's own place may still be the old
    // one. The path must start from the object's new position all the same.
    ASSERT_TRUE(agent->SetDestination({7, 0, 7}));
    Frames(1);
    EXPECT_LT(Flat(agent->transform()->Position(), {7, 0, -7}), 0.2f);
    walk = WalkOn(agent);
    ASSERT_TRUE(walk.arrived);
    EXPECT_LT(Flat(agent->transform()->Position(), {7, 0, 7}), 0.06f);
    // The straight way from (7, -7) to (7, 7) lies clear of the block, so an x of 3 or less means
    // a path planned from somewhere else.
    for (Vec3 p : walk.positions) ASSERT_GT(p.x, 3.0f) << "walked the old way round";
}

TEST_F(NavAgentWalk, AnObjectMovedOffTheMeshIsLeftWhereCodePutIt) {
    NavAgent* agent = Walker();
    Frames(10);
    Log::Capture log;
    agent->transform()->SetPosition({30, 0, 0});
    Frames(1);
    // One message is expected for the move, and the agent then leaves the navigation world instead
    // of pulling the object back to the mesh.
    EXPECT_EQ(log.Count("off the mesh"), 1);
    EXPECT_FALSE(agent->isOnNavMesh());
    Frames(10);
    EXPECT_EQ(agent->transform()->Position(), Vec3(30, 0, 0));
    EXPECT_EQ(AgentCount(), 0);
    EXPECT_FALSE(agent->SetDestination(kNorth));

    // Putting the object back on the mesh is enough for the agent to rejoin in the next frame,
    // without switching it off and on.
    agent->transform()->SetPosition({5, 0, -5});
    Frames(1);
    EXPECT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(kNorth));
    ASSERT_TRUE(WalkOn(agent).arrived);
    EXPECT_LT(Flat(agent->transform()->Position(), kNorth), 0.06f);
}

TEST_F(NavAgentWalk, FieldsWrittenByCodeReachTheAgent) {
    NavAgent* agent = Walker();
    Frames(60);
    ASSERT_GT(agent->velocity().Magnitude(), 2.0f);
    // Speed is a plain field with no setter call, so the agent has to pick up the new value while
    // frames run.
    agent->speed = 1.0f;
    Frames(60);
    EXPECT_LE(agent->velocity().Magnitude(), 1.0f + 1e-3f);
    // The lower bound shows that the agent slowed down and is still walking, not that it halted.
    EXPECT_GT(agent->velocity().Magnitude(), 0.5f);
}

TEST_F(NavAgentWalk, DisabledMidWalkItLeavesAndComesBackWithoutAPath) {
    NavAgent* agent = Walker();
    Frames(30);
    ASSERT_NE(agent->velocity(), Vec3::Zero());
    agent->SetEnabled(false);
    // Disabling takes effect inside the call: the agent is out of the navigation world and its
    // velocity is zero before another frame runs.
    EXPECT_EQ(AgentCount(), 0);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_EQ(agent->velocity(), Vec3::Zero());
    const Vec3 left = agent->transform()->Position();
    Frames(30);
    EXPECT_EQ(agent->transform()->Position(), left) << "a disabled agent moved its object";
    {
        Log::Capture log;
        EXPECT_FALSE(agent->SetDestination(kNorth));
        EXPECT_TRUE(log.Contains("disabled"));
    }

    agent->transform()->SetPosition({-6, 0, 6});  // the game moves it while off
    // Enabling puts the agent where the object is now, not where it left off, and the old path
    // does not come back.
    agent->SetEnabled(true);
    EXPECT_EQ(AgentCount(), 1);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    Frames(5);
    EXPECT_LT(Flat(agent->transform()->Position(), {-6, 0, 6}), 0.01f);
    // Without a path the destination reads as the agent's own position.
    EXPECT_EQ(agent->destination(), agent->transform()->Position());

    ASSERT_TRUE(agent->SetDestination({6, 0, 6}));
    ASSERT_TRUE(WalkOn(agent).arrived);
    EXPECT_LT(Flat(agent->transform()->Position(), {6, 0, 6}), 0.06f);

    // The same through the object: deactivated, it leaves; destroyed, it is gone.
    agent->gameObject()->SetActive(false);
    EXPECT_EQ(AgentCount(), 0);
    agent->gameObject()->SetActive(true);
    EXPECT_EQ(AgentCount(), 1);
    GameObject::Destroy(agent->gameObject());
    // Destroy is deferred, so a frame has to pass before the agent is gone, whereas SetActive adds
    // and removes it at once.
    Frames(1);
    EXPECT_EQ(AgentCount(), 0);
}

TEST_F(NavAgentWalk, ResetPathHaltsWhereItIs) {
    NavAgent* agent = Walker();
    Frames(40);
    // Unlike a stop, this drops the path. The destination becomes the current position and the
    // distance left exactly 0, all before the next frame.
    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    const Vec3 held = agent->transform()->Position();
    EXPECT_EQ(agent->destination(), held);
    Frames(30);
    EXPECT_EQ(agent->transform()->Position(), held);
}

TEST_F(NavAgentWalk, ADestinationOffTheMeshLeadsToTheNearestWalkablePoint) {
    NavAgent* agent = Agent(kSouth);
    ASSERT_TRUE(agent->SetDestination({0, 0, 30}));  // past the north edge
    ASSERT_TRUE(WalkOn(agent).arrived);
    // The goal is 20 m past the edge, so the search radius must be large for the test to find the
    // same nearest point on its own.
    auto edge = NavMesh::SamplePosition({0, 0, 30}, 100.0f);
    ASSERT_TRUE(edge);
    EXPECT_LT(Vec3::Distance(agent->transform()->Position(), edge->position), 0.06f);
    EXPECT_GT(agent->transform()->Position().z, 9.0f);
}

class NavAgentFloor : public NavWorld {};

TEST_F(NavAgentFloor, StandsOnTheTopOfARaisedPlatform) {
    Floor({0, 0, 0}, 12, 12);
    // This floor spans z 6 to 12 and meets the lower one at its north edge, leaving a single 0.3 m
    // step to climb.
    Floor({0, 0.3f, 9}, 6, 6);  // one step up, north
    ASSERT_TRUE(Surface()->Bake());
    NavAgent* agent = Agent({0, 0, -4});
    ASSERT_TRUE(agent->SetDestination({0, 0.3f, 10}));
    Walk walk = WalkOn(agent);
    ASSERT_TRUE(walk.arrived);
    const Vec3 end = agent->transform()->Position();
    EXPECT_LT(Flat(end, {0, 0, 10}), 0.06f);
    EXPECT_NEAR(end.y, 0.3f, 0.005f) << "floats over or sinks into the platform";
    for (Vec3 p : walk.positions) {
        // Heights are checked only up to z 5.5, because close to the step at z 6 the object may
        // already be rising.
        if (p.z < 5.5f) {
            ASSERT_NEAR(p.y, 0.0f, 0.005f) << "at z " << p.z;
        }
    }
}

TEST_F(NavAgentFloor, SaysWhetherItsDestinationCanBeReached) {
    Floor({0, 0, 0}, 12, 12);
    // The island starts at z 17.5 and the main floor ends at z 6, so no route joins them.
    Floor({0, 0, 20}, 5, 5);  // an island across a gap
    ASSERT_TRUE(Surface()->Bake());
    NavAgent* agent = Agent({0, 0, -4});
    EXPECT_EQ(agent->pathStatus(), NavPathStatus::None);
    ASSERT_TRUE(agent->SetDestination({3, 0, 4}));
    Frames(1);
    EXPECT_EQ(agent->pathStatus(), NavPathStatus::Complete);
    // An unreachable goal is still accepted. Only the status, known once a frame has worked out
    // the path, tells that the route stops short.
    ASSERT_TRUE(agent->SetDestination({0, 0, 20}));
    Frames(1);
    EXPECT_EQ(agent->pathStatus(), NavPathStatus::Partial);
    agent->ResetPath();
    EXPECT_EQ(agent->pathStatus(), NavPathStatus::None);
}

}  // namespace
