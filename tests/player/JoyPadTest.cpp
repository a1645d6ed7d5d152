// The floating stick: its range in screen pixels, the knob that never leaves the ring nor
// overshoots, the pad trailing the finger, its home, and the glow turned toward the knob.
#include "StickFixture.h"

#include "platform/core/Random.h"
#include "platform/data/Reflection.h"

namespace {

// These tests drive the stick directly, without touch events: Build from the shared fixture sets
// up pad, knob, glow and input manager, and each SetHandlePosition call stands for one frame of a
// finger held at a screen point. A call moves the knob, and when following also the pad, by a
// limited step, so tests that need a settled stick repeat it. Positions are in screen pixels,
// except HandleLocalPosition, which is the knob's offset from the pad's centre. The last two tests
// cover a pad that is wrongly set up.
class JoyPadTest : public StickTest {};

TEST_F(JoyPadTest, TheRangeIsMeasuredOnScreenAtAnyCanvasScale) {
    for (float scale : {1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE("canvas scale " + std::to_string(scale));
        // Each pass builds a new pad and manager, so nothing measured at the previous scale may
        // linger.
        ResetEngine();
        // A level value is overwritten by the measured one.
        Build(scale, [](InputManager&, JoyPad& p) { p.HandleRange = 500; });
        EXPECT_FLOAT_EQ(stick->HandleRange, kRange);
        // The stick keeps its range in pixels, the manager as a squared fraction, so the two
        // fields can't be compared directly.
        EXPECT_FLOAT_EQ(manager->HandleRange, (kRange / 540) * (kRange / 540));
        EXPECT_TRUE(Near(stick->Position().XY(), kHome));
    }
}

// The speed is the length of one step, not a rate: no time enters. From (1, 1) to (4, 5) the way
// is 5 long, so a step of 2.5 goes half of it, to (2.5, 3). With no way to go there is no
// direction to divide out, and the result must still be the target and not NaN.
TEST_F(JoyPadTest, ConstSpeedInterpolationStepsTowardTheTargetAndStopsOnIt) {
    struct Case {
        const char* what;
        Vec3 from, to;
        float speed;
        Vec3 expected;
    };
    const Case cases[] = {
        {"a step shorter than the way", {0, 0, 0}, {10, 0, 0}, 4, {4, 0, 0}},
        {"a diagonal step keeps the direction", {1, 1, 0}, {4, 5, 0}, 2.5f, {2.5f, 3, 0}},
        {"a step longer than the way lands on the target", {0, 0, 0}, {3, 4, 0}, 100, {3, 4, 0}},
        {"a step exactly the way's length", {2, 0, 0}, {2, -5, 0}, 5, {2, -5, 0}},
        {"no way to go", {7, 7, 0}, {7, 7, 0}, 3, {7, 7, 0}},
        {"no speed", {0, 0, 0}, {10, 0, 0}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 got = JoyPad::ConstSpeedInterpolation(c.from, c.to, c.speed);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f);
    }
}

TEST_F(JoyPadTest, TheKnobStaysInTheRingAndNeverOvershootsItsGoal) {
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "pad follows" : "pad stays");
        ResetEngine();
        // Slow enough that the knob is usually still on its way.
        Build(1.0f, [follow](InputManager&, JoyPad& p) {
            p.HandleFollowSpeed = 900;
            p.Follow = follow;
        });
        // The same seed in both passes gives the following and the fixed pad the same offsets.
        Random::Seed(7);
        const float step = stick->HandleFollowSpeed * Time::DeltaTime();
        for (int i = 0; i < 300; ++i) {
            // The offset is taken from where the pad is now, since a following pad moves between
            // steps. Corner offsets reach about 212 pixels, so goals fall both inside and outside
            // the ring.
            const Vec3 pointer = stick->Position() + Vec3(Random::Range(-150.0f, 150.0f), Random::Range(-150.0f, 150.0f), 0);
            const Vec3 before = stick->HandleLocalPosition();
            // Worked out before the call, because SetHandlePosition may move the pad and with it
            // the offset to the pointer.
            Vec3 goal = pointer - stick->Position();
            if (goal.Magnitude() > kRange) goal = goal * (kRange / goal.Magnitude());
            stick->SetHandlePosition(pointer);
            const Vec3 after = stick->HandleLocalPosition();
            ASSERT_LE(after.Magnitude(), kRange + 1e-2f) << "step " << i;
            const float moved = (after - before).Magnitude();
            ASSERT_LE(moved, step + 1e-2f) << "step " << i;
            // On the straight way from where it was to its goal, never beyond.
            ASSERT_NEAR(moved + (goal - after).Magnitude(), (goal - before).Magnitude(), 2e-2f) << "step " << i;
        }
    }
}

TEST_F(JoyPadTest, TheKnobSitsUnderTheFingerOnAScaledCanvas) {
    Build(0.5f);
    const Vec3 finger = stick->Position() + Vec3(30, -40, 0);  // 50 pixels out: inside the ring
    // One call has to be enough here, so the follow speed must cover these 50 pixels in a single
    // frame.
    stick->SetHandlePosition(finger);
    EXPECT_TRUE(Near(Centre(knob), finger.XY()));
    EXPECT_TRUE(Near(stick->Position().XY(), kHome));
}

TEST_F(JoyPadTest, ThePadTrailsAFingerBeyondTheRingOnlyWhenFollowing) {
    Build();
    const Vec3 finger{kHome.x + 200, kHome.y, 0};
    for (int i = 0; i < 10; ++i) stick->SetHandlePosition(finger);
    // The pad stops as soon as the finger is on the ring, so it travels 200 - kRange pixels and
    // not the whole 200.
    EXPECT_TRUE(Near(stick->Position().XY(), {finger.x - kRange, kHome.y}));
    EXPECT_TRUE(Near(stick->HandleLocalPosition().XY(), {kRange, 0}));
    EXPECT_TRUE(Near(Centre(knob), {finger.x, kHome.y}));

    // The pad goes at most HandleFollowSpeed per second.
    stick->Reset();
    stick->HandleFollowSpeed = 600;  // 10 pixels a frame
    stick->SetHandlePosition(finger);
    EXPECT_TRUE(Near(stick->Position().XY(), {kHome.x + 10, kHome.y}));

    stick->Reset();
    // SetFollow takes no value: each call flips the switch, off here and on again at the end.
    stick->SetFollow();
    EXPECT_FALSE(stick->Follow);
    // Even at 10 pixels a call, 30 calls cover 300, more than the 200 to the finger, so the knob
    // has come to rest.
    for (int i = 0; i < 30; ++i) stick->SetHandlePosition(finger);
    EXPECT_TRUE(Near(stick->Position().XY(), kHome));
    EXPECT_TRUE(Near(stick->HandleLocalPosition().XY(), {kRange, 0}));
    stick->SetFollow();
    EXPECT_TRUE(stick->Follow);
}

TEST_F(JoyPadTest, SetPositionMovesThePadAndResetBringsItHome) {
    Build(0.5f);
    const Rect home = pad->GetWorldRect();
    // Pushes the knob off centre first, so that finding it at (0, 0) later shows that SetPosition
    // centred it.
    stick->SetHandlePosition(stick->Position() + Vec3(40, 0, 0));
    stick->SetPosition({100, 700, 0});
    EXPECT_TRUE(Near(stick->Position().XY(), {100, 700}));
    EXPECT_TRUE(Near(stick->HandleLocalPosition().XY(), {0, 0}));
    EXPECT_NEAR(pad->GetWorldRect().width, 200, 1e-3f);  // moved, not resized

    // Pulls the knob straight down from the moved pad, which turns the glow too, so Reset has
    // position, knob and glow to put back.
    stick->SetHandlePosition({100, 650, 0});
    stick->Reset();
    const Rect back = pad->GetWorldRect();
    EXPECT_NEAR(back.x, home.x, 1e-3f);
    EXPECT_NEAR(back.y, home.y, 1e-3f);
    EXPECT_NEAR(back.width, home.width, 1e-3f);
    EXPECT_NEAR(back.height, home.height, 1e-3f);
    EXPECT_TRUE(Near(Centre(knob), kHome));
    EXPECT_TRUE(Near(glow->transform()->Up().XY(), {0, 1}, 1e-5f));
}

TEST_F(JoyPadTest, TheGlowPointsWhereItIsTold) {
    Build();
    struct Case {
        Vec3 direction;
        Vec2 up;
    };
    const Case cases[] = {
        {{1, 0, 0}, {1, 0}},        {{0, -3, 0}, {0, -1}},           {{-2, 2, 0}, {-0.70711f, 0.70711f}},
        {{0, 1, 0}, {0, 1}},        {{0, 0, 0}, {0, 1}},  // zero: upright
        {{3, 4, 9}, {0.6f, 0.8f}},  // only x and y count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction (" << c.direction.x << ", " << c.direction.y << ")");
        // Directions need not have unit length: (3, 4, 9) drops z and is divided by 5, giving
        // (0.6, 0.8).
        stick->SetGlowDirection(c.direction);
        EXPECT_TRUE(Near(glow->transform()->Up().XY(), c.up, 1e-4f));
        // What is drawn turns the same way: the glow's long side runs along the direction.
        Vec2 corners[4];
        glow->GetWorldCorners(corners);
        // The edge from corner 0 to corner 1 runs along the glow's own up axis; normalizing it
        // leaves out the glow's size.
        EXPECT_TRUE(Near((corners[1] - corners[0]).Normalized(), c.up, 1e-4f));
    }
    // Dragging turns it toward the knob.
    stick->SetHandlePosition(stick->Position() + Vec3(-30, 0, 0));
    EXPECT_TRUE(Near(glow->transform()->Up().XY(), {-1, 0}, 1e-4f));
}

TEST_F(JoyPadTest, LevelChecksNameWhatThePadNeeds) {
    // Runs the check through the type's reflection data and joins what it reports. The context is
    // new on each call, so the second result holds nothing from the first.
    auto problems = [](JoyPad& p) {
        ReadContext ctx;
        JoyPad::StaticType().validate(&p, ctx);
        std::string all;
        for (const auto& line : ctx.problems) all += line + "\n";
        return all;
    };
    // Detached objects are owned by the test, which deletes both at the end.
    GameObject* bare = GameObject::CreateDetached("BarePad");
    auto* p = bare->AddComponent<JoyPad>();
    const std::string missing = problems(*p);
    EXPECT_NE(missing.find("'BarePad' (JoyPad): needs a RectTransform on its own object"), std::string::npos) << missing;
    EXPECT_NE(missing.find("'BarePad' (JoyPad): needs Handle"), std::string::npos) << missing;

    auto* rect = bare->AddComponent<RectTransform>();
    rect->sizeDelta = {200, 200};  // a fixed size: Reset would shrink it to its anchors
    GameObject* stray = GameObject::CreateDetached("Stray");
    // A valid RectTransform, but on an unrelated object, so only the parent rule is broken and not
    // the one that asks for a Handle.
    p->Handle = stray->AddComponent<RectTransform>();
    p->HandleFollowSpeed = -1;
    // Three mistakes are present at once: the check must list them all and not stop at the first.
    const std::string wrong = problems(*p);
    EXPECT_NE(wrong.find("lay the pad out by its anchors alone"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("Handle must be a child of the pad"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("HandleFollowSpeed must be 0 or more"), std::string::npos) << wrong;
    delete bare;
    delete stray;
}

TEST_F(JoyPadTest, APadWithoutItsPartsSaysSoAndStaysStill) {
    GameObject* go = GameObject::Create("Lonely");
    auto* p = go->AddComponent<JoyPad>();
    // The message is already logged when AddComponent returns, before any call on the pad.
    EXPECT_TRUE(log.Contains("'Lonely' (JoyPad): no RectTransform"));
    p->SetPosition({10, 10, 0});
    p->SetHandlePosition({100, 100, 0});
    p->Reset();
    // With no RectTransform to read, the position falls back to zero, and the range stays 0
    // because there was nothing to measure.
    EXPECT_EQ(p->Position(), Vec3{});
    EXPECT_EQ(p->HandleRange, 0);
}

}  // namespace
