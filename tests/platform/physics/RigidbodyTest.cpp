// Rigidbody and the colliders that make it up, driven through the real frame loop.
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsScene.h"

namespace {

// Builds small scenes of bodies and colliders, runs them for a set number of frames, and compares
// poses, velocities and logged events with figures worked out by hand. A test places its objects
// with the fixture's helpers, changes them through the transform or the rigidbody, steps, then
// reads both back. Some checks read a value straight after setting it, with no step between,
// because the change has to show at once. A frame lasts a sixtieth of a second, so the frame
// counts are really durations: Frames(30) is half a second of motion.
class RigidbodyTest : public PhysicsSceneTest {
protected:
    // Makes a non-kinematic sphere centred on the object's position, so a ball at rest on a floor
    // whose top is y = 0 has its own y equal to the radius.
    static GameObject* Ball(const std::string& name, Vec3 at, float radius = 0.5f, float mass = 1.0f) {
        GameObject* go = Object(name, at);
        AddBody(go, false, mass);
        AddSphere(go, radius);
        return go;
    }
    // Checks before each frame, so a body already asleep costs no step, and gives up after 600
    // frames, or ten seconds. A failed ASSERT returns from this helper only; the calling test
    // carries on.
    static void StepUntilAsleep(Rigidbody* rb) {
        for (int i = 0; i < 600 && !rb->IsSleeping(); ++i) Frames(1);
        ASSERT_TRUE(rb->IsSleeping());
    }
};

// At the game's own 50 Hz step, not one step per frame.
TEST_F(RigidbodyTest, BallDropsOntoTheFloorAndRestsWithOneHitHeardOnBothSides) {
    Time::SetFixedDeltaTime(0.02f);
    GameObject* floor = Floor();
    GameObject* ball = Ball("Ball", {0, 3, 0}, 0.5f);
    auto* ballEars = Record(ball);
    auto* floorEars = Record(floor);
    // Three seconds: the 2.5 m drop from y = 3 to the rest height of 0.5 takes under one, and the
    // remainder lets the ball settle before its speed is checked.
    Frames(180);

    EXPECT_NEAR(Pos(ball).y, 0.5f, 0.02f);
    EXPECT_NEAR(Pos(ball).x, 0.0f, 1e-3f);
    EXPECT_LT(ball->GetComponent<Rigidbody>()->velocity().Magnitude(), 0.05f);
    // Both sides, the side made first first.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"Floor: hit Ball", "Ball: hit Floor"}));

    // ASSERT rather than EXPECT, since the next line indexes the list and must not run on an empty
    // one.
    ASSERT_EQ(ballEars->hits.size(), 1u);
    const Collision& seenByBall = ballEars->hits[0];
    EXPECT_EQ(seenByBall.collider, floor->GetComponent<BoxCollider>());
    EXPECT_EQ(seenByBall.gameObject, floor);
    EXPECT_EQ(seenByBall.rigidbody, nullptr) << "the floor has no body";
    ASSERT_GE(seenByBall.contactCount, 1);
    ASSERT_EQ(seenByBall.contacts.size(), size_t(seenByBall.contactCount));
    EXPECT_NEAR(seenByBall.contacts[0].point.y, 0.0f, 0.1f);
    EXPECT_NEAR(seenByBall.contacts[0].normal.y, 1.0f, 1e-3f) << "from the floor toward the ball";

    ASSERT_EQ(floorEars->hits.size(), 1u);
    const Collision& seenByFloor = floorEars->hits[0];
    EXPECT_EQ(seenByFloor.rigidbody, ball->GetComponent<Rigidbody>());
    // Each receiver gets the normal pointing toward itself, so the same contact reads +1 on the
    // ball's side and -1 here.
    EXPECT_NEAR(seenByFloor.contacts[0].normal.y, -1.0f, 1e-3f) << "from the ball toward the floor";
}

TEST_F(RigidbodyTest, DynamicPoseIsWrittenToTheTransformEveryStep) {
    GameObject* holder = Object("Holder", {10, 0, 0});
    holder->transform()->SetLocalEulerAngles({0, 90, 0});
    // Placed in the holder's space: local (0, 5, 0) under a holder at x = 10 starts at world (10,
    // 5, 0), since a turn about y leaves a point on that axis alone.
    GameObject* box = Object("Box", {0, 5, 0}, holder->transform());
    Rigidbody* rb = AddBody(box);
    AddBox(box, {1, 1, 1});
    rb->useGravity = false;
    rb->angularDrag = 0;
    rb->SetVelocity({0, 0, 3});
    // Half a turn per second, so 30 frames give 90 degrees, while 3 m/s gives 1.5 m along z.
    // Gravity and angular drag are off so that neither figure drifts.
    rb->SetAngularVelocity({0, Mathf::PI, 0});
    Frames(30);  // half a second
    // World values, through a rotated parent.
    EXPECT_NEAR(Pos(box).z, 1.5f, 0.01f);
    EXPECT_NEAR(Pos(box).x, 10.0f, 1e-3f);
    EXPECT_NEAR(Pos(box).y, 5.0f, 1e-3f);
    // A quarter turn on top of the holder's quarter turn.
    EXPECT_NEAR(Quat::Angle(box->transform()->LocalRotation(), Quat::Identity()), 90.0f, 0.5f);
    // The two quarter turns add up to 180 degrees in world space, which points forward from +z to
    // -z; the local rotation above holds only the box's own 90.
    EXPECT_NEAR(box->transform()->Forward().z, -1.0f, 0.01f);
    EXPECT_EQ(box->transform()->Parent(), holder->transform()) << "written back without re-parenting";
}

TEST_F(RigidbodyTest, TransformMovedOrReparentedByCodeIsHonouredKeepingTheVelocity) {
    Floor();
    GameObject* ball = Ball("Ball", {0, 10, 0});
    Rigidbody* rb = ball->GetComponent<Rigidbody>();
    Frames(30);
    float falling = rb->velocity().y;
    ASSERT_LT(falling, -3.0f);

    ball->transform()->SetPosition({5, 8, 0});
    Frames(1);
    EXPECT_NEAR(Pos(ball).x, 5.0f, 1e-4f) << "not snapped back to where the body was";
    // One step of travel at the old speed. The speed gained during that step adds only about 3 mm,
    // well inside the tolerance.
    EXPECT_NEAR(Pos(ball).y, 8.0f + falling * kDt, 0.05f);
    EXPECT_LT(rb->velocity().y, falling) << "still falling, a little faster";

    GameObject* shelf = Object("Shelf", {-20, 0, 0});
    ball->transform()->SetParent(shelf->transform(), false);  // keeps local (5, ~8, 0): world (-15, ~8, 0)
    Frames(1);
    EXPECT_NEAR(Pos(ball).x, -15.0f, 1e-3f);
    // Two seconds, ample for the remaining 7.5 m fall; the floor has to reach as far as x = -15
    // for the landing.
    Frames(120);
    EXPECT_NEAR(Pos(ball).y, 0.5f, 0.02f) << "landed on the floor from there";
    EXPECT_NEAR(Pos(ball).x, -15.0f, 0.01f);
}

// Small moves sweep (and push); a re-parent or a long move jumps with no velocity.
TEST_F(RigidbodyTest, KinematicBodySweepsSmallMovesAndJumpsLongOnes) {
    Floor();
    GameObject* pusher = Object("Pusher", {-2, 0.5f, 0});
    Rigidbody* rb = AddBody(pusher, true);
    AddBox(pusher, {1, 1, 1});
    GameObject* crate = Object("Crate", {0, 0.25f, 0});
    AddBody(crate, false, 2);
    AddBox(crate, {0.5f, 0.5f, 0.5f});
    Frames(60);
    ASSERT_NEAR(Pos(crate).x, 0.0f, 1e-3f);

    // 3 m/s for a second: it shoves the crate ahead of it.
    for (int i = 0; i < 60; ++i) {
        // 0.05 m per frame, each followed by its own step, so the body sees a steady 3 m/s and
        // goes from x = -2 to x = 1.
        pusher->transform()->Translate({3 * kDt, 0, 0});
        Frames(1);
    }
    EXPECT_NEAR(rb->velocity().x, 3.0f, 0.01f);
    // Touching boxes have centres 0.5 + 0.25 = 0.75 m apart, so 0.6 allows some overlap. A crate
    // that was passed through would be left behind the pusher.
    EXPECT_GT(Pos(crate).x, Pos(pusher).x + 0.6f) << "pushed ahead, not passed through";

    // A long jump lands with no velocity, so nothing it lands beside is flung.
    GameObject* lying = Object("Lying", {10.6f, 0.25f, 0});
    AddBody(lying, false, 1);
    AddBox(lying, {0.5f, 0.5f, 0.5f});
    Frames(30);
    pusher->transform()->SetPosition({10, 0.5f, 0});
    Frames(1);
    // Taken as motion, 9 m in one frame would be about 540 m/s, enough to throw the box beside it.
    EXPECT_LT(rb->velocity().Magnitude(), 1e-3f);
    Frames(30);
    EXPECT_LT(Vec3::Distance(Pos(lying), {10.75f, 0.25f, 0}), 0.3f) << "nudged out of the overlap at most";

    // Re-parenting is a jump even when it is a short one.
    GameObject* slot = Object("Slot", {10.5f, 0, 0});
    pusher->transform()->SetParent(slot->transform(), false);  // local (10, 0.5, 0): world (20.5, 0.5, 0)
    Frames(1);
    EXPECT_NEAR(Pos(pusher).x, 20.5f, 1e-4f);
    EXPECT_LT(rb->velocity().Magnitude(), 1e-3f);
    slot->transform()->Translate({0.1f, 0, 0});
    Frames(1);
    // Only the slot moved; the pusher's local pose is unchanged. 0.1 m in one frame reads as 6
    // m/s, so motion inherited from a parent counts as a sweep.
    EXPECT_NEAR(rb->velocity().x, 0.1f / kDt, 0.05f) << "and afterwards follows its new parent smoothly";
}

TEST_F(RigidbodyTest, SetKinematicSwitchesBackAndForthKeepingPoseAndOverlaps) {
    Floor();
    // Spans y = 2 to 6, so the item starts inside and leaves only by falling through the bottom.
    // Any switch that dropped and remade the overlap would raise the counts checked at the end.
    GameObject* area = Area("Area", {0, 4, 0}, {4, 4, 4});
    GameObject* item = Object("Item", {0, 5, 0});
    Rigidbody* rb = AddBody(item);
    AddBox(item, {0.3f, 0.3f, 0.3f});
    Record(item);
    Frames(10);
    float y = Pos(item).y;
    ASSERT_LT(y, 5.0f);

    rb->SetKinematic(true);
    EXPECT_TRUE(rb->isKinematic);
    Frames(10);
    EXPECT_FLOAT_EQ(Pos(item).y, y) << "held where it was";
    item->transform()->Translate({0.5f, 0, 0});
    Frames(1);
    EXPECT_NEAR(Pos(item).x, 0.5f, 1e-5f) << "and follows code";

    rb->SetKinematic(false);
    EXPECT_LT(rb->velocity().Magnitude(), 1e-4f) << "starts from rest";
    Frames(10);
    EXPECT_LT(Pos(item).y, y - 0.05f) << "falls again";

    // Switching every frame, as an item handed between carriers does.
    for (int i = 0; i < 20; ++i) {
        // Even passes hold the item and odd ones release it, for one frame each.
        rb->SetKinematic(i % 2 == 0);
        Frames(1);
    }
    rb->isKinematic = false;  // a plain field write reaches the server at the next step
    Frames(120);
    EXPECT_NEAR(Pos(item).y, 0.15f, 0.02f);
    EXPECT_EQ(Count("Area: enter Item"), 1) << "one overlap throughout";
    EXPECT_EQ(Count("Area: exit Item"), 1) << "left it when it fell out of the bottom";
    (void)area;
}

// Each mode's change of velocity after exactly one step, without gravity.
TEST_F(RigidbodyTest, ForceModesScaleByMassAndStepAsTheirNamesSay) {
    struct Case {
        ForceMode mode;
        float expectLight, expectHeavy;  // m/s after one step, for 1 kg and 4 kg
    };
    const float v = 2.0f;
    // With v = 2 the 4 kg ball gets 2 / 4 = 0.5 m/s from an impulse, and a force acting for one
    // sixtieth of a second gives it 0.5 / 60, about 0.008 m/s.
    for (Case c : {Case{ForceMode::VelocityChange, v, v}, Case{ForceMode::Acceleration, v * kDt, v * kDt},
                   Case{ForceMode::Impulse, v, v / 4}, Case{ForceMode::Force, v * kDt, v * kDt / 4}}) {
        SCOPED_TRACE("mode " + std::to_string(int(c.mode)));
        ResetEngine();
        // Set again after every reset, so that the single frame below is exactly one step of kDt.
        Time::SetFixedDeltaTime(kDt);
        GameObject* light = Ball("Light", {0, 5, 0}, 0.5f, 1);
        // Five metres from the light ball, and there is no floor, so no contact can disturb either
        // speed.
        GameObject* heavy = Ball("Heavy", {5, 5, 0}, 0.5f, 4);
        for (GameObject* go : {light, heavy}) {
            auto* rb = go->GetComponent<Rigidbody>();
            rb->useGravity = false;
            rb->AddForce({0, 0, v}, c.mode);
        }
        Frames(1);
        EXPECT_NEAR(light->GetComponent<Rigidbody>()->velocity().z, c.expectLight, 1e-4f);
        EXPECT_NEAR(heavy->GetComponent<Rigidbody>()->velocity().z, c.expectHeavy, 1e-4f);
    }
}

TEST_F(RigidbodyTest, TorqueModesTurnThroughTheShapesInertia) {
    // A 2 kg solid ball of radius 0.5 m: inertia 2/5 m r^2 = 0.2 kg m^2.
    struct Case {
        ForceMode mode;
        float expect;  // rad/s after one step
    };
    // A unit impulse gives 1 / 0.2 = 5 rad/s and a unit torque over one step 5 / 60, about 0.083.
    // The other two modes ignore inertia and give 1 and 1 / 60.
    for (Case c : {Case{ForceMode::VelocityChange, 1.0f}, Case{ForceMode::Impulse, 5.0f},
                   Case{ForceMode::Acceleration, kDt}, Case{ForceMode::Force, 5.0f * kDt}}) {
        SCOPED_TRACE("mode " + std::to_string(int(c.mode)));
        ResetEngine();
        Time::SetFixedDeltaTime(kDt);
        GameObject* ball = Ball("Ball", {0, 5, 0}, 0.5f, 2);
        auto* rb = ball->GetComponent<Rigidbody>();
        rb->useGravity = false;
        rb->angularDrag = 0;
        rb->AddTorque({0, 1, 0}, c.mode);
        Frames(1);
        EXPECT_NEAR(rb->angularVelocity().y, c.expect, 1e-3f);
    }
}

TEST_F(RigidbodyTest, VelocityChangeIsInstantWhateverTheMassAndWakesASleepingBody) {
    Floor();
    GameObject* light = Ball("Light", {0, 0.5f, 0}, 0.5f, 0.2f);
    GameObject* heavy = Ball("Heavy", {3, 0.5f, 0}, 0.5f, 50);
    for (GameObject* go : {light, heavy}) {
        Rigidbody* rb = go->GetComponent<Rigidbody>();
        // Stepping moves both balls, so the heavy one must already be asleep when its turn comes.
        // Otherwise the light ball, kicked first, gains frames in the air and the height
        // comparison below no longer holds.
        StepUntilAsleep(rb);
        rb->AddForce({0, 4, 0}, ForceMode::VelocityChange);
        EXPECT_FALSE(rb->IsSleeping()) << go->Name();
        EXPECT_NEAR(rb->velocity().y, 4.0f, 1e-4f) << go->Name();
    }
    Frames(10);
    // A narrow margin: 4 m/s for a sixth of a second rises 0.67 m, and gravity takes back about
    // 0.15, so the ball gets from 0.5 to just over 1.0.
    EXPECT_GT(Pos(light).y, 1.0f);
    EXPECT_NEAR(Pos(light).y, Pos(heavy).y, 1e-3f) << "the same flight whatever the mass";
}

TEST_F(RigidbodyTest, ConstraintsHoldFrozenAxes) {
    GameObject* box = Object("Box", {0, 5, 0});
    Rigidbody* rb = AddBody(box);
    AddBox(box, {1, 1, 1});
    rb->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezePositionX;
    rb->freezeRotation = true;
    Frames(1);
    rb->AddForce({3, 3, 3}, ForceMode::VelocityChange);
    rb->AddTorque({2, 2, 2}, ForceMode::VelocityChange);
    Frames(30);
    EXPECT_NEAR(Pos(box).x, 0.0f, 1e-4f);
    EXPECT_NEAR(Pos(box).y, 5.0f, 1e-4f) << "gravity cannot move it either";
    EXPECT_NEAR(Pos(box).z, 1.5f, 0.01f);
    EXPECT_LT(Quat::Angle(box->transform()->Rotation(), Quat::Identity()), 0.01f);
    // The flags in constraints and the separate freezeRotation field come out merged into one
    // mask.
    EXPECT_EQ(rb->FreezeBits(), FreezePositionX | FreezePositionY | FreezeRotation);
}

// The first solid collider of the body's object is the body; a trigger beside it is a part
// that rides along and never reports its own body.
TEST_F(RigidbodyTest, FirstSolidColliderIsTheBodyAndTheRestRideAlong) {
    Floor();
    GameObject* item = Object("Item", {0, 3, 0});
    Rigidbody* rb = AddBody(item);
    // Added before the solid box on purpose: the choice of body must skip a trigger even when it
    // comes first.
    SphereCollider* reach = AddSphere(item, 1.0f, true);
    BoxCollider* shell = AddBox(item, {0.4f, 0.4f, 0.4f});
    Record(item);
    GameObject* handle = Object("Handle", {0, 0.5f, 0}, item->transform());
    BoxCollider* grip = AddBox(handle, {0.1f, 0.4f, 0.1f});
    Frames(120);

    EXPECT_EQ(rb->BodyCollider(), shell);
    EXPECT_NEAR(Pos(item).y, 0.2f, 0.02f) << "rests on the solid box, not on the trigger sphere";
    EXPECT_EQ(grip->attachedRigidbody(), rb);
    EXPECT_EQ(reach->attachedRigidbody(), rb);
    EXPECT_EQ(Count("Item: enter Item"), 0) << "its own parts never meet";
    EXPECT_EQ(Count("Item: enter Handle"), 0);
    // Passing false leaves triggers out. The reach sphere tops out at about y = 1.2 and would
    // otherwise be struck before the handle.
    auto hit = Physics::Raycast({0, 3, 0}, Vec3::Down(), 10, Physics::kAllLayers, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, grip) << "the child's collider came down with the body";
    // The item rests at 0.2, the handle sits 0.5 above it and the grip extends 0.2 further up,
    // which makes 0.9.
    EXPECT_NEAR(hit->point.y, 0.9f, 0.03f);
    EXPECT_EQ(hit->rigidbody(), rb);

    // With its solid box switched off, the trigger is all the body has left: it falls
    // through the floor as a trigger body would.
    shell->SetEnabled(false);
    // Read with no frame in between, so the body collider is chosen again as soon as the box is
    // disabled. The child's solid grip is not picked, as it belongs to another object.
    EXPECT_EQ(rb->BodyCollider(), reach);
    Frames(30);
    EXPECT_LT(Pos(item).y, -0.5f);
}

TEST_F(RigidbodyTest, RigidbodyAddedOrRemovedAtRunTimeChangesWhatTheColliderIs) {
    Floor();
    GameObject* crate = Object("Crate", {0, 2, 0});
    AddBox(crate, {0.5f, 0.5f, 0.5f});
    Frames(30);
    EXPECT_FLOAT_EQ(Pos(crate).y, 2.0f) << "a static collider";

    Rigidbody* rb = crate->AddComponent<Rigidbody>();
    // Applied before any step has run, so the new component has to accept forces immediately.
    rb->AddForce({1, 0, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f) << "a body at once";
    Frames(90);
    EXPECT_NEAR(Pos(crate).y, 0.25f, 0.02f);

    GameObject::Destroy(rb);
    Frames(1);
    // Also brings x back to 0 after the crate was sent sideways, which puts it under the ray cast
    // below.
    crate->transform()->SetPosition({0, 3, 0});
    Frames(30);
    EXPECT_FLOAT_EQ(Pos(crate).y, 3.0f) << "static again: it stays where code puts it";
    auto hit = Physics::Raycast({0, 10, 0}, Vec3::Down());
    ASSERT_TRUE(hit);
    // The crate's top, 3 + 0.25, which shows that the collider moved along with the transform.
    EXPECT_NEAR(hit->point.y, 3.25f, 1e-3f);
}

}  // namespace
