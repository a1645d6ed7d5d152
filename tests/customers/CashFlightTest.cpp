// Banknotes on their arc, collection into a screen icon, and the icon's own flight.
#include <vector>

#include "customers/WalletFixture.h"
#include "frame/ParticlePool.h"
#include "platform/render/ParticleEffect.h"

namespace {
// Stands in for the receivers that flights report to: notes hand over themselves through Arrived,
// icons hand over their amount through Received, and each call also records the frame it came in.
// The tests step frames by hand and then read these lists, so they can check both that a callback
// came and exactly when. Without it, a late or repeated callback would go unnoticed.
struct ArrivalLog : public Behaviour {
    COFFEE_COMPONENT(ArrivalLog, Behaviour)
    std::vector<Cash*> notes;
    // Filled by both callbacks, so an index here matches one in notes or amounts only while a test
    // uses just one of the two.
    std::vector<uint64_t> frames;
    std::vector<int> amounts;
    void Arrived(Cash* note) {
        notes.push_back(note);
        frames.push_back(Time::FrameCount());
    }
    void Received(int amount) {
        amounts.push_back(amount);
        frames.push_back(Time::FrameCount());
    }
};
}  // namespace
REGISTER_COMPONENT(ArrivalLog)
void ArrivalLog::Reflect(TypeBuilder<ArrivalLog>&) {}

class CashFlightTest : public WalletTest {
protected:
    // Created afresh in SetUp for each test, so the lists start empty. The delegates below are
    // bound to this object and must not be made before it exists.
    ArrivalLog* arrivals = nullptr;
    void SetUp() override {
        WalletTest::SetUp();
        arrivals = GameObject::Create("Arrivals")->AddComponent<ArrivalLog>();
    }
    Delegate<Cash*> OnNote() { return Delegate<Cash*>(arrivals, &ArrivalLog::Arrived); }
    Delegate<int> OnAmount() { return Delegate<int>(arrivals, &ArrivalLog::Received); }
};

TEST_F(CashFlightTest, ANoteArcsOverTheMidpointLandsOnTheTargetAndCallsBackAFrameLater) {
    Cash* tmpl = MakeNoteTemplate(0.25f, 2.0f);  // 15 frames
    tmpl->transform()->SetEulerAngles({0, 90, 0});
    const Vec3 start{0, 1, 0}, target{4, 1, 2};
    Cash* note = tmpl->Create(start, target, 12, OnNote());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Value, 12);
    EXPECT_EQ(note->transform()->Parent(), nullptr);
    // The copy takes its template's turn, not one derived from the direction of its flight.
    EXPECT_LT(Quat::Angle(note->transform()->Rotation(), tmpl->transform()->Rotation()), 0.01f);

    // The first step runs inside Create, the others at the end of each frame.
    float highest = 0;
    // Zero doubles as "not landed yet" and ends the loop below as soon as a landing frame is
    // stored.
    uint64_t landed = 0;
    for (int frame = 1; frame <= 20 && !landed; ++frame) {
        Frames(1);
        // Read once a frame, so the samples may straddle the true peak. Both ends that matter for
        // the height are near y = 1 and the control point is 2 above them, giving 0.25 * 1 + 0.5 *
        // 3 + 0.25 * 1 = 2, checked below with a small tolerance.
        highest = std::max(highest, note->transform()->Position().y);
        // An exact comparison: the last step must put the note on the target itself, not merely
        // close to it.
        if (note->transform()->Position() == target) landed = Time::FrameCount();
    }
    // The 15 steps of 0.25 s end on frame 14, not 15, because the first was already spent inside
    // Create.
    EXPECT_EQ(landed, 14u);
    // The middle of a quadratic arc is half way to the raised control point.
    EXPECT_NEAR(highest, 1 + 2.0f / 2, 0.02f);
    EXPECT_TRUE(arrivals->notes.empty());
    // Two frames are run although the callback is due after one; the recorded frame number below
    // pins it to exactly one frame after the landing.
    Frames(2);
    ASSERT_EQ(arrivals->notes.size(), 1u);
    EXPECT_EQ(arrivals->notes[0], note);
    EXPECT_EQ(arrivals->frames[0], landed + 1);
    EXPECT_EQ(note->transform()->Position(), target);
    EXPECT_TRUE(note->gameObject()->ActiveSelf());  // the receiver decides what becomes of it
}

TEST_F(CashFlightTest, ANoteMadeAtItsTargetStaysAndNeverCallsBack) {
    Cash* tmpl = MakeNoteTemplate();
    // With start and target equal there is no distance to fly. The callback is not made up for
    // later either, so a caller that relies on it must not create a note on its own target.
    Cash* note = tmpl->Create({1, 2, 3}, {1, 2, 3}, 5, OnNote());
    Frames(30);
    EXPECT_EQ(note->transform()->Position(), Vec3(1, 2, 3));
    EXPECT_TRUE(arrivals->notes.empty());
    EXPECT_FALSE(note->CurrentMove.IsRunning());
}

TEST_F(CashFlightTest, ANoteWithoutDurationCallsBackAtOnceWithoutMoving) {
    Cash* tmpl = MakeNoteTemplate(0.0f);
    Cash* note = tmpl->Create({0, 0, 0}, {3, 0, 0}, 5, OnNote());
    // No frame has been run yet, so the callback came from inside Create. A receiver can therefore
    // be called before the caller has the returned note in hand.
    ASSERT_EQ(arrivals->notes.size(), 1u);
    EXPECT_EQ(note->transform()->Position(), Vec3(0, 0, 0));
}

TEST_F(CashFlightTest, CollectStopsTheFlightAndSendsItsValueToTheWalletFromWhereItWas) {
    MakeHud();
    Cash* tmpl = MakeNoteTemplate(0.5f);
    GameObject* fxGo = GameObject::CreateDetached("CashCollect_fx");
    templates.push_back(fxGo);
    auto* fx = fxGo->AddComponent<ParticlePool>();
    fx->Particle = fxGo->AddComponent<ParticleEffect>();
    // The copy must not start by merely being switched on, so that IsPlaying further down proves
    // Collect's path started it.
    fx->Particle->playOnEnable = false;
    fx->ParticleDuration = 0.5f;
    tmpl->Collect_ps = fx;

    Cash* note = tmpl->Create({0, 0, 10}, {0, 0, 20}, 6, OnNote());
    Frames(5);
    // Taken before Collect, which puts the note away; the effect and the icon must both start from
    // this point.
    const Vec3 where = note->transform()->Position();
    note->Collect();
    EXPECT_FALSE(note->gameObject()->ActiveSelf());  // back in its pool
    EXPECT_FALSE(note->CurrentMove.IsRunning());
    // The detached template is not among the objects found, so the single hit is the copy that was
    // drawn for this collection.
    auto effects = World::FindObjectsOfType<ParticlePool>();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->transform()->Position(), where);
    EXPECT_EQ(effects[0]->transform()->LocalScale(), Vec3::One());
    EXPECT_TRUE(effects[0]->Particle->IsPlaying());
    EXPECT_TRUE(effects[0]->IsInvoking("Finish"));  // it goes back by itself
    auto icons = World::FindObjectsOfType<Collectible_UI>();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->Amount, 6);
    const Vec3 v = camera->WorldToViewportPoint(where);
    // Viewport x runs from 0 to 1, while the icon counts from the centre of a 1080 wide canvas:
    // 0.5 gives 0 and 0.75 gives 270. The viewport depth is carried along in z.
    EXPECT_NEAR(icons[0]->StartPos.x, v.x * 1080 - 540, 0.01f);
    EXPECT_NEAR(icons[0]->StartPos.z, v.z, 1e-4f);

    // One second, longer than the 0.5 s flight, so a flight that was still running would have
    // called back by now.
    Frames(60);
    EXPECT_TRUE(arrivals->notes.empty());  // the stopped flight never calls back
    EXPECT_EQ(hud->CoinAmount, 6);
    // The next note from the template is the same copy, drawn again.
    EXPECT_EQ(tmpl->Create({0, 0, 0}, {1, 0, 0}, 1, {}), note);
}

TEST_F(CashFlightTest, CollectWithoutAWalletSaysSo) {
    // Start and target are the same and the callback is empty, so only Collect acts here. With no
    // HUD made, the note must still go back to its pool and the missing wallet must be logged.
    Cash* note = MakeNoteTemplate()->Create({0, 0, 0}, {0, 0, 0}, 3, {});
    note->Collect();
    EXPECT_FALSE(note->gameObject()->ActiveSelf());
    EXPECT_TRUE(log.Contains("no UIManager"));
}

// Icons need the unclamped form because their easing may read above 1, which should carry them
// past the counter and back. Notes treat 1.5 as 1 and -1 as 0.
TEST_F(CashFlightTest, TriLerpClampsForNotesAndNotForIcons) {
    const Vec3 a{0, 0, 0}, b{1, 2, 0}, c{2, 0, 0};
    EXPECT_EQ(Cash::TriLerp(a, b, c, 0.5f), Vec3(1, 1, 0));
    EXPECT_EQ(Cash::TriLerp(a, b, c, 1.5f), c);
    EXPECT_EQ(Cash::TriLerp(a, b, c, -1.0f), a);
    EXPECT_EQ(Collectible_UI::TriLerp(a, b, c, 0.5f), Vec3(1, 1, 0));
    // Past the end the parabola goes on: x = 2t, y = 4t(1 - t).
    EXPECT_EQ(Collectible_UI::TriLerp(a, b, c, 1.5f), Vec3(3, -3, 0));
}

TEST_F(CashFlightTest, TwoPointIconsBendToTheLeftOfTheirTravelForAPositiveDraw) {
    GameObject* hudRoot = GameObject::Create("Parent");
    struct Case {
        Vec3 start, end;
        float bend;
        Vec3 mid;
    } cases[] = {
        {{0, 0, 0}, {100, 0, 0}, 10, {50, 10, 0}},     // going right: left is up
        {{0, 0, 0}, {100, 0, 0}, -10, {50, -10, 0}},   // a negative draw bends right
        {{0, 0, 0}, {0, 100, 0}, 10, {-10, 50, 0}},    // going up: left is -x
        {{0, 0, 5}, {0, 0, 5}, 10, {0, 0, 5}},         // no travel, no bend
        {{-30, 40, 0}, {30, -40, 0}, 5, {4, 3, 0}},    // direction (0.6, -0.8): left (0.8, 0.6)
    };
    for (const Case& c : cases) {
        // Both ends of the random range are the same number, so the draw is fixed and the middle
        // can be predicted. For the last case the half-way point is the origin and 5 * (0.8, 0.6)
        // gives (4, 3).
        Collectible_UI* tmpl = MakeIconTemplate(kIconTime, {c.bend, c.bend});
        Collectible_UI* icon = tmpl->Create(hudRoot->transform(), c.start, c.end, 1, {}, 0);
        ASSERT_NE(icon, nullptr);
        EXPECT_NEAR(icon->MidPos.x, c.mid.x, 1e-4f);
        EXPECT_NEAR(icon->MidPos.y, c.mid.y, 1e-4f);
        EXPECT_NEAR(icon->MidPos.z, c.mid.z, 1e-4f);
    }
}

TEST_F(CashFlightTest, AnIconLandsOnTheFrameItsTimeIsUpHandsOverItsAmountAndGoesBack) {
    GameObject* parent = GameObject::Create("Parent");
    Collectible_UI* tmpl = MakeIconTemplate(0.5f, {-40, 40});
    // The last argument lengthens the flight: 0.5 s from the template plus 0.25 s makes the 0.75 s
    // checked below.
    Collectible_UI* icon = tmpl->Create(parent->transform(), {0, 0, 0}, {200, 300, 0}, 8, OnAmount(), 0.25f);
    EXPECT_EQ(icon->transform()->Parent(), parent->transform());
    EXPECT_EQ(icon->transform()->LocalScale(), Vec3::One());
    EXPECT_FLOAT_EQ(icon->_MoveTime, 0.75f);
    // The middle is pushed sideways off the half-way point, within the HUD plane, by at
    // most the range.
    const Vec3 bend = icon->MidPos - Vec3{100, 150, 0};
    // A zero dot product means the bend is square to the travel. The tolerance is wide because
    // rounding in the bend is multiplied by a travel about 360 units long.
    EXPECT_NEAR(Vec3::Dot(bend, Vec3{200, 300, 0}), 0.0f, 0.05f);
    EXPECT_EQ(bend.z, 0.0f);
    EXPECT_LE(bend.Magnitude(), 40.0f + 1e-3f);

    // An icon takes all 45 frames, unlike a note, whose first step runs inside Create. Stopping
    // one frame short shows that it neither pays nor disappears early.
    Frames(44);
    EXPECT_TRUE(arrivals->amounts.empty());
    EXPECT_TRUE(icon->gameObject()->ActiveSelf());
    Frames(1);  // 45 frames = 0.75 s
    ASSERT_EQ(arrivals->amounts.size(), 1u);
    EXPECT_EQ(arrivals->amounts[0], 8);
    EXPECT_EQ(icon->transform()->LocalPosition(), Vec3(200, 300, 0));
    EXPECT_FALSE(icon->gameObject()->ActiveSelf());
    // Catches a second payment after the icon has already handed over its amount.
    Frames(5);
    EXPECT_EQ(arrivals->amounts.size(), 1u);
}

TEST_F(CashFlightTest, AThreePointIconFollowsItsGivenMiddleAndAnOvershootingCurveComesBack) {
    GameObject* parent = GameObject::Create("Parent");
    Collectible_UI* tmpl = MakeIconTemplate(0.5f);
    // The easing rises to 1.4 at half time and ends at 1, so the icon overshoots and still
    // finishes on its end point.
    tmpl->MoveCurve = Curve({Keyframe{0, 0}, Keyframe{0.5f, 1.4f}, Keyframe{1, 1}});
    const Vec3 s{0, 0, 0}, m{0, 100, 0}, e{100, 100, 0};
    Collectible_UI* icon = tmpl->Create(parent->transform(), s, m, e, 3, OnAmount(), 0);
    EXPECT_EQ(icon->MidPos, m);
    Frames(15);  // half way: the easing reads 1.4
    // At 1.4 this is (196, 84, 0): x is 1.4 * 1.4 * 100, and y is 2 * 1.4 * -0.4 * 100 + 196.
    const Vec3 expected = Collectible_UI::TriLerp(s, m, e, 1.4f);
    EXPECT_NEAR(icon->transform()->LocalPosition().x, expected.x, 0.5f);
    EXPECT_GT(icon->transform()->LocalPosition().x, e.x);  // past the counter
    Frames(15);
    ASSERT_EQ(arrivals->amounts.size(), 1u);
    EXPECT_EQ(icon->transform()->LocalPosition(), e);
}

TEST_F(CashFlightTest, SeveralIconsInFlightEachAddTheirOwnAmountInArrivalOrder) {
    GameObject* parent = GameObject::Create("Parent");
    Collectible_UI* tmpl = MakeIconTemplate(0.5f);
    // Thrown first but lands last: it flies 1 s and arrives on frame 60. The second arrives on
    // frame 30, and the third, thrown after frame 10, on frame 40.
    tmpl->Create(parent->transform(), {}, {10, 0, 0}, 1, OnAmount(), 0.5f);
    tmpl->Create(parent->transform(), {}, {10, 0, 0}, 20, OnAmount(), 0);
    Frames(10);
    tmpl->Create(parent->transform(), {}, {10, 0, 0}, 300, OnAmount(), 0);
    Frames(60);
    EXPECT_EQ(arrivals->amounts, (std::vector<int>{20, 300, 1}));
}

TEST_F(CashFlightTest, AnIconOnTheHudMovesItsWidgetAndLandsOnTheCounter) {
    MakeHud();
    hud->CollectCash({0, 0, 10}, 2);
    auto icons = World::FindObjectsOfType<Collectible_UI>();
    ASSERT_EQ(icons.size(), 1u);
    // Still usable after the landing below, because a landed icon is switched off for reuse, not
    // destroyed, and keeps its last position.
    auto* rect = icons[0]->GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    // Centred anchors on the canvas: the anchored position is the position from the centre.
    EXPECT_EQ(rect->anchoredPosition, Vec2(0, 0));
    // The flight lasts 30 frames; the wallet must stay unchanged until the very last one.
    Frames(29);
    EXPECT_EQ(hud->CoinAmount, 0);
    Frames(1);
    EXPECT_EQ(hud->CoinAmount, 2);
    EXPECT_EQ(rect->anchoredPosition, CollectPointFromCentre().XY());
    // On screen the icon's pivot sits where the landing point's pivot is.
    const Vec2 iconOnScreen = rect->LocalToScreen().Apply({0, 0});
    const Vec2 pointOnScreen = collectPoint->LocalToScreen().Apply({0, 0});
    EXPECT_NEAR(iconOnScreen.x, pointOnScreen.x, 1e-3f);
    EXPECT_NEAR(iconOnScreen.y, pointOnScreen.y, 1e-3f);
}

TEST_F(CashFlightTest, LocalPositionsOfWidgetsAreTheirPivotsFromTheParentsPivot) {
    GameObject* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<Canvas>()->referenceResolution = {540, 960};  // one unit a pixel
    GameObject* panel = GameObject::Create("Panel", canvasGo->transform());
    auto* panelRect = panel->AddComponent<RectTransform>();
    // Anchors and pivot all sit in the bottom-left corner, so anchoredPosition is the corner's
    // distance from the canvas corner. Seen from the canvas centre at (270, 480), that makes
    // (-260, -460).
    panelRect->anchorMin = panelRect->anchorMax = {0, 0};
    panelRect->pivot = {0, 0};
    panelRect->sizeDelta = {200, 100};
    panelRect->anchoredPosition = {10, 20};
    GameObject* child = GameObject::Create("Child", panel->transform());
    auto* childRect = child->AddComponent<RectTransform>();
    // Anchored to the panel's top-right corner, which is (200, 100) from the panel's pivot; the
    // offset of -5 on both axes gives (195, 95).
    childRect->anchorMin = childRect->anchorMax = {1, 1};
    childRect->anchoredPosition = {-5, -5};

    // From the screen's centre to the panel's bottom-left pivot.
    EXPECT_EQ(Collectible_UI::LocalPositionOf(panel->transform()), Vec3(10 - 270, 20 - 480, 0));
    // From the panel's pivot (its bottom-left corner) to the child's centre.
    EXPECT_EQ(Collectible_UI::LocalPositionOf(child->transform()), Vec3(195, 95, 0));
    // The setter works backwards from the same anchor: 50 - 200 = -150 and 50 - 100 = -50. The
    // depth has no place in anchoredPosition, yet it must survive the round trip.
    Collectible_UI::SetLocalPositionOf(child->transform(), {50, 50, 3});
    EXPECT_EQ(childRect->anchoredPosition, Vec2(-150, -50));
    EXPECT_EQ(Collectible_UI::LocalPositionOf(child->transform()), Vec3(50, 50, 3));
    // A node without a rectangle keeps its Transform's local position.
    GameObject* plain = GameObject::Create("Plain", panel->transform());
    plain->transform()->SetLocalPosition({1, 2, 3});
    EXPECT_EQ(Collectible_UI::LocalPositionOf(plain->transform()), Vec3(1, 2, 3));
}
