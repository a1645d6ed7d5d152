// The physics server on its own: bodies, triggers, filters and queries, stepped headless at
// the game's fixed step.
#include "platform/physics/PhysicsServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The rotation keeps the default that PhysicsPose gives it.
PhysicsPose At(Vec3 p, Vec3 scale = Vec3::One()) {
    PhysicsPose pose;
    pose.position = p;
    pose.scale = scale;
    return pose;
}

// Gives the words that the expected log lines are written in. There is no default label, so
// compilers that check enum switches can point out a type added later; the final return covers
// values outside the four.
const char* Name(PhysicsEventType t) {
    switch (t) {
        case PhysicsEventType::TriggerEnter: return "TriggerEnter";
        case PhysicsEventType::TriggerStay: return "TriggerStay";
        case PhysicsEventType::TriggerExit: return "TriggerExit";
        case PhysicsEventType::CollisionEnter: return "CollisionEnter";
    }
    return "?";
}

// Each test starts with a new world. Tests that try several cases replace the world inside the
// loop, and since the log belongs to the fixture and not to the world, those that count events
// over several worlds must clear it as well.
class PhysicsTest : public ::testing::Test {
protected:
    std::unique_ptr<PhysicsServer> world = PhysicsServer::Create();
    // Every event of every step, as "Type a b" with the user values, in delivery order.
    std::vector<std::string> log;

    // Fills a definition with the common values and lets tweak change it last, so a caller can
    // override any of them. Static objects do not report by default: a static trigger here yields
    // events only through a visitor that reports, unless a test turns its own flag on.
    PhysicsHandle Make(PhysicsShape shape, Vec3 position, PhysicsMotion motion, uint64_t user,
                       const std::function<void(PhysicsObjectDef&)>& tweak = {}) {
        PhysicsObjectDef d;
        d.name = "object " + std::to_string(user);
        d.shape = shape;
        d.pose = At(position);
        d.motion = motion;
        d.userValue = user;
        d.reportsEvents = motion != PhysicsMotion::Static;
        if (tweak) tweak(d);
        return world->CreateObject(d);
    }
    // A 40 x 40 m floor whose top is at y = 0.
    PhysicsHandle Floor(uint64_t user = 1) {
        return Make(PhysicsShape::Box({40, 1, 40}), {0, -0.5f, 0}, PhysicsMotion::Static, user);
    }
    // Marks the object as a trigger before running the caller's tweak, so the tweak still has the
    // last word.
    PhysicsHandle Trigger(PhysicsShape shape, Vec3 position, PhysicsMotion motion, uint64_t user,
                          const std::function<void(PhysicsObjectDef&)>& tweak = {}) {
        return Make(shape, position, motion, user, [&](PhysicsObjectDef& d) {
            d.isTrigger = true;
            if (tweak) tweak(d);
        });
    }

    // Copies the step's events into the log straight after the step. Tests that call world->Step
    // themselves leave the log untouched and must read Events() on their own.
    void StepOnce() {
        world->Step(kDt);
        for (const PhysicsEvent& e : world->Events())
            log.push_back(std::string(Name(e.type)) + " " + std::to_string(e.userA) + " " + std::to_string(e.userB));
    }
    // Adds one half before cutting to a whole number, so a quotient that lands just under an
    // integer does not lose a step: 0.5 s gives 30 steps and 0.1 s gives 6.
    void StepFor(float seconds) {
        for (int i = 0, n = int(seconds / kDt + 0.5f); i < n; ++i) StepOnce();
    }
    // Compares whole entries, so the order of the two user values matters. The server puts the
    // smaller handle first, which in a fresh world is the object created first, whatever its user
    // value.
    int Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
    // Leaves the log empty, so later counts cover only what happens after this call.
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }
};

// ---------------------------------------------------------------- bodies

TEST_F(PhysicsTest, DroppedBoxComesToRestOnTheFloorWithOneCollisionEnter) {
    // The floor is created before the box on purpose: the checks on hit.a, hit.b and the direction
    // of the normal rely on that order.
    PhysicsHandle floor = Floor(1);
    PhysicsHandle box = Make(PhysicsShape::Box({1, 1, 1}), {0, 3, 0}, PhysicsMotion::Dynamic, 2);
    world->Step(kDt);
    ASSERT_LT(world->GetPose(box).position.y, 3.0f) << "gravity pulls by default";

    std::vector<PhysicsEvent> hits;
    // Four seconds of steps. The 2.5 m drop takes about 0.7 s, so most of the loop watches the box
    // at rest, where a false second hit would show up. The box then stands at its half height,
    // 0.5.
    for (int i = 0; i < 240; ++i) {
        world->Step(kDt);
        for (const PhysicsEvent& e : world->Events())
            if (e.type == PhysicsEventType::CollisionEnter) hits.push_back(e);
    }
    PhysicsPose pose = world->GetPose(box);
    EXPECT_NEAR(pose.position.y, 0.5f, 0.03f);
    EXPECT_NEAR(pose.position.x, 0.0f, 0.01f);
    EXPECT_LT(world->GetLinearVelocity(box).Magnitude(), 0.05f);
    EXPECT_LT(Quat::Angle(pose.rotation, Quat::Identity()), 1.0f);

    // Resting contact jitters around zero separation; it must not read as new hits.
    ASSERT_EQ(hits.size(), 1u);
    const PhysicsEvent& hit = hits[0];
    EXPECT_EQ(hit.a, floor);  // created first, so the smaller handle
    EXPECT_EQ(hit.b, box);
    EXPECT_EQ(hit.userA, 1u);
    EXPECT_EQ(hit.userB, 2u);
    // Only the first contactCount entries of the contacts are read, and a collision must bring at
    // least one.
    ASSERT_GE(hit.contactCount, 1);
    for (int i = 0; i < hit.contactCount; ++i) {
        EXPECT_NEAR(hit.contacts[i].point.y, 0.0f, 0.1f);
        EXPECT_LE(hit.contacts[i].separation, 0.0f);
        // From b (the box) toward a (the floor).
        EXPECT_NEAR(hit.contacts[i].normal.y, -1.0f, 1e-3f);
    }
}

// Height is the total height, caps included, about the chosen axis.
TEST_F(PhysicsTest, CapsuleRestsAtItsHalfExtentAlongEachAxis) {
    struct Case {
        int axis;
        float restingY;
    };
    // Lying along x or z the capsule rests on its side at its radius, 0.5. Standing along y it
    // rests at half its total height, 2.0 / 2 = 1.0. Had the height left out the caps, the upright
    // one would rest at 1.5.
    for (Case c : {Case{0, 0.5f}, Case{1, 1.0f}, Case{2, 0.5f}}) {
        SCOPED_TRACE("axis " + std::to_string(c.axis));
        world = PhysicsServer::Create();
        Floor();
        // Rotation is frozen so that the upright capsule cannot tip over and rest at 0.5 like the
        // others.
        PhysicsHandle capsule = Make(PhysicsShape::Capsule(0.5f, 2.0f, c.axis), {0, 2.5f, 0},
                                     PhysicsMotion::Dynamic, 2,
                                     [](PhysicsObjectDef& d) { d.freeze = FreezeRotation; });
        StepFor(3);
        EXPECT_NEAR(world->GetPose(capsule).position.y, c.restingY, 0.03f);
    }
}

// The shape sits at pose * (center * scale); the pose read back is the object's origin.
TEST_F(PhysicsTest, ShapeCenterAndScaleShapeTheBodyButNotThePoseReadBack) {
    Floor();
    PhysicsHandle box = Make(PhysicsShape::Box({1, 1, 1}, {0, 1, 0}), {3, 4, 0}, PhysicsMotion::Dynamic, 2);
    StepFor(3);
    // The box's centre is 1 m above its origin and its underside 0.5 m above, so when the
    // underside meets the floor at 0 the origin reads -0.5.
    EXPECT_NEAR(world->GetPose(box).position.y, -0.5f, 0.03f);

    PhysicsHandle wide = Make(PhysicsShape::Box({1, 1, 1}, {0, 0.5f, 0}), {-5, 0, 0}, PhysicsMotion::Static, 3);
    // Make creates objects at unit scale, so the scale is given through SetPose. It multiplies the
    // shape's centre offset as well as its size.
    world->SetPose(wide, At({-5, 0, 0}, {4, 2, 1}));
    auto top = world->Raycast({-5, 10, 0}, Vec3::Down(), 20, ~0u, true);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->object, wide);
    EXPECT_NEAR(top->point.y, 2.0f, 1e-3f);  // centre 0.5 * 2 up, half height 1
    auto side = world->Raycast({-10, 1, 0}, Vec3::Right(), 20, ~0u, true);
    ASSERT_TRUE(side);
    EXPECT_NEAR(side->point.x, -7.0f, 1e-3f);  // half width 2
    EXPECT_EQ(world->GetPose(wide).scale, Vec3(4, 2, 1));
}

TEST_F(PhysicsTest, VelocityChangeIsInstantWhateverTheMassAndWakesASleepingBody) {
    Floor();
    PhysicsHandle heavy = Make(PhysicsShape::Box({1, 1, 1}), {0, 0.5f, 0}, PhysicsMotion::Dynamic, 2,
                               [](PhysicsObjectDef& d) { d.mass = 80; });
    PhysicsHandle light = Make(PhysicsShape::Box({1, 1, 1}), {5, 0.5f, 0}, PhysicsMotion::Dynamic, 3,
                               [](PhysicsObjectDef& d) { d.mass = 0.1f; });
    // The limit of 600 steps, 10 s, makes a body that never falls asleep fail the assertions below
    // instead of hanging the test. The same pattern is used wherever a test needs a sleeping body.
    for (int i = 0; i < 600 && !(world->IsSleeping(heavy) && world->IsSleeping(light)); ++i) StepOnce();
    ASSERT_TRUE(world->IsSleeping(heavy));
    ASSERT_TRUE(world->IsSleeping(light));

    // Both bodies must end at 2 m/s although one has 800 times the mass of the other. The velocity
    // is read before the next step, so the change has to be applied at once and not queued.
    world->AddVelocityChange(heavy, {2, 0, 0});
    world->AddVelocityChange(light, {2, 0, 0});
    for (PhysicsHandle h : {heavy, light}) {
        EXPECT_FALSE(world->IsSleeping(h));
        EXPECT_NEAR(world->GetLinearVelocity(h).x, 2.0f, 1e-4f);
    }
    float x0 = world->GetPose(heavy).position.x;
    StepOnce();
    // At 2 m/s a step covers 0.033 m, and the limit of 0.02 leaves room for friction with the
    // floor.
    EXPECT_GT(world->GetPose(heavy).position.x, x0 + 0.02f);

    // The light box slid after the first push, so it has to fall asleep again before the angular
    // change can show that it wakes a body too.
    for (int i = 0; i < 600 && !world->IsSleeping(light); ++i) StepOnce();
    ASSERT_TRUE(world->IsSleeping(light));
    world->AddAngularVelocityChange(light, {0, 3, 0});
    EXPECT_FALSE(world->IsSleeping(light));
    EXPECT_NEAR(world->GetAngularVelocity(light).y, 3.0f, 1e-4f);
    StepOnce();
    // One step at 3 rad/s turns 0.05 rad, about 2.9 degrees, comfortably above the limit of 1.
    EXPECT_GT(Quat::Angle(world->GetPose(light).rotation, Quat::Identity()), 1.0f);
}

// Momentum, unlike a velocity change, is shared out by mass and by the shape's inertia.
TEST_F(PhysicsTest, ImpulsesDivideByMassAndInertiaAndWakeASleepingBody) {
    Floor();
    // Shares the sphere setup, so that the bodies differ only in place, mass, radius and user
    // value. Angular drag is off to keep damping out of the spin.
    auto ball = [&](Vec3 at, float mass, float radius, uint64_t user) {
        return Make(PhysicsShape::Sphere(radius), at, PhysicsMotion::Dynamic, user, [&](PhysicsObjectDef& d) {
            d.mass = mass;
            d.angularDrag = 0;
        });
    };
    PhysicsHandle light = ball({0, 0.5f, 0}, 2, 0.5f, 2);
    PhysicsHandle heavy = ball({5, 0.5f, 0}, 8, 0.5f, 3);
    for (int i = 0; i < 600 && !(world->IsSleeping(light) && world->IsSleeping(heavy)); ++i) StepOnce();
    ASSERT_TRUE(world->IsSleeping(light));
    ASSERT_TRUE(world->IsSleeping(heavy));

    // The same 4 N s gives 4 / 2 = 2 m/s to the light ball and 4 / 8 = 0.5 m/s to the heavy one.
    world->AddImpulse(light, {4, 0, 0});
    world->AddImpulse(heavy, {4, 0, 0});
    EXPECT_FALSE(world->IsSleeping(light));
    EXPECT_NEAR(world->GetLinearVelocity(light).x, 2.0f, 1e-4f);
    EXPECT_NEAR(world->GetLinearVelocity(heavy).x, 0.5f, 1e-4f);

    // A solid sphere's inertia is 2/5 m r^2: 0.2 kg m^2 here, so 1 N m s spins it at 5 rad/s.
    PhysicsHandle spinner = ball({0, 5, 5}, 2, 0.5f, 4);
    world->AddTorqueImpulse(spinner, {0, 1, 0});
    EXPECT_NEAR(world->GetAngularVelocity(spinner).y, 5.0f, 1e-3f);
    // The spinner already turns at 5 rad/s here. The reading near 0 below therefore requires that
    // the freeze removes the existing spin, and not just that the new impulse is refused.
    world->SetFreeze(spinner, FreezeRotationY);
    world->AddTorqueImpulse(spinner, {0, 1, 0});
    EXPECT_NEAR(world->GetAngularVelocity(spinner).y, 0.0f, 1e-4f) << "a frozen axis takes none";

    // Away from the floor and the balls, so nothing but the impulse could give it a velocity.
    PhysicsHandle wall = Make(PhysicsShape::Box({1, 1, 1}), {0, 5, -5}, PhysicsMotion::Kinematic, 5);
    world->AddImpulse(wall, {100, 0, 0});
    EXPECT_EQ(world->GetLinearVelocity(wall), Vec3{}) << "only dynamic bodies take impulses";
}

// A positive turn about +y takes +z toward +x, as Quat::AngleAxis does.
TEST_F(PhysicsTest, AngularVelocityTurnsTheWayAngleAxisDoes) {
    PhysicsHandle spinner = Make(PhysicsShape::Sphere(0.5f), {0, 5, 0}, PhysicsMotion::Dynamic, 2,
                                 [](PhysicsObjectDef& d) {
                                     d.useGravity = false;
                                     d.angularDrag = 0;
                                     d.angularVelocity = {0, Mathf::PI / 2, 0};
                                 });
    // A quarter turn: pi / 2 rad/s for 1 s. With gravity and angular drag off, the forward axis
    // must end on +x; a turn in the opposite sense would end on -x and fail.
    StepFor(1);
    Vec3 forward = world->GetPose(spinner).rotation * Vec3::Forward();
    EXPECT_NEAR(forward.x, 1.0f, 0.02f);
    EXPECT_NEAR(forward.z, 0.0f, 0.02f);
}

TEST_F(PhysicsTest, DragSlowsPerSecondIndependentOfMass) {
    for (float mass : {0.5f, 20.0f}) {
        SCOPED_TRACE("mass " + std::to_string(mass));
        PhysicsHandle puck = Make(PhysicsShape::Sphere(0.5f), {0, 10, 0}, PhysicsMotion::Dynamic, 2,
                                  [mass](PhysicsObjectDef& d) {
                                      d.mass = mass;
                                      d.useGravity = false;
                                      d.drag = 1;
                                      d.angularDrag = 2;
                                      d.linearVelocity = {10, 0, 0};
                                      d.angularVelocity = {0, 4, 0};
                                  });
        StepFor(1);
        // Drag decays speed exponentially. After 1 s, drag 1 leaves 10 * e^-1, about 3.68 m/s, and
        // angular drag 2 leaves 4 * e^-2, about 0.54 rad/s, for both masses.
        EXPECT_NEAR(world->GetLinearVelocity(puck).x, 10 * std::exp(-1.0f), 0.05f);
        EXPECT_NEAR(world->GetAngularVelocity(puck).y, 4 * std::exp(-2.0f), 0.02f);
        // With drag cleared on the live body its speed has to hold, which shows that the setters
        // take effect after creation.
        world->SetDrag(puck, 0);
        world->SetAngularDrag(puck, 0);
        Vec3 v = world->GetLinearVelocity(puck);
        StepFor(0.5f);
        EXPECT_NEAR(world->GetLinearVelocity(puck).x, v.x, 1e-4f);
        // Both masses run in the same world, so the first puck is removed before the second is
        // made.
        world->DestroyObject(puck);
    }
}

TEST_F(PhysicsTest, GravitySwitchAndWorldGravity) {
    PhysicsHandle floating = Make(PhysicsShape::Sphere(0.5f), {0, 5, 0}, PhysicsMotion::Dynamic, 2,
                                  [](PhysicsObjectDef& d) { d.useGravity = false; });
    PhysicsHandle falling = Make(PhysicsShape::Sphere(0.5f), {5, 5, 0}, PhysicsMotion::Dynamic, 3);
    // One second under the default gravity leaves the falling body at about -9.81 m/s, while the
    // other must not move at all.
    StepFor(1);
    EXPECT_NEAR(world->GetPose(floating).position.y, 5.0f, 1e-4f);
    EXPECT_NEAR(world->GetLinearVelocity(falling).y, -9.81f, 0.05f);

    world->SetUseGravity(floating, true);
    world->SetGravity({0, 2, 0});
    EXPECT_EQ(world->Gravity(), Vec3(0, 2, 0));
    // The falling body already carries about -9.81 m/s, so its gain is measured from here. The
    // floating one starts at rest and can be compared with 2 directly.
    Vec3 v0 = world->GetLinearVelocity(falling);
    StepFor(1);
    EXPECT_NEAR(world->GetLinearVelocity(floating).y, 2.0f, 0.02f);
    EXPECT_NEAR(world->GetLinearVelocity(falling).y - v0.y, 2.0f, 0.02f);

    world->SetUseGravity(floating, false);
    // Switching gravity off does not cancel the speed gained so far, so it is cleared by hand
    // before checking that none comes back.
    world->SetLinearVelocity(floating, {});
    StepFor(0.5f);
    EXPECT_NEAR(world->GetLinearVelocity(floating).y, 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, FrozenAxesStayPut) {
    PhysicsHandle box = Make(PhysicsShape::Box({1, 1, 1}), {0, 5, 0}, PhysicsMotion::Dynamic, 2,
                             [](PhysicsObjectDef& d) { d.freeze = FreezePositionX | FreezePositionY | FreezeRotation; });
    // Pushed along x, y and z and spun about each axis, so every frozen axis has something to
    // resist. Just z is free, and 3 m/s for 1 s moves the box 3 m along it.
    world->AddVelocityChange(box, {3, 3, 3});
    world->AddAngularVelocityChange(box, {1, 1, 1});
    StepFor(1);
    PhysicsPose pose = world->GetPose(box);
    EXPECT_NEAR(pose.position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(pose.position.y, 5.0f, 1e-4f) << "a frozen axis ignores gravity too";
    EXPECT_NEAR(pose.position.z, 3.0f, 0.05f);
    EXPECT_LT(Quat::Angle(pose.rotation, Quat::Identity()), 0.01f);

    // Thawed, the box must fall again: a quarter second under 9.81 drops it about 0.3 m, to
    // roughly 4.7.
    world->SetFreeze(box, FreezeNone);
    StepFor(0.25f);
    EXPECT_LT(world->GetPose(box).position.y, 4.9f);
}

TEST_F(PhysicsTest, BouncinessIsTheProductOfBothSides) {
    // The two bounciness values and whether their product is high enough to bounce: 1 * 1 = 1
    // does, 1 * 0 = 0 does not. An average or a maximum would make the last two cases bounce.
    struct Case {
        float ball, floor;
        bool bounces;
    };
    for (Case c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}}) {
        SCOPED_TRACE("ball " + std::to_string(c.ball) + " floor " + std::to_string(c.floor));
        world = PhysicsServer::Create();
        PhysicsHandle floor = Floor();
        world->SetBounciness(floor, c.floor);
        PhysicsHandle ball = Make(PhysicsShape::Sphere(0.5f), {0, 3, 0}, PhysicsMotion::Dynamic, 2,
                                  [&](PhysicsObjectDef& d) { d.bounciness = c.ball; });
        float best = 0;
        bool landed = false;
        // Records the greatest height only after the ball has come within 0.1 m of its resting
        // height of 0.5; otherwise the starting height of 3 would count as a bounce. The drop
        // takes about 0.7 s, so 180 steps leave time for the way back up.
        for (int i = 0; i < 180; ++i) {
            StepOnce();
            float y = world->GetPose(ball).position.y;
            landed = landed || y < 0.6f;
            if (landed) best = std::max(best, y);
        }
        ASSERT_TRUE(landed);
        if (c.bounces) EXPECT_GT(best, 2.0f);
        else EXPECT_LT(best, 0.7f);
    }
}

// ---------------------------------------------------------------- motion kinds

TEST_F(PhysicsTest, KinematicBodyFollowsItsPosesAndPushesASleepingBox) {
    Floor();
    PhysicsHandle box = Make(PhysicsShape::Box({1, 1, 1}), {0, 0.5f, 0}, PhysicsMotion::Dynamic, 2);
    PhysicsHandle pusher = Make(PhysicsShape::Box({1, 1, 1}), {-3, 0.5f, 0}, PhysicsMotion::Kinematic, 3);
    // The box must be asleep first, because the test also shows that a moving kinematic body wakes
    // what it pushes.
    for (int i = 0; i < 600 && !world->IsSleeping(box); ++i) StepOnce();
    ASSERT_TRUE(world->IsSleeping(box));

    // Moves the pusher from x = -3 to x = 1 in 120 steps, 2 s, which is the 2 m/s expected below.
    // Each pose is set before its step, and the pose read back has to match it exactly.
    for (int i = 1; i <= 120; ++i) {
        world->SetPose(pusher, At({-3 + 4.0f * i / 120, 0.5f, 0}));
        StepOnce();
        EXPECT_FLOAT_EQ(world->GetPose(pusher).position.x, -3 + 4.0f * i / 120);
    }
    EXPECT_NEAR(world->GetLinearVelocity(pusher).x, 2.0f, 0.01f) << "derived from its moves";
    // The pusher's front face ends at x = 1.5, so a box that had not been pushed would be left
    // inside it.
    EXPECT_GT(world->GetPose(box).position.x, 0.4f);
    EXPECT_NEAR(world->GetPose(pusher).position.y, 0.5f, 1e-5f) << "no gravity, no push-back";
    // The box was created before the pusher, so its user value comes first. Steady pushing stays
    // one contact and must not be reported again.
    EXPECT_EQ(Count("CollisionEnter 2 3"), 1);
}

// A long jump by SetPose is a sweep at hundreds of m/s; Teleport lands without one.
TEST_F(PhysicsTest, KinematicTeleportLandsWithoutFlingingWhatItTouches) {
    // Runs the same jump twice, from x = -10 to x = -0.9. There the item overlaps the box by 0.1
    // m, so the box has to be pushed out in both runs; what differs is the speed it leaves with.
    for (bool teleport : {false, true}) {
        SCOPED_TRACE(teleport ? "Teleport" : "SetPose");
        world = PhysicsServer::Create();
        Floor();
        PhysicsHandle box = Make(PhysicsShape::Box({1, 1, 1}), {0, 0.5f, 0}, PhysicsMotion::Dynamic, 2);
        PhysicsHandle item = Make(PhysicsShape::Box({1, 1, 1}), {-10, 0.5f, 0}, PhysicsMotion::Kinematic, 3);
        StepFor(1);
        if (teleport) world->Teleport(item, At({-0.9f, 0.5f, 0}));
        else world->SetPose(item, At({-0.9f, 0.5f, 0}));
        // Read before the step: both calls change the stored pose at once.
        EXPECT_EQ(world->GetPose(item).position, Vec3(-0.9f, 0.5f, 0));
        StepOnce();
        float speed = world->GetLinearVelocity(box).Magnitude();
        // SetPose covers 9.1 m in one step, which makes the item's derived speed about 546 m/s,
        // and the box takes on much of it. After Teleport the item has no speed at all, so only
        // the overlap pushes the box.
        if (teleport) {
            EXPECT_LT(speed, 10.0f);
            EXPECT_EQ(world->GetLinearVelocity(item), Vec3());
        } else {
            EXPECT_GT(speed, 100.0f);
        }
        EXPECT_GT(world->GetPose(box).position.x, 0.0f) << "pushed out either way";
    }
}

TEST_F(PhysicsTest, SwitchingKinematicAndDynamicKeepsPoseAndTriggerPairs) {
    Floor();
    // The trigger column reaches from y = 0 to y = 6, so the item stays inside it while it falls
    // from 4 to the floor. It is created before the item, which is why its value 10 comes first in
    // the log lines.
    Trigger(PhysicsShape::Box({2, 6, 2}), {0, 3, 0}, PhysicsMotion::Static, 10);
    PhysicsHandle item = Make(PhysicsShape::Box({0.5f, 0.5f, 0.5f}), {0, 4, 0}, PhysicsMotion::Kinematic, 2);
    StepFor(0.5f);
    EXPECT_NEAR(world->GetPose(item).position.y, 4.0f, 1e-5f);
    EXPECT_EQ(TakeLog().front(), "TriggerEnter 10 2");

    // The log was emptied just before, so the counts below start at the switch. Two seconds are
    // 120 steps, and each must bring a stay, including the first one after the switch.
    world->SetMotion(item, PhysicsMotion::Dynamic);
    EXPECT_EQ(world->GetMotion(item), PhysicsMotion::Dynamic);
    StepFor(2);
    EXPECT_NEAR(world->GetPose(item).position.y, 0.25f, 0.03f);
    EXPECT_EQ(Count("TriggerEnter 10 2"), 0) << "the overlap went on through the switch";
    EXPECT_EQ(Count("TriggerExit 10 2"), 0);
    EXPECT_EQ(Count("TriggerStay 10 2"), 120);
    EXPECT_EQ(Count("CollisionEnter 1 2"), 1);

    world->SetMotion(item, PhysicsMotion::Kinematic);
    world->SetPose(item, At({0, 2, 0}));
    StepFor(1);
    EXPECT_NEAR(world->GetPose(item).position.y, 2.0f, 1e-5f);
    // Thrown along z at 5 m/s, the item leaves the column once it has moved 1 + 0.25 m, about a
    // quarter second later. The log still runs from the first switch, so this must be the only
    // exit since then.
    world->SetMotion(item, PhysicsMotion::Dynamic);
    world->AddVelocityChange(item, {0, 0, 5});
    StepFor(1);
    EXPECT_GT(world->GetPose(item).position.z, 1.5f) << "thrown out of the slot";
    EXPECT_EQ(Count("TriggerExit 10 2"), 1);
}

TEST_F(PhysicsTest, TeleportedStaticObjectsMoveTheirOverlapsAndWakeWhatRestedOnThem) {
    PhysicsHandle tile = Make(PhysicsShape::Box({4, 1, 4}), {0, -0.5f, 0}, PhysicsMotion::Static, 1);
    PhysicsHandle box = Make(PhysicsShape::Box({1, 1, 1}), {0, 0.5f, 0}, PhysicsMotion::Dynamic, 2);
    // The box has to be asleep before the tile moves. An awake box would fall anyway and would not
    // show that moving a static object wakes what lies on it.
    for (int i = 0; i < 600 && !world->IsSleeping(box); ++i) StepOnce();
    ASSERT_TRUE(world->IsSleeping(box));
    world->SetPose(tile, At({20, -0.5f, 0}));
    // One second of free fall is about 4.9 m, well past the limit of -1.
    StepFor(1);
    EXPECT_LT(world->GetPose(box).position.y, -1.0f) << "the floor went away";

    PhysicsHandle item = Make(PhysicsShape::Sphere(0.3f), {-6, 0, 0}, PhysicsMotion::Kinematic, 3);
    PhysicsHandle area = Trigger(PhysicsShape::Sphere(1), {6, 0, 0}, PhysicsMotion::Static, 4);
    StepFor(0.1f);
    // A static trigger is moved 12 m onto the item and then back. The item itself never moves, so
    // both the enter and the exit must come from the area's new pose.
    world->SetPose(area, At({-6, 0, 0}));
    StepOnce();
    EXPECT_EQ(Count("TriggerEnter 3 4"), 1);
    world->SetPose(area, At({6, 0, 0}));
    StepOnce();
    EXPECT_EQ(Count("TriggerExit 3 4"), 1);
    (void)item;
}

// ---------------------------------------------------------------- triggers

TEST_F(PhysicsTest, TriggerEnterThenStayEveryStepThenExit) {
    Trigger(PhysicsShape::Box({2, 2, 2}), {0, 0, 0}, PhysicsMotion::Static, 10);
    // Gravity is off so the sphere crosses the box in a straight line at constant speed, which
    // makes the number of stays predictable.
    Make(PhysicsShape::Sphere(0.25f), {-3, 0, 0}, PhysicsMotion::Dynamic, 2, [](PhysicsObjectDef& d) {
        d.useGravity = false;
        d.linearVelocity = {3, 0, 0};
    });
    StepFor(3);
    std::vector<std::string> seen = TakeLog();
    // Indexes into the log, with -1 for not seen yet. A second sighting sets -2, so a doubled
    // enter or exit fails the assertions after the loop.
    int enter = -1, exit = -1, stays = 0;
    for (int i = 0; i < int(seen.size()); ++i) {
        if (seen[i] == "TriggerEnter 10 2") enter = enter < 0 ? i : -2;
        if (seen[i] == "TriggerExit 10 2") exit = exit < 0 ? i : -2;
        if (seen[i] == "TriggerStay 10 2") {
            EXPECT_TRUE(enter >= 0 && exit < 0) << "stay outside enter..exit at " << i;
            ++stays;
        }
    }
    ASSERT_GE(enter, 0) << "exactly one enter";
    ASSERT_GT(exit, enter) << "exactly one exit, after it";
    // The stays fill every place between the enter and the exit, one per step with nothing else in
    // between.
    EXPECT_EQ(stays, exit - enter - 1);
    // Inside from x = -1.25 to 1.25 at 3 m/s: about 0.83 s, 50 steps.
    EXPECT_NEAR(stays, 49, 2);
    // The enter, the exit and the stays must account for the whole log.
    EXPECT_EQ(seen.size(), size_t(stays + 2)) << "a trigger pair never raises collisions";
}

// An area that loses an occupant hears about it on the next step whichever side goes away.
TEST_F(PhysicsTest, DisablingOrDestroyingEitherSideExitsOnTheNextStep) {
    // Four ways to end the same overlap: either side, disabled or destroyed. The bystander remains
    // in place to show that other pairs of the area carry on, or end as well when it is the area
    // that goes.
    enum class Action { DisableArea, DisableVisitor, DestroyArea, DestroyVisitor };
    for (Action action : {Action::DisableArea, Action::DisableVisitor, Action::DestroyArea, Action::DestroyVisitor}) {
        SCOPED_TRACE("action " + std::to_string(int(action)));
        world = PhysicsServer::Create();
        log.clear();
        PhysicsHandle area = Trigger(PhysicsShape::Box({2, 2, 2}), {0, 0, 0}, PhysicsMotion::Static, 10);
        PhysicsHandle visitor = Make(PhysicsShape::Sphere(0.25f), {0, 0, 0}, PhysicsMotion::Kinematic, 2);
        PhysicsHandle bystander = Make(PhysicsShape::Sphere(0.25f), {0.5f, 0, 0}, PhysicsMotion::Kinematic, 3);
        StepOnce();
        // Both enters come in the same step, ordered by handle: area with visitor, then area with
        // bystander.
        ASSERT_EQ(TakeLog(), (std::vector<std::string>{"TriggerEnter 10 2", "TriggerEnter 10 3"}));
        PhysicsHandle gone = action == Action::DisableArea || action == Action::DestroyArea ? area : visitor;
        if (action == Action::DisableArea || action == Action::DisableVisitor) world->SetEnabled(gone, false);
        else world->DestroyObject(gone);
        StepOnce();
        // The exit carries both user values even when one object has already been destroyed, so
        // listeners can still tell who left.
        std::vector<std::string> expected{"TriggerExit 10 2"};
        if (gone == area) expected.push_back("TriggerExit 10 3");
        else expected.push_back("TriggerStay 10 3");
        EXPECT_EQ(TakeLog(), expected);
        StepOnce();
        // An exit is delivered once. With the area gone nothing is left to report, while the
        // bystander goes on staying if it was the visitor that left.
        if (gone == area) EXPECT_TRUE(TakeLog().empty());
        else EXPECT_EQ(TakeLog(), std::vector<std::string>{"TriggerStay 10 3"});
        (void)bystander;
    }
}

// The visitor is back before the server steps, yet the old overlap must not simply go on. The
// second step brings both the exit and a new enter, and the third a stay.
TEST_F(PhysicsTest, DisabledAndReenabledBetweenStepsIsAFreshOverlap) {
    Trigger(PhysicsShape::Box({2, 2, 2}), {0, 0, 0}, PhysicsMotion::Static, 10);
    PhysicsHandle visitor = Make(PhysicsShape::Sphere(0.25f), {0, 0, 0}, PhysicsMotion::Kinematic, 2);
    StepOnce();
    world->SetEnabled(visitor, false);
    EXPECT_FALSE(world->IsEnabled(visitor));
    world->SetEnabled(visitor, true);
    StepOnce();
    StepOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"TriggerEnter 10 2", "TriggerExit 10 2", "TriggerEnter 10 2",
                                             "TriggerStay 10 2"}));
}

// Bullet never re-tests a pair of a sleeping body and a static object, so every change that
// rebuilds such a pair must wake the body or the overlap would silently end (or never start).
TEST_F(PhysicsTest, SleepingBodyInsideStaticAreasKeepsAndFindsItsOverlaps) {
    Floor();
    PhysicsHandle area = Trigger(PhysicsShape::Box({3, 3, 3}), {0, 1, 0}, PhysicsMotion::Static, 10);
    PhysicsHandle box = Make(PhysicsShape::Box({1, 1, 1}), {0, 0.5f, 0}, PhysicsMotion::Dynamic, 20);
    for (int i = 0; i < 600 && !world->IsSleeping(box); ++i) StepOnce();
    ASSERT_TRUE(world->IsSleeping(box));
    // Half a second more while the box sleeps. The single enter and the final stay show that the
    // overlap outlives falling asleep.
    StepFor(0.5f);
    ASSERT_EQ(Count("TriggerEnter 10 20"), 1);
    ASSERT_EQ(log.back(), "TriggerStay 10 20") << "asleep and still inside";
    log.clear();

    // No object is on layer 7 or 9, so this changes no pair's outcome. It is here to make the
    // server sort its objects again around a sleeping body.
    world->SetLayersCollide(7, 9, false);  // refiles every object
    StepOnce();
    world->SetLayer(area, 5);
    StepOnce();
    world->SetShape(area, PhysicsShape::Box({4, 3, 4}));
    StepOnce();
    // One stay for each of the three steps above: after the matrix change, the layer change and
    // the larger shape. An exit followed by a new enter would lower this count.
    EXPECT_EQ(Count("TriggerStay 10 20"), 3);
    EXPECT_EQ(Count("TriggerExit 10 20"), 0);

    for (int i = 0; i < 600 && !world->IsSleeping(box); ++i) StepOnce();
    ASSERT_TRUE(world->IsSleeping(box));
    log.clear();
    // Two ways for a static area to appear around the box: created in place, or created disabled
    // and enabled later. Each must be found by the step that follows.
    PhysicsHandle later = Trigger(PhysicsShape::Sphere(2), {0, 0, 0}, PhysicsMotion::Static, 30);
    PhysicsHandle hidden = Trigger(PhysicsShape::Sphere(2), {0, 0, 0}, PhysicsMotion::Static, 40,
                                   [](PhysicsObjectDef& d) { d.enabled = false; });
    StepOnce();
    world->SetEnabled(hidden, true);
    StepOnce();
    EXPECT_EQ(Count("TriggerEnter 20 30"), 1);
    EXPECT_EQ(Count("TriggerEnter 20 40"), 1);
    EXPECT_EQ(Count("TriggerExit 10 20"), 0);
    (void)later;
}

// The pairs a shop runs on: a kinematic player walks into static areas, a kinematic worker's
// trigger sphere finds kinematic items lying in a slot.
TEST_F(PhysicsTest, KinematicObjectsMeetStaticAndKinematicTriggers) {
    // The visitor moves through the area in each case. At least one of the two is a trigger, so
    // trigger events are expected and a collision never is.
    struct Case {
        const char* what;
        PhysicsMotion visitorMotion;
        bool visitorTrigger;
        PhysicsMotion areaMotion;
        bool areaTrigger;
    };
    const Case cases[] = {
        {"kinematic solid into static trigger", PhysicsMotion::Kinematic, false, PhysicsMotion::Static, true},
        {"kinematic trigger onto kinematic solid", PhysicsMotion::Kinematic, true, PhysicsMotion::Kinematic, false},
        {"kinematic trigger onto static trigger", PhysicsMotion::Kinematic, true, PhysicsMotion::Static, true},
        {"kinematic trigger onto static solid", PhysicsMotion::Kinematic, true, PhysicsMotion::Static, false},
        {"kinematic trigger onto kinematic trigger", PhysicsMotion::Kinematic, true, PhysicsMotion::Kinematic, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = PhysicsServer::Create();
        log.clear();
        // The area is created first, so its value 10 leads in the log for every case. Its
        // reporting flag is left as Make sets it; the kinematic visitor reports, which is enough
        // for the pair.
        Make(PhysicsShape::Box({2, 2, 2}), {0, 1, 0}, c.areaMotion, 10,
             [&](PhysicsObjectDef& d) { d.isTrigger = c.areaTrigger; });
        PhysicsHandle visitor = Make(PhysicsShape::Capsule(0.4f, 1.8f), {-4, 0.9f, 0}, c.visitorMotion, 2,
                                     [&](PhysicsObjectDef& d) { d.isTrigger = c.visitorTrigger; });
        // Moves from x = -4 to x = 4 in steps of about 0.067 m, starting and ending clear of the
        // area. The overlap lasts about 2 + 2 * 0.4 = 2.8 m, some 42 steps, so more than 20 stays
        // is a loose lower limit.
        for (int i = 1; i <= 120; ++i) {
            world->SetPose(visitor, At({-4 + 8.0f * i / 120, 0.9f, 0}));
            StepOnce();
        }
        EXPECT_EQ(Count("TriggerEnter 10 2"), 1);
        EXPECT_EQ(Count("TriggerExit 10 2"), 1);
        EXPECT_GT(Count("TriggerStay 10 2"), 20);
        EXPECT_EQ(Count("CollisionEnter 10 2"), 0);
    }
}

TEST_F(PhysicsTest, StaticPairsAndSolidKinematicPairsAreNeverTested) {
    Floor();
    // A hundred areas on one spot, all overlapping each other and the floor.
    for (int i = 0; i < 100; ++i) Trigger(PhysicsShape::Box({2, 2, 2}), {5, 0, 5}, PhysicsMotion::Static, 100 + i);
    // Twenty solid items heaped together on the floor, away from the areas.
    std::vector<PhysicsHandle> items;
    for (int i = 0; i < 20; ++i)
        items.push_back(Make(PhysicsShape::Box({0.5f, 0.5f, 0.5f}), {-5, 0.2f + 0.1f * i, -5},
                             PhysicsMotion::Kinematic, 10 + i));
    StepOnce();
    // Neither static objects among themselves nor solid kinematic ones against each other or
    // against the floor may produce a pair. This keeps heaps of resting items and stacked areas
    // from costing anything.
    EXPECT_EQ(world->Stats().broadphasePairs, 0);
    EXPECT_EQ(world->Stats().manifolds, 0);
    // One floor, 100 areas and 20 items.
    EXPECT_EQ(world->Stats().objects, 121);

    // One item moved onto the areas makes a pair with each of the 100 triggers. It also overlaps
    // the floor there, but that pair is solid kinematic against static and must not be counted.
    world->SetPose(items[0], At({5, 0, 5}));
    StepOnce();
    EXPECT_EQ(world->Stats().broadphasePairs, 100);
    EXPECT_EQ(int(log.size()), 100);
    EXPECT_EQ(Count("TriggerEnter 100 10"), 1);
    EXPECT_EQ(Count("TriggerEnter 199 10"), 1);
}

// ---------------------------------------------------------------- who hears what

TEST_F(PhysicsTest, EventsOnlyForPairsWithASideThatReports) {
    // What the pair is, which sides report, and how many begin events are expected. One reporting
    // side is enough.
    struct Case {
        bool trigger, reportsA, reportsB;
        int events;
    };
    for (Case c : {Case{true, false, false, 0}, Case{true, true, false, 1}, Case{true, false, true, 1},
                   Case{false, false, false, 0}, Case{false, true, false, 1}, Case{false, false, true, 1}}) {
        SCOPED_TRACE(std::string(c.trigger ? "trigger" : "solid") + " reports " + std::to_string(c.reportsA) +
                     std::to_string(c.reportsB));
        world = PhysicsServer::Create();
        log.clear();
        // Both reporting flags are set by the case, which overrides the defaults that Make picks
        // from the motion.
        Make(PhysicsShape::Box({4, 1, 4}), {0, -0.5f, 0}, PhysicsMotion::Static, 1, [&](PhysicsObjectDef& d) {
            d.isTrigger = c.trigger;
            d.reportsEvents = c.reportsA;
        });
        PhysicsHandle body = Make(PhysicsShape::Box({1, 1, 1}), {0, 1, 0}, PhysicsMotion::Dynamic, 2,
                                  [&](PhysicsObjectDef& d) { d.reportsEvents = c.reportsB; });
        StepFor(1);
        // Sums both kinds of begin event, so one expected number serves trigger and solid cases
        // alike.
        int begins = Count("TriggerEnter 1 2") + Count("CollisionEnter 1 2");
        EXPECT_EQ(begins, c.events);
        if (!c.trigger) {
            EXPECT_NEAR(world->GetPose(body).position.y, 0.5f, 0.03f) << "contact is always solved";
        }
    }
    // Turning the flag on mid-overlap starts the pair.
    world = PhysicsServer::Create();
    log.clear();
    PhysicsHandle area = Trigger(PhysicsShape::Sphere(1), {}, PhysicsMotion::Static, 1);
    PhysicsHandle item = Make(PhysicsShape::Sphere(0.2f), {}, PhysicsMotion::Kinematic, 2,
                              [](PhysicsObjectDef& d) { d.reportsEvents = false; });
    StepOnce();
    EXPECT_EQ(world->Stats().broadphasePairs, 0) << "nobody would hear of it";
    // The two already overlap, and the flag makes the server take up the pair, so the next step
    // reports an enter. Clearing the flag drops the pair again, and that is still reported, as an
    // exit.
    world->SetReportsEvents(item, true);
    StepOnce();
    world->SetReportsEvents(item, false);
    StepOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"TriggerEnter 1 2", "TriggerExit 1 2"}));
    (void)area;
}

// The solid and trigger volumes of one rigid body overlap all the time; they must neither
// push each other apart nor report each other.
TEST_F(PhysicsTest, PartsOfOneBodyNeverMeet) {
    Floor(1);
    PhysicsHandle body = Make(PhysicsShape::Box({1, 1, 1}), {0, 0.5f, 0}, PhysicsMotion::Dynamic, 2,
                              [](PhysicsObjectDef& d) { d.bodyId = 77; });
    // Lies inside the body it belongs to. Without the shared bodyId a kinematic solid here would
    // push the dynamic body away.
    PhysicsHandle solidPart = Make(PhysicsShape::Box({0.5f, 0.5f, 0.5f}), {0, 0.6f, 0}, PhysicsMotion::Kinematic, 3,
                                   [](PhysicsObjectDef& d) { d.bodyId = 77; });
    PhysicsHandle sensor = Trigger(PhysicsShape::Sphere(1.5f), {0, 0.5f, 0}, PhysicsMotion::Kinematic, 4,
                                   [](PhysicsObjectDef& d) { d.bodyId = 77; });
    // Has no bodyId of its own. Its near face is at x = 0.95, inside the sensor's radius of 1.5
    // but clear of the body's face at 0.5, so it meets the sensor without touching the body.
    PhysicsHandle crate = Make(PhysicsShape::Box({0.5f, 0.5f, 0.5f}), {1.2f, 0.25f, 0}, PhysicsMotion::Dynamic, 5);
    StepFor(1);
    EXPECT_NEAR(world->GetPose(body).position.x, 0.0f, 1e-3f) << "the solid part does not shove its own body";
    EXPECT_NEAR(world->GetPose(body).position.y, 0.5f, 0.03f);
    EXPECT_EQ(Count("TriggerEnter 2 4") + Count("TriggerEnter 3 4"), 0);
    EXPECT_EQ(Count("TriggerEnter 4 5"), 1) << "other bodies still meet the sensor";

    // Leaving the body makes the part an ordinary neighbour again, from the next step.
    world->SetBodyId(sensor, 0);
    StepOnce();
    EXPECT_EQ(Count("TriggerEnter 2 4"), 1);
    // Rejoining the body while the overlap goes on ends the pair with an exit on the next step, as
    // if the two had parted.
    world->SetBodyId(sensor, 77);
    StepOnce();
    EXPECT_EQ(Count("TriggerExit 2 4"), 1);
    (void)solidPart;
    (void)crate;
}

TEST_F(PhysicsTest, UserValueChangesAreHandedBack) {
    Trigger(PhysicsShape::Sphere(1), {}, PhysicsMotion::Static, 1);
    PhysicsHandle item = Make(PhysicsShape::Sphere(0.2f), {}, PhysicsMotion::Kinematic, 2);
    StepOnce();
    // The value needs more than 32 bits, so a server or event that stored it in a narrower type
    // would hand back something else. Events already running for the pair must carry the new value
    // too.
    world->SetUserValue(item, 0xFFFF'FFFF'0000'0001ull);
    EXPECT_EQ(world->GetUserValue(item), 0xFFFF'FFFF'0000'0001ull);
    StepOnce();
    EXPECT_EQ(log.back(), "TriggerStay 1 " + std::to_string(0xFFFF'FFFF'0000'0001ull));
}

// ---------------------------------------------------------------- layers

TEST_F(PhysicsTest, LayerMatrixFiltersContactsTriggersAndRays) {
    // Set as (8, 0) and read back as (0, 8). Pairs not named here, such as 8 with itself or 9 with
    // 0, keep colliding.
    world->SetLayersCollide(8, 0, false);
    EXPECT_FALSE(world->LayersCollide(0, 8)) << "symmetric";
    EXPECT_TRUE(world->LayersCollide(8, 8));
    EXPECT_TRUE(world->LayersCollide(9, 0));
    PhysicsHandle floor = Floor();
    PhysicsHandle ghost = Make(PhysicsShape::Box({1, 1, 1}), {0, 1, 0}, PhysicsMotion::Dynamic, 2,
                               [](PhysicsObjectDef& d) { d.layer = 8; });
    PhysicsHandle solid = Make(PhysicsShape::Box({1, 1, 1}), {3, 1, 0}, PhysicsMotion::Dynamic, 3,
                               [](PhysicsObjectDef& d) { d.layer = 9; });
    // The ghost on layer 8 falls through the floor, about 4 m below its start after 1 s, while the
    // box on layer 9 lands on it.
    StepFor(1);
    EXPECT_LT(world->GetPose(ghost).position.y, -1.0f);
    EXPECT_NEAR(world->GetPose(solid).position.y, 0.5f, 0.03f);
    EXPECT_EQ(Count("CollisionEnter 1 2"), 0);

    // A matrix change reaches pairs that already exist.
    world->SetLayersCollide(9, 0, false);
    // The solid box was resting on the floor. The change must end that contact and let the box
    // fall, even if it had come to rest.
    StepFor(1);
    EXPECT_LT(world->GetPose(solid).position.y, -1.0f);

    // Moving an object to another layer does too.
    PhysicsHandle area = Trigger(PhysicsShape::Sphere(1), {10, 0, 0}, PhysicsMotion::Static, 4);
    PhysicsHandle item = Make(PhysicsShape::Sphere(0.2f), {10, 0, 0}, PhysicsMotion::Kinematic, 5);
    log.clear();
    StepOnce();
    // Layer 8 ignores layer 0, where the area is, so the running overlap ends with an exit
    // although nothing moved.
    world->SetLayer(item, 8);
    StepOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"TriggerEnter 4 5", "TriggerExit 4 5"}));
    (void)area;

    // Casts down over a spot with nothing but the floor on layer 0 beneath it. The mask picks
    // layers by bit, so bit 0 finds the floor, while bit 8 alone, or everything except bit 0,
    // finds nothing.
    auto down = [&](uint32_t mask) { return world->Raycast({-10, 5, -10}, Vec3::Down(), 20, mask, true); };
    ASSERT_TRUE(down(1u << 0));
    EXPECT_EQ(down(1u << 0)->object, floor);
    EXPECT_FALSE(down(1u << 8));
    EXPECT_FALSE(down(~1u));
}

// ---------------------------------------------------------------- queries

TEST_F(PhysicsTest, RaycastFindsTheClosestHitAndSkipsTriggersWhenAsked) {
    PhysicsHandle floor = Floor(1);
    PhysicsHandle crate = Make(PhysicsShape::Box({1, 1, 1}), {0, 0.5f, 0}, PhysicsMotion::Static, 2);
    PhysicsHandle area = Trigger(PhysicsShape::Sphere(1), {0, 3, 0}, PhysicsMotion::Static, 3);
    world->SetReportsEvents(area, true);

    // The direction has length 2, yet the distance is 10 - 1 = 9 m, so it is measured in metres
    // along the ray.
    auto hit = world->Raycast({0, 10, 0}, {0, -2, 0}, 20, ~0u, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, crate);
    EXPECT_EQ(hit->userValue, 2u);
    EXPECT_NEAR(hit->point.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit->distance, 9.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);

    auto withTriggers = world->Raycast({0, 10, 0}, Vec3::Down(), 20, ~0u, true);
    ASSERT_TRUE(withTriggers);
    EXPECT_EQ(withTriggers->object, area);
    // The area's sphere reaches up to y = 4, nearer than the crate's top at 1, so it wins once
    // triggers are allowed.
    EXPECT_NEAR(withTriggers->distance, 6.0f, 1e-3f);

    // The crate's top is 9 m away, just out of reach of 8.5.
    EXPECT_FALSE(world->Raycast({0, 10, 0}, Vec3::Down(), 8.5f, ~0u, false)) << "stops at maxDistance";
    auto beside = world->Raycast({3, 10, 0}, Vec3::Down(), 20, ~0u, false);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->object, floor);

    // No step runs between the switch and the ray: disabling and enabling reach queries at once.
    world->SetEnabled(crate, false);
    EXPECT_EQ(world->Raycast({0, 10, 0}, Vec3::Down(), 20, ~0u, false)->object, floor);
    world->SetEnabled(crate, true);
    auto fromInside = world->Raycast({0, 0.5f, 0}, Vec3::Down(), 20, ~0u, false);
    ASSERT_TRUE(fromInside) << "the shape the ray starts in is not hit";
    EXPECT_EQ(fromInside->object, floor);
}

TEST_F(PhysicsTest, OverlapSphereListsWhatItTouches) {
    PhysicsHandle floor = Floor(1);
    PhysicsHandle near = Make(PhysicsShape::Box({1, 1, 1}), {1, 0.5f, 0}, PhysicsMotion::Static, 2);
    Make(PhysicsShape::Box({1, 1, 1}), {5, 0.5f, 0}, PhysicsMotion::Static, 3);
    PhysicsHandle area = Trigger(PhysicsShape::Sphere(1), {-1, 1, 0}, PhysicsMotion::Static, 4);
    PhysicsHandle layered = Make(PhysicsShape::Sphere(0.3f), {0, 1.5f, 0.5f}, PhysicsMotion::Kinematic, 5,
                                 [](PhysicsObjectDef& d) { d.layer = 3; });

    // The floor is 1 m from the centre and just touches the sphere, which counts. The layered
    // sphere's centre is about 0.71 m away. The box at x = 5 is out of reach. The lists are
    // compared unsorted, so results must come in handle order.
    EXPECT_EQ(world->OverlapSphere({0, 1, 0}, 1, ~0u, true),
              (std::vector<PhysicsHandle>{floor, near, area, layered}));
    EXPECT_EQ(world->OverlapSphere({0, 1, 0}, 1, ~0u, false), (std::vector<PhysicsHandle>{floor, near, layered}));
    EXPECT_EQ(world->OverlapSphere({0, 1, 0}, 1, 1u << 3, true), (std::vector<PhysicsHandle>{layered}));
    EXPECT_TRUE(world->OverlapSphere({0, 10, 0}, 1, ~0u, true).empty());
}

// ---------------------------------------------------------------- shape changes

TEST_F(PhysicsTest, RadiusAndScaleChangesAtRunTimeChangeOverlap) {
    enum class Grow { Radius, Scale };
    for (Grow grow : {Grow::Radius, Grow::Scale}) {
        SCOPED_TRACE(grow == Grow::Radius ? "radius" : "scale");
        world = PhysicsServer::Create();
        log.clear();
        // The area reaches x = 0.5 and the box's near face is at 1.25, so they start apart. At
        // three times the radius the area reaches 1.5 and overlaps it; shrinking back must end the
        // overlap.
        PhysicsHandle area = Trigger(PhysicsShape::Sphere(0.5f), {}, PhysicsMotion::Kinematic, 1);
        Make(PhysicsShape::Box({0.5f, 0.5f, 0.5f}), {1.5f, 0, 0}, PhysicsMotion::Kinematic, 2);
        StepOnce();
        EXPECT_TRUE(log.empty());
        if (grow == Grow::Radius) world->SetShape(area, PhysicsShape::Sphere(1.5f));
        else world->SetPose(area, At({}, {3, 1, 1}));  // the largest axis scales a sphere
        StepOnce();
        if (grow == Grow::Radius) world->SetShape(area, PhysicsShape::Sphere(0.5f));
        else world->SetPose(area, At({}, {1, 1, 1}));
        StepOnce();
        EXPECT_EQ(log, (std::vector<std::string>{"TriggerEnter 1 2", "TriggerExit 1 2"}));
    }
}

TEST_F(PhysicsTest, ShapeKindChangeAndGrowthOfADynamicBody) {
    Floor();
    PhysicsHandle body = Make(PhysicsShape::Sphere(0.5f), {0, 0.5f, 0}, PhysicsMotion::Dynamic, 2,
                              [](PhysicsObjectDef& d) { d.freeze = FreezeRotation; });
    StepFor(1);
    // The new box has a half height of 1 while the origin is still at 0.5, so it starts sunk 0.5 m
    // into the floor and has to be lifted to y = 1.
    world->SetShape(body, PhysicsShape::Box({2, 2, 2}));
    EXPECT_EQ(world->GetShape(body).kind, PhysicsShapeKind::Box);
    StepFor(1);
    EXPECT_NEAR(world->GetPose(body).position.y, 1.0f, 0.03f) << "pushed up out of the floor";
    world->SetPose(body, At(world->GetPose(body).position, {0, 0, 0}));
    StepFor(1);
    EXPECT_NEAR(world->GetPose(body).position.y, 0.0f, 0.03f) << "a zero scale leaves a tiny shape";
}

// ---------------------------------------------------------------- handles and bad input

TEST_F(PhysicsTest, StaleAndNullHandlesAreIgnoredWithAnError) {
    // Destroyed at once so that its handle goes stale. The next object takes over its slot, and
    // the handles differ although their index is equal.
    PhysicsHandle old = Make(PhysicsShape::Sphere(1), {}, PhysicsMotion::Dynamic, 1);
    world->DestroyObject(old);
    EXPECT_FALSE(world->IsAlive(old));
    PhysicsHandle fresh = Make(PhysicsShape::Sphere(1), {7, 0, 0}, PhysicsMotion::Dynamic, 2,
                               [](PhysicsObjectDef& d) { d.useGravity = false; });
    EXPECT_EQ(fresh.index, old.index) << "the slot is reused";
    EXPECT_NE(fresh, old);
    EXPECT_TRUE(world->IsAlive(fresh));

    Log::Capture capture;
    // One handle to a destroyed object, one null and one with an index that was never given out.
    // Each goes through eight calls; the first and last count as stale, which gives 2 * 8
    // messages, and the null one gives 8 of its own kind.
    for (PhysicsHandle bad : {old, PhysicsHandle{}, PhysicsHandle{999, 1}}) {
        world->SetPose(bad, At({100, 0, 0}));
        world->AddVelocityChange(bad, {0, 100, 0});
        world->SetEnabled(bad, false);
        world->SetShape(bad, PhysicsShape::Box({9, 9, 9}));
        world->SetMotion(bad, PhysicsMotion::Static);
        world->DestroyObject(bad);
        // Reads through a bad handle give zero values instead of failing.
        EXPECT_EQ(world->GetUserValue(bad), 0u);
        EXPECT_EQ(world->GetPose(bad).position, Vec3());
    }
    EXPECT_EQ(capture.Count("stale handle"), 2 * 8);
    EXPECT_EQ(capture.Count("null handle"), 8);
    StepOnce();
    // The fresh object shares its index with the stale handle and has gravity off, so any call
    // above that reached the slot without comparing the whole handle would show up here.
    EXPECT_EQ(world->GetPose(fresh).position, Vec3(7, 0, 0));
    EXPECT_TRUE(world->IsEnabled(fresh));
    EXPECT_EQ(world->Stats().objects, 1);
}

TEST_F(PhysicsTest, BadValuesAreReportedAndReplaced) {
    // Starts before the object is made, because the bad definition values are reported while it is
    // being created.
    Log::Capture capture;
    PhysicsHandle h = Make(PhysicsShape::Capsule(-1, 2, 7), {0, 0, 0}, PhysicsMotion::Dynamic, 1,
                           [](PhysicsObjectDef& d) {
                               d.name = "Cup";
                               d.mass = -3;
                               d.layer = 40;
                               d.bounciness = 2;
                               d.pose.rotation = {0, 0, 0, 0};
                           });
    EXPECT_TRUE(world->IsAlive(h));
    // Each bad value is reported once, with the object's name in front. The object is still
    // created, with replacement values such as axis 1 for the axis 7 that was asked for.
    for (const char* line : {"[Cup] radius is -1", "[Cup] capsule axis 7", "[Cup] mass is -3", "[Cup] layer 40",
                             "[Cup] bounciness 2", "[Cup] pose"})
        EXPECT_EQ(capture.Count(line), 1) << line;
    EXPECT_EQ(world->GetShape(h).axis, 1);

    capture.Clear();
    // Six bad calls in a row, one log line each: the pose, the mass, the layer, two steps and a
    // ray without a direction.
    world->SetPose(h, At({NAN, 0, 0}));
    world->SetMass(h, 0);
    world->SetLayer(h, -1);
    world->Step(0);
    world->Step(NAN);
    EXPECT_FALSE(world->Raycast({}, Vec3::Zero(), 10, ~0u, true));
    EXPECT_EQ(capture.Lines().size(), 6u);
    // A good step afterwards must give a finite position, so the NaN pose was not kept.
    StepOnce();
    EXPECT_TRUE(std::isfinite(world->GetPose(h).position.x));
}

// ---------------------------------------------------------------- order

TEST_F(PhysicsTest, EventsComeExitsFirstThenByPairAndRepeatExactly) {
    // Builds the same scene in a new world, disturbs it halfway by throwing every second item and
    // destroying an area, and returns a copy of the log. The copy matters, because the next run
    // clears the log itself.
    auto run = [this] {
        world = PhysicsServer::Create();
        log.clear();
        Floor();
        std::vector<PhysicsHandle> areas;
        for (int i = 0; i < 4; ++i)
            areas.push_back(Trigger(PhysicsShape::Box({1.5f, 1.5f, 1.5f}), {2.0f * i, 0.75f, 0},
                                    PhysicsMotion::Static, 100 + i));
        std::vector<PhysicsHandle> items;
        for (int i = 0; i < 12; ++i) {
            items.push_back(Make(PhysicsShape::Box({0.3f, 0.3f, 0.3f}), {0.3f * i, 3 + 0.4f * i, 0.1f * (i % 3)},
                                 PhysicsMotion::Dynamic, 10 + i));
        }
        StepFor(2);
        for (int i = 0; i < 12; i += 2) world->AddVelocityChange(items[i], {3, 2, 0});
        world->DestroyObject(areas[1]);
        StepFor(2);
        return log;
    };
    std::vector<std::string> first = run();
    // Compares whole logs, so any difference between the runs in an event's step order, pair or
    // type fails.
    EXPECT_EQ(run(), first);
    EXPECT_GT(first.size(), 100u);

    // Within one step exits lead and each group runs in pair order.
    world = PhysicsServer::Create();
    Trigger(PhysicsShape::Sphere(1), {}, PhysicsMotion::Static, 1);
    PhysicsHandle leaving = Make(PhysicsShape::Sphere(0.1f), {}, PhysicsMotion::Kinematic, 2);
    Make(PhysicsShape::Sphere(0.1f), {0.5f, 0, 0}, PhysicsMotion::Kinematic, 3);
    PhysicsHandle arriving = Make(PhysicsShape::Sphere(0.1f), {5, 0, 0}, PhysicsMotion::Kinematic, 4);
    StepOnce();
    log.clear();
    // In the same step one object leaves, one stays and one arrives.
    world->SetPose(leaving, At({5, 0, 5}));
    world->SetPose(arriving, At({-0.5f, 0, 0}));
    StepOnce();
    // After the exit, events run by pair and not by type: the stay of 1 and 3 comes before the
    // enter of 1 and 4 because 3 has the smaller handle.
    EXPECT_EQ(log, (std::vector<std::string>{"TriggerExit 1 2", "TriggerStay 1 3", "TriggerEnter 1 4"}));
}

}  // namespace
