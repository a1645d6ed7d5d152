// Item flights: exact frame timing, abandoning a flight, straight versus curved paths,
// the somersault of a curved flight, and the quadratic blend behind it.
#include "ItemFixtures.h"

namespace {

// Flies items between two holders and checks where they are, how they are turned and when the
// arrival callback fires. Spawn builds a template and puts a copy of it under `from`; GoTo then
// sends the copy on, and Frames moves time forward. GoTo takes the first step itself, so after
// Frames(n) a flight has made n + 1 steps, and the frame counts in these tests are one lower than
// the step counts they aim at. Callbacks made by Record note the frame number in one of the two
// lists, which is how a late, repeated or lost arrival shows up.
class ItemFlightTest : public ItemsTest {
protected:
    GameObject* from = nullptr;
    GameObject* to = nullptr;
    std::vector<uint64_t> arrivals;  // frame numbers
    // A second list, so that a test with two flights can tell whose callback ran.
    std::vector<uint64_t> otherArrivals;

    void SetUp() override {
        ItemsTest::SetUp();
        from = GameObject::Create("From");
        to = GameObject::Create("To");
        // Away from the origin, so a target read in world space instead of local to `to` would
        // miss the expected positions.
        to->transform()->SetPosition({10, 0, 0});
    }
    Delegate<Item*> Record(std::vector<uint64_t>& into) {
        // The lambda holds a reference to the list, so the list must outlive the flight; the
        // fixture's members do.
        return Delegate<Item*>::Bind(to, [&into](Item*) { into.push_back(Time::FrameCount()); });
    }
    // Each call builds a new template, so two calls give copies of two different templates. To get
    // several copies of one, call MakeTemplate once and Create repeatedly.
    Item* Spawn(const TemplateSpec& spec, Vec3 at = {0, 0, 0}) { return MakeTemplate(spec)->Create(from->transform(), at); }
};

// Follows one flight through its halfway point, its landing and its callback. For 0.2 s the frames
// run 5 + 6 + 1: six steps made at the halfway check, twelve at the landing, and the callback on
// the frame after that, 12 frames after GoTo.
TEST_F(ItemFlightTest, StraightFlightLandsOnItsLastStepAndCallsBackOneFrameLater) {
    // Summing 1/60 s sixty times falls a hair short of 1 s: that flight still takes 60 frames.
    struct Case {
        float duration;
        int steps;
    } cases[] = {{0.2f, 12}, {0.35f, 21}, {1.0f, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        arrivals.clear();
        TemplateSpec spec;
        spec.moveDuration = c.duration;
        spec.name = "Bean" + std::to_string(c.steps);
        Item* item = Spawn(spec, {0, 2, 0});
        // Read before GoTo, which changes the parent and already moves the item by one step.
        const Vec3 start = item->transform()->Position();
        const Vec3 target{0, 1, 4};  // local to `to`
        const uint64_t begin = Time::FrameCount();
        item->GoTo(to->transform(), target, Record(arrivals));  // the first step runs here

        EXPECT_EQ(item->transform()->Parent(), to->transform());
        EXPECT_TRUE(item->CurrentGo.IsRunning());
        Frames(c.steps / 2 - 1);
        // Integer division on purpose on both sides: with 21 steps the check falls after step 10,
        // so f is 10/21 and not one half.
        const float f = float(c.steps / 2) / float(c.steps);
        EXPECT_VEC_NEAR(item->transform()->Position(), Vec3::Lerp(start, to->transform()->TransformPoint(target), f));
        Frames(c.steps - c.steps / 2);
        EXPECT_VEC_NEAR(item->transform()->LocalPosition(), target);
        // The item is already at its target here, but the callback is still to come; a holder must
        // not count on both happening in the same frame.
        EXPECT_TRUE(arrivals.empty());
        Frames(1);
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_EQ(arrivals[0] - begin, uint64_t(c.steps));
        EXPECT_FALSE(item->CurrentGo.IsRunning());
        EXPECT_FALSE(bool(item->OnArrive));
        Frames(10);
        EXPECT_EQ(arrivals.size(), 1u);  // one-shot
    }
}

// The turn is blended along with the path: six of twelve steps give half the way from the start
// rotation to identity, and the last step gives identity itself. The empty delegate shows that a
// flight works without a callback.
TEST_F(ItemFlightTest, StraightFlightTurnsTheItemUpright) {
    Item* item = Spawn(TemplateSpec{});
    item->transform()->SetLocalRotation(Quat::Euler(0, 90, 40));
    const Quat start = item->transform()->LocalRotation();
    item->GoTo(from->transform(), {1, 0, 0}, {});
    Frames(5);
    EXPECT_LT(Quat::Angle(item->transform()->LocalRotation(), Quat::Lerp(start, Quat::Identity(), 0.5f)), 0.01f);
    Frames(6);
    EXPECT_LT(Quat::Angle(item->transform()->LocalRotation(), Quat::Identity()), 0.01f);
}

// No Frames call appears here, so landing and callback must both happen before GoTo returns, for
// straight and curved flights alike. Zero and negative durations are treated the same.
TEST_F(ItemFlightTest, WithoutDurationTheItemLandsAndCallsBackInsideGoTo) {
    for (float duration : {0.0f, -1.0f}) {
        SCOPED_TRACE(duration);
        arrivals.clear();
        TemplateSpec spec;
        spec.moveDuration = duration;
        for (Vec2 arc : {Vec2{0, 0}, Vec2{0.5f, 1}}) {
            spec.arc = arc;
            spec.name = "Bean" + std::to_string(int(arc.x * 10)) + std::to_string(int(duration));
            Item* item = Spawn(spec, {0, 3, 0});
            item->GoTo(to->transform(), {0, 1, 0}, Record(arrivals));
            // The list is cleared per duration and not per arc, so the straight flight brings it
            // to 1 and the curved one to 2.
            EXPECT_EQ(arrivals.size(), arc.x == 0 ? 1u : 2u);
            EXPECT_VEC_NEAR(item->transform()->LocalPosition(), Vec3(0, 1, 0));
            EXPECT_FALSE(item->CurrentGo.IsRunning());
        }
    }
}

// The second GoTo replaces target, parent and callback together. The first flight would have
// called back 12 frames after its start; the 30 further frames run well past that and past the end
// of the second flight.
TEST_F(ItemFlightTest, GoToDuringAFlightAbandonsTheFirstCallback) {
    Item* item = Spawn(TemplateSpec{});
    item->GoTo(to->transform(), {0, 0, 0}, Record(arrivals));
    Frames(3);
    GameObject* other = GameObject::Create("Other");
    other->transform()->SetPosition({-5, 0, 0});
    item->GoTo(other->transform(), {0, 1, 0}, Record(otherArrivals));
    Frames(30);
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(otherArrivals.size(), 1u);
    EXPECT_EQ(item->transform()->Parent(), other->transform());
    EXPECT_VEC_NEAR(item->transform()->LocalPosition(), Vec3(0, 1, 0));
}

// A holder's arrival callback often sends the item straight on (a container passing it
// to a customer); that next flight must keep its own callback.
TEST_F(ItemFlightTest, ACallbackThatSendsTheItemOnKeepsTheNextFlightsCallback) {
    // With 0.2 s the callback comes from a later frame; with 0 it runs inside GoTo, so the second
    // GoTo is nested in the first. In both cases, clearing OnArrive after invoking it would wipe
    // the callback that the second GoTo has just set.
    for (float duration : {0.2f, 0.0f}) {
        SCOPED_TRACE(duration);
        arrivals.clear();
        otherArrivals.clear();
        TemplateSpec spec;
        spec.moveDuration = duration;
        spec.name = "Relay" + std::to_string(int(duration * 10));
        Item* item = Spawn(spec);
        auto onward = Delegate<Item*>::Bind(to, [&](Item* it) {
            arrivals.push_back(Time::FrameCount());
            it->GoTo(from->transform(), {0, 0, 2}, Record(otherArrivals));
        });
        item->GoTo(to->transform(), {0, 0, 0}, onward);
        // Enough for both flights in a row, which take about 24 frames at 0.2 s each.
        Frames(40);
        EXPECT_EQ(arrivals.size(), 1u);
        EXPECT_EQ(otherArrivals.size(), 1u);
        EXPECT_EQ(item->transform()->Parent(), from->transform());
        EXPECT_VEC_NEAR(item->transform()->LocalPosition(), Vec3(0, 0, 2));
    }
}

// The path is a quadratic blend of start, middle point and target. At f = 0.5 the middle point
// weighs one half, so an arc of 0.5 lifts the item by 0.25 over the straight line: y is 1 + 0.25 =
// 1.25. Equal minimum and maximum leave nothing to chance, and a minimum of 0 means straight
// flight even with a maximum of 2.
TEST_F(ItemFlightTest, ArcMinimumOfZeroFliesStraightAndAFixedArcPeaksAtHalfItsHeight) {
    struct Case {
        Vec2 arc;
        float liftAtHalfway;  // above the straight line
    } cases[] = {{{0, 2}, 0}, {{0.5f, 0.5f}, 0.25f}, {{1.2f, 1.2f}, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arc.y);
        TemplateSpec spec;
        spec.arc = c.arc;
        spec.name = "Arc" + std::to_string(int(c.arc.y * 10));
        Item* item = Spawn(spec, {0, 0, 0});
        item->GoTo(from->transform(), {4, 2, 0}, {});
        Frames(5);  // f = 0.5
        EXPECT_VEC_NEAR(item->transform()->LocalPosition(), Vec3(2, 1 + c.liftAtHalfway, 0));
        Frames(6);
        EXPECT_VEC_NEAR(item->transform()->LocalPosition(), Vec3(4, 2, 0));
    }
}

// A full backward turn is spread over the twelve steps, 30 degrees each: -30 after GoTo, -180
// after six steps, which is the same orientation as 180, and -360, or upright, on landing. The arc
// height is drawn at random but has no part in these checks.
TEST_F(ItemFlightTest, ACurvedFlightSomersaultsBackwardsWithoutYawOrRoll) {
    TemplateSpec spec;
    spec.arc = {0.5f, 1.2f};
    Item* item = Spawn(spec);
    item->transform()->SetLocalRotation(Quat::Euler(0, 90, 30));
    item->GoTo(from->transform(), {0, 0, 3}, {});
    // Started at pitch 0: one step of twelve is -30 degrees of pitch, yaw and roll gone.
    EXPECT_LT(Quat::Angle(item->transform()->LocalRotation(), Quat::Euler(-30, 0, 0)), 0.01f);
    Frames(5);
    EXPECT_LT(Quat::Angle(item->transform()->LocalRotation(), Quat::Euler(180, 0, 0)), 0.01f);
    Frames(6);
    EXPECT_LT(Quat::Angle(item->transform()->LocalRotation(), Quat::Identity()), 0.01f);
}

TEST_F(ItemFlightTest, CurvedArcHeightsStayInsideArcAmount) {
    TemplateSpec spec;
    spec.arc = {0.5f, 1.2f};
    Item* tmpl = MakeTemplate(spec);
    // Both start outside the possible range, so the first flight replaces them.
    float lowest = 10, highest = -10;
    for (int i = 0; i < 40; ++i) {
        Item* item = tmpl->Create(from->transform(), {0, 0, 0});
        item->GoTo(from->transform(), {0, 0, 2}, {});
        Frames(5);
        float h = item->transform()->LocalPosition().y * 2;  // the mid point is twice as high as the path there
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
        // Switching the copy off ends its use, so a later Create may hand out the same object
        // again.
        item->gameObject()->SetActive(false);
    }
    EXPECT_GE(lowest, 0.5f - 1e-4f);
    EXPECT_LE(highest, 1.2f + 1e-4f);
    // Half of the 0.7 wide range would be 0.35; a spread over 0.3 in 40 flights rules out a height
    // that is fixed or barely varies.
    EXPECT_GT(highest - lowest, 0.3f);  // drawn, not fixed
}

// The weights are (1-t)², 2t(1-t) and t². At t = 0.25 they are 0.5625, 0.375 and 0.0625, so y is
// 0.375 * 4 = 1.5 and z is 0.0625 * 2 = 0.125. Values of t outside 0..1 give the end points.
TEST(ItemTriLerp, BlendsThreePointsWithTClamped) {
    const Vec3 a{0, 0, 0}, b{2, 4, 0}, c{4, 0, 2};
    struct Case {
        float t;
        Vec3 expected;
    } cases[] = {
        {0, a}, {1, c}, {-1, a}, {2, c}, {0.5f, {2, 2, 0.5f}}, {0.25f, {1, 1.5f, 0.125f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        ExpectNear(Item::TriLerp(a, b, c, k.t), k.expected, kVecNearTolerance);
    }
}

// Checks a new copy first, then reuse: after the copy is switched off, the next Create returns
// that same object. It must come back without the old flight or its callback, or the new user
// would get an arrival meant for someone else.
TEST_F(ItemFlightTest, CreateHandsOutAFreshCopyUnderItsParent) {
    Item* tmpl = MakeTemplate(TemplateSpec{});
    Item* item = tmpl->Create(to->transform(), {1, 2, 3});
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item, tmpl);
    EXPECT_TRUE(item->gameObject()->ActiveInHierarchy());
    EXPECT_EQ(item->transform()->Parent(), to->transform());
    EXPECT_EQ(item->transform()->LocalPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(item->transform()->LocalRotation(), Quat::Identity());
    // Its looks are its own children, not the template's.
    EXPECT_TRUE(item->Graphics->transform()->IsChildOf(item->transform()));
    item->GoTo(from->transform(), {0, 0, 0}, Record(arrivals));
    item->gameObject()->SetActive(false);  // consumed mid-flight
    Item* again = tmpl->Create(from->transform(), {0, 0, 0});
    EXPECT_EQ(again, item);
    EXPECT_FALSE(bool(again->OnArrive));
    // Longer than the 12 frames of the flight that was cut off, so a surviving callback would have
    // fired by now.
    Frames(20);
    EXPECT_TRUE(arrivals.empty());
}

}  // namespace
