// Touch feedback from level data: markers under the fingers that fade out through their
// animation, the drag guide's pads, splashes flying their arcs and coming back, the yaw
// stabiliser and the node an animation hides.
#include <filesystem>
#include <memory>

#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Levels.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineTest.h"
#include "ui/AnimCall.h"
#include "ui/JoyStickGuide.h"
#include "ui/RotationStabler.h"
#include "ui/SplashManager.h"
#include "ui/SplashSolo.h"
#include "ui/TouchIndicator.h"
#include "ui/TouchIndicatorManager.h"

namespace {

// Runs the touch feedback components inside one small level and checks them frame by frame. Input
// is scripted: a test queues touches or pointer moves, and the next frame hands them to the
// components through a service that the fixture registers. Tests for markers and splashes load the
// level in their own SetUp, while the others call Load themselves. The times rest on 60 frames a
// second, so 20 frames are about a third of a second. The level directory is found relative to
// this source file.
const std::string kLevels =
    (std::filesystem::path(__FILE__).parent_path() / "data" / "touch_feedback").string();

class TouchFeedbackTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Clears whatever input state an earlier test left before the scripted backend goes in.
        Input::Reset();
        script = std::make_shared<ScriptedInput>();
        Input::SetBackend(script);
        Input::SetScreenSize(540, 960);
        // Without this hook the scripted events would never be picked up, because the frames alone
        // do not call Input::BeginFrame for this fixture.
        World::AddService(&hook_);
    }
    void TearDown() override {
        EngineTest::TearDown();
        Levels::Close();
        // The world holds the address of a member, so the hook must be taken out before the
        // fixture is destroyed.
        World::RemoveService(&hook_);
        Input::Reset();
    }
    // Kept out of SetUp because the drag guide's test has to change the screen size before the
    // level loads. The single frame at the end lets the components start.
    void Load() {
        ASSERT_TRUE(Levels::Open(kLevels)) << Joined(Levels::Problems());
        ASSERT_TRUE(Levels::LoadScene(0)) << Joined(Levels::Problems());
        Frames(1);
    }
    template <class T>
    static T* Get(const std::string& path) {
        // Null stands for a missing object as well as a missing component, so callers check the
        // result before using it.
        GameObject* go = World::Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }

    // Shared with Input, so events added here are seen by the backend in use.
    std::shared_ptr<ScriptedInput> script;
    Log::Capture log;

private:
    // Starts the input frame together with the world's frame, so what a test scripts before
    // Frames(1) is visible within that frame.
    struct InputHook : EngineService {
        void BeginFrame() override { Input::BeginFrame(); }
    } hook_;
};

TEST_F(TouchFeedbackTest, TheFixtureLevelPassesTheChecker) {
    // Comparing the joined text with "" prints the checker's complaints when the test fails.
    EXPECT_EQ(Joined(Levels::Check(kLevels + "/feedback.json")), "");
}

// ---- touch markers ---------------------------------------------------------------------

class TouchMarkersTest : public TouchFeedbackTest {
protected:
    void SetUp() override {
        TouchFeedbackTest::SetUp();
        Load();
        markers = Get<TouchIndicatorManager>("HUD/Markers");
        ASSERT_NE(markers, nullptr);
    }
    // Each marker in list order: "hidden", "fading" or the viewport point it shows, "(x, y)".
    std::vector<std::string> States() const {
        std::vector<std::string> out;
        for (const auto& m : markers->touchIndicators) {
            // Asked first, because a hidden marker counts as usable too. An active marker that is
            // not usable is one still playing its hide animation.
            if (!m->gameObject()->ActiveSelf()) {
                out.push_back("hidden");
            } else if (!m->IsUsable()) {
                out.push_back("fading");
            } else {
                const Vec2 a = m->rect->anchorMin;
                // Both anchors sit on the same point, so the marker marks a spot and does not
                // stretch with the screen.
                EXPECT_EQ(a, m->rect->anchorMax);
                char text[48];
                // Rounding to two decimals keeps float noise out of the text: 54 / 540 prints as
                // 0.1.
                std::snprintf(text, sizeof text, "(%g, %g)", std::round(a.x * 100) / 100, std::round(a.y * 100) / 100);
                out.push_back(text);
            }
        }
        return out;
    }
    // The hide clip is 0.25 s long; its end event hides the marker.
    static void FadeOut() { Frames(20); }

    TouchIndicatorManager* markers = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(TouchMarkersTest, EachFingerGetsAMarkerAndAFadingOneIsNotReused) {
    EXPECT_TRUE(markers->touchIndicators.empty());
    // On the 540 x 960 screen, (54, 96) is the viewport point (0.1, 0.1) and (270, 480) is (0.5,
    // 0.5).
    script->TouchBegin(0, {54, 96});
    script->TouchBegin(1, {270, 480});
    Frames(1);
    EXPECT_EQ(States(), (Names{"(0.1, 0.1)", "(0.5, 0.5)"}));
    // Remembered by address, since the list is reordered below and an index alone would not tell
    // which marker is which.
    TouchIndicator* first = markers->touchIndicators[0].Get();
    TouchIndicator* second = markers->touchIndicators[1].Get();
    EXPECT_EQ(first->transform()->Parent(), markers->transform());
    EXPECT_TRUE(first->animator->GetBool("Shown"));

    // The markers take the fingers in order, so the first one moves to the finger left and
    // the second one fades.
    script->TouchEnd(0, {54, 96});
    Frames(2);
    EXPECT_EQ(States(), (Names{"(0.5, 0.5)", "fading"}));

    // A finger that comes down while it fades gets a third marker.
    script->TouchBegin(2, {432, 768});
    Frames(1);
    EXPECT_EQ(States(), (Names{"(0.5, 0.5)", "(0.8, 0.8)", "fading"}));
    EXPECT_EQ(markers->touchIndicators.size(), 3u);
    EXPECT_EQ(markers->touchIndicators[0].Get(), first);
    // The fading marker has moved behind the new one. Markers in use thus stay at the front, in
    // the order of the fingers.
    EXPECT_EQ(markers->touchIndicators[2].Get(), second);

    // The end event of the hide animation hides it; then it is free again.
    FadeOut();
    EXPECT_EQ(States(), (Names{"(0.5, 0.5)", "(0.8, 0.8)", "hidden"}));
    // Usable again only now that the end event has hidden it.
    EXPECT_TRUE(second->IsUsable());

    script->TouchEnd(1, {270, 480});
    script->TouchEnd(2, {432, 768});
    Frames(1);
    EXPECT_EQ(States(), (Names{"fading", "fading", "hidden"}));
    FadeOut();
    EXPECT_EQ(States(), (Names{"hidden", "hidden", "hidden"}));

    // Hidden markers serve new touches before any new copy is made.
    script->TouchBegin(3, {108, 192});
    Frames(1);
    // Still three: the new touch took a hidden marker, and the list grows only when none is free.
    EXPECT_EQ(markers->touchIndicators.size(), 3u);
    EXPECT_EQ(States(), (Names{"(0.2, 0.2)", "hidden", "hidden"}));
}

TEST_F(TouchMarkersTest, WithoutTouchesTheMarkerFollowsTheMouseWhileItsButtonIsHeld) {
    markers->useTouch = false;
    script->PointerMove({270, 480});
    // Moving with no button held must not create a marker.
    Frames(2);
    EXPECT_TRUE(markers->touchIndicators.empty());

    script->PointerDown({270, 480});
    Frames(1);
    EXPECT_EQ(States(), (Names{"(0.5, 0.5)"}));
    // 135 / 540 and 240 / 960 both give 0.25, and the marker already shown moves there.
    script->PointerMove({135, 240});
    Frames(1);
    EXPECT_EQ(States(), (Names{"(0.25, 0.25)"}));

    script->PointerUp({135, 240});
    Frames(1);
    EXPECT_EQ(States(), (Names{"fading"}));
    FadeOut();
    EXPECT_EQ(States(), (Names{"hidden"}));
    // After the release a move alone does not bring the marker back.
    script->PointerMove({400, 400});
    Frames(2);
    EXPECT_EQ(States(), (Names{"hidden"}));
}

TEST_F(TouchMarkersTest, AMarkerWithoutAnAnimatorHidesAtOnce) {
    GameObject* plain = GameObject::Create("Plain", markers->transform());
    plain->AddComponent<RectTransform>();
    auto* marker = plain->AddComponent<TouchIndicator>();
    marker->Show({0.3f, 0.7f});
    // Usable while shown as well as while hidden; only the fade in between makes a marker
    // unusable.
    EXPECT_TRUE(marker->IsUsable());
    EXPECT_EQ(marker->rect->anchorMin, (Vec2{0.3f, 0.7f}));
    marker->Hide();
    // With no animator there is no end event to wait for, so Hide switches the object off itself,
    // and no frame has to run.
    EXPECT_FALSE(plain->ActiveSelf());
    EXPECT_TRUE(marker->IsUsable());
}

// ---- the drag guide --------------------------------------------------------------------

TEST_F(TouchFeedbackTest, TheGuidesPadsSitAtThePressAndTheFingerFromTheScreensCentre) {
    Input::SetScreenSize(1081, 1920);  // an odd width: the halves are whole pixels
    Load();
    auto* guide = Get<JoyStickGuide>("HUD/Guide");
    ASSERT_NE(guide, nullptr);
    const Vec2 centre = guide->GetComponent<RectTransform>()->ScreenPosition();
    // The true centre has a half pixel, while the guide subtracts the whole-number half, 1081 / 2
    // = 540. A press at x = 100 therefore puts the pad at -440 from the centre, not at -440.5.
    EXPECT_FLOAT_EQ(centre.x, 540.5f);

    script->PointerDown({100, 200});
    Frames(1);
    EXPECT_EQ(guide->mousePos_start, (Vec3{100, 200, 0}));
    const Vec2 startOffset = guide->mousePad_start->ScreenPosition() - centre;
    EXPECT_NEAR(startOffset.x, 100 - 540, 1e-3f);
    EXPECT_NEAR(startOffset.y, 200 - 960, 1e-3f);

    // Two moves in separate frames, so that the step since the last frame differs from the whole
    // drag since the press.
    script->PointerMove({160, 280});
    Frames(1);
    script->PointerMove({300, 500});
    Frames(1);
    // Last step: (300 - 160, 500 - 280) = (140, 220). The whole drag is (300 - 100, 500 - 200) =
    // (200, 300).
    EXPECT_EQ(guide->mousePos_distance, (Vec3{140, 220, 0}));
    EXPECT_EQ(guide->mousePos_Length, (Vec3{200, 300, 0}));
    const Vec2 nowOffset = guide->mousePad_current->ScreenPosition() - centre;
    EXPECT_NEAR(nowOffset.x, 300 - 540, 1e-3f);
    EXPECT_NEAR(nowOffset.y, 500 - 960, 1e-3f);
    // Both axes are measured in screen widths.
    const Vec3 length = guide->MouseMove_Length();
    EXPECT_FLOAT_EQ(length.x, 3 * 200 / 1081.0f);
    EXPECT_FLOAT_EQ(length.y, 0);
    // The vertical drag comes out in z and y stays 0, so a drag on the screen reads as a direction
    // on the ground plane: here about 0.56 in x and 0.83 in z.
    EXPECT_FLOAT_EQ(length.z, 3 * 300 / 1081.0f);

    script->PointerUp({300, 500});
    Frames(1);
    EXPECT_EQ(guide->mousePos_Length, (Vec3{200, 300, 0}));  // the release changes nothing
}

// ---- splashes --------------------------------------------------------------------------

class SplashTest : public TouchFeedbackTest {
protected:
    void SetUp() override {
        TouchFeedbackTest::SetUp();
        Load();
        manager = Get<SplashManager>("Splashes");
        ASSERT_NE(manager, nullptr);
    }
    static Vec3 Bezier(const SplashSolo& s, float t) {
        const float u = 1 - t;
        // A quadratic curve whose weights add up to 1. At t = 0.5 they are 1/4, 1/2 and 1/4, so
        // the curve is drawn towards the middle point without passing through it.
        return s.point_start * (u * u) + s.point_mid * (2 * t * u) + s.point_end * (t * t);
    }
    SplashManager* manager = nullptr;
};

TEST_F(SplashTest, TheDummiesAreHiddenWhenTheManagerStarts) {
    EXPECT_FALSE(World::Find("Splashes/From")->ActiveSelf());
    EXPECT_FALSE(World::Find("Splashes/To")->ActiveSelf());
}

TEST_F(SplashTest, TheMiddlePointIsHalfwayAtARandomHeightAndSwingsAcross) {
    // Height, swing and duration are random. Forty fixed seeds try the limits with many draws and
    // still repeat exactly on a failure.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Random::Seed(seed);
        // Cleared each round, so the cross line found below must come from this splash.
        log.Clear();
        SplashSolo* s = manager->CreatSplash({0, 0, 0}, {4, 0, 0});
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->point_mid.x, 2);
        EXPECT_GE(s->point_mid.y, 0);
        EXPECT_LE(s->point_mid.y, 1);
        // The flight runs along x, and its cross product with the up axis is (0, 0, 1), so the
        // sideways swing shows in z and leaves x at exactly half of 4.
        EXPECT_GE(s->point_mid.z, -2);
        EXPECT_LE(s->point_mid.z, 2);
        EXPECT_GE(s->time_duration, 0.2f);
        EXPECT_LE(s->time_duration, 0.4f);
        EXPECT_TRUE(log.Contains("cross: (0.00, 0.00, 1.00)"));
        // Hands the splash back to the stack, so the next round reuses it instead of adding a
        // copy.
        s->Move_Done();
    }
    // The height is the middle point's own, not relative to a raised start.
    SplashSolo* high = manager->CreatSplash({0, 10, 0}, {0, 10, 4});
    EXPECT_LE(high->point_mid.y, 1);
    // This flight runs along z, so the swing goes along x and z stays at exactly half of 4.
    EXPECT_FLOAT_EQ(high->point_mid.z, 2);
    EXPECT_TRUE(log.Contains("cross: (-1.00, 0.00, 0.00)"));
}

TEST_F(SplashTest, ASplashFliesItsCurveAndReturnsToTheStack) {
    SplashSolo* s = manager->CreatSplash({0, 0, 0}, {4, 0, 0});
    ASSERT_NE(s, nullptr);
    // Made from the empty stack: one copy under the manager, named by the child count
    // (the two dummies are children too).
    EXPECT_EQ(s->gameObject()->Name(), "choice_3");
    EXPECT_EQ(s->transform()->Parent(), manager->transform());
    EXPECT_EQ(manager->transform()->ChildCount(), 3);
    EXPECT_TRUE(manager->splash_stack.empty());
    EXPECT_TRUE(s->gameObject()->ActiveSelf());
    EXPECT_EQ(s->splashManager.Get(), manager);

    bool sawMiddle = false;
    // The duration is random, so the loop watches the object and does not count frames.
    while (s->gameObject()->ActiveSelf()) {
        Frames(1);
        const float t = (Time::GameTime() - s->time_start) / s->time_duration;
        // In the frame that passes the end there is no point on the curve to compare. The checks
        // after the loop expect the splash to be back on the stack by then.
        if (t > 1) break;
        const Vec3 at = s->transform()->Position();
        const Vec3 want = Bezier(*s, t);
        ASSERT_NEAR(at.x, want.x, 1e-4f);
        ASSERT_NEAR(at.y, want.y, 1e-4f);
        ASSERT_NEAR(at.z, want.z, 1e-4f);
        ASSERT_NEAR(s->transform()->LocalScale().x, s->scaleCurve.Evaluate(t), 1e-5f);
        // Guards against a loop that ends too early to compare anything. The shortest flight, 0.2
        // s, takes 12 frames, so t grows by about 0.08 a frame and cannot jump over the window
        // from 0.4 to 0.6.
        sawMiddle = sawMiddle || std::fabs(t - 0.5f) < 0.1f;
    }
    EXPECT_TRUE(sawMiddle);
    EXPECT_FALSE(s->gameObject()->ActiveSelf());
    ASSERT_EQ(manager->splash_stack.size(), 1u);
    EXPECT_EQ(manager->splash_stack.back().Get(), s);

    // The next splash is the same one; two at once need one more copy.
    EXPECT_EQ(manager->CreatSplash({1, 0, 0}, {1, 0, 5}), s);
    // The only splash was taken just above and is still flying, so the stack is empty and a copy
    // has to be made.
    SplashSolo* other = manager->CreatSplash({1, 0, 0}, {1, 0, 5});
    EXPECT_NE(other, s);
    EXPECT_EQ(other->gameObject()->Name(), "choice_4");
    EXPECT_EQ(manager->transform()->ChildCount(), 4);
    // Half a second, longer than the 0.4 s limit on a flight, so both have landed.
    Frames(30);
    EXPECT_EQ(manager->splash_stack.size(), 2u);
    EXPECT_FALSE(s->gameObject()->ActiveSelf());
    EXPECT_FALSE(other->gameObject()->ActiveSelf());
}

TEST_F(SplashTest, MoveDoneReturnsASplashEarly) {
    SplashSolo* s = manager->CreatSplash({0, 0, 0}, {4, 0, 0});
    Frames(2);
    // Two frames are 0.03 s, well short of the 0.2 s minimum, so the splash is still on its way
    // when it is called back.
    s->Move_Done();
    EXPECT_FALSE(s->gameObject()->ActiveSelf());
    EXPECT_EQ(manager->splash_stack.size(), 1u);
}

TEST_F(SplashTest, TheCheckerRefusesAFlightWithoutLengthOrScale) {
    // Detached from the world, so the test deletes it itself at the end.
    GameObject* go = GameObject::CreateDetached("Blob");
    auto* s = go->AddComponent<SplashSolo>();
    // Only the lower bound is wrong, which is enough to be refused. The missing scale keys need no
    // setting up, as a new component has none.
    s->durationRange = {0, 0.3f};
    s->crossAmount = -1;
    ReadContext ctx;
    // The validator is called directly and gathers its findings in the context, so no level file
    // is needed.
    SplashSolo::StaticType().validate(s, ctx);
    const std::string all = Joined(ctx.problems);
    EXPECT_NE(all.find("'Blob' (SplashSolo): durationRange needs two durations above 0 seconds"), std::string::npos) << all;
    EXPECT_NE(all.find("'Blob' (SplashSolo): scaleCurve needs keys"), std::string::npos) << all;
    EXPECT_NE(all.find("'Blob' (SplashSolo): crossAmount must be 0 or more"), std::string::npos) << all;
    // One message for each mistake: the first does not stop the others, and none is reported
    // twice.
    EXPECT_EQ(ctx.problems.size(), 3u) << all;
    delete go;
}

// ---- the yaw stabiliser and the animation's hide call ----------------------------------

TEST_F(TouchFeedbackTest, RotationStablerCancelsItsParentsYawWhenEnabled) {
    Load();
    GameObject* label = World::Find("Turntable/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_NEAR(label->transform()->EulerAngles().y, 0, 1e-3f);  // the level's turntable is at 90

    Transform* table = World::Find("Turntable")->transform();
    // Includes a negative yaw and one beyond a full turn, so the correction has to hold for angles
    // outside 0 to 360.
    for (float yaw : {0.0f, 45.0f, -135.0f, 370.0f, 180.0f}) {
        SCOPED_TRACE(testing::Message() << "parent yaw " << yaw);
        table->SetEulerAngles({0, yaw, 0});
        // The correction happens on enabling, so the label is switched off and on after its parent
        // has turned.
        label->SetActive(false);
        label->SetActive(true);
        // The direction is compared, not the angle, since 0 and 360 degrees are the same heading
        // but different numbers.
        const Vec3 forward = label->transform()->Forward();
        EXPECT_NEAR(forward.x, 0, 1e-4f);
        EXPECT_NEAR(forward.z, 1, 1e-4f);
    }
    // Taken once per enabling: turning the parent a quarter further (180 -> 270) carries the
    // label a quarter round with it.
    table->SetEulerAngles({0, 270, 0});
    Frames(2);
    EXPECT_NEAR(label->transform()->Forward().x, 1, 1e-4f);
}

TEST_F(TouchFeedbackTest, AnAnimationEventHidesItsNodeThroughAnimCall) {
    Load();
    GameObject* popup = World::Find("Popup");
    ASSERT_NE(popup, nullptr);
    // Load has already run one frame, so this makes 21 frames, or 0.35 s.
    Frames(20);  // 0.35 s of the 0.5 s clip
    EXPECT_TRUE(popup->ActiveSelf());
    // 36 frames in all, or 0.6 s, which is past the event that hides the popup.
    Frames(15);
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_FALSE(log.Contains("Deactive"));  // the event found its method

    popup->SetActive(true);  // shown again, it plays again and hides itself again
    // 35 frames are 0.58 s, enough only if the clip starts again from its beginning when the node
    // is enabled.
    Frames(35);
    EXPECT_FALSE(popup->ActiveSelf());
}

}  // namespace
