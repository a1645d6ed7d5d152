// Clip rectangles: what the draw list says each entry keeps to under nested RectClips, how
// the clip follows its node from frame to frame, and that the pointer reaches a clipped
// widget only where it shows.
#include <optional>

#include "UiFixture.h"
#include "platform/ui/RectClip.h"

namespace {

using ::testing::ElementsAre;

// The canvas is written for 1080x1920 on a 540x960 screen: half a pixel per unit.
class ClipTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas("Canvas");
    }
    static RectClip* Clip(Component* on) { return on->gameObject()->AddComponent<RectClip>(); }
    static Image* SpriteImage(Component* on, const std::string& sprite) {
        Image* im = AddImage(on);
        im->sprite.name = sprite;
        return im;
    }
    // The clip of each entry drawn last frame, by the entry's sprite or 'text'.
    static std::vector<std::pair<std::string, std::optional<Rect>>> Clips() {
        std::vector<std::pair<std::string, std::optional<Rect>>> out;
        for (const UiDraw& d : Drawn()) {
            if (auto* q = std::get_if<UiQuad>(&d)) out.emplace_back(q->sprite, q->clip);
            if (auto* t = std::get_if<UiText>(&d)) out.emplace_back("'" + t->text + "'", t->clip);
        }
        return out;
    }
    static void ExpectClips(const std::vector<std::pair<std::string, std::optional<Rect>>>& want) {
        auto got = Clips();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].first, want[i].first) << "entry " << i;
            ASSERT_EQ(got[i].second.has_value(), want[i].second.has_value()) << want[i].first;
            if (want[i].second) {
                EXPECT_RECT_NEAR(*got[i].second, *want[i].second) << want[i].first;
            }
        }
    }

    Canvas* canvas = nullptr;
};

TEST_F(ClipTest, EntriesCarryTheOverlapOfEveryClipAboveThemAndNoneOutside) {
    // Panel: screen 170..370 x 380..580. Inner sticks out to the right: 270..470 x 430..530.
    RectTransform* panel = MakeBox("Panel", canvas, {0, 0}, {400, 400});
    SpriteImage(panel, "rounded_rect");
    Clip(panel);
    auto* caption = MakeStretch("Caption", panel)->gameObject()->AddComponent<Text>();
    caption->text = "Settings";
    RectTransform* inner = MakeBox("Inner", panel, {200, 0}, {400, 200});
    SpriteImage(inner, "icon_cash");
    Clip(inner);
    SpriteImage(MakeStretch("Deep", inner), "icon_cup");
    SpriteImage(MakeBox("Outside", canvas, {0, -600}, {100, 100}), "icon_gear");
    Frames(1);
    const Rect panelRect{170, 380, 200, 200}, overlap{270, 430, 100, 100};
    ExpectClips({{"rounded_rect", panelRect},  // its own graphic is cut too
                 {"'Settings'", panelRect},
                 {"icon_cash", overlap},
                 {"icon_cup", overlap},  // no clip of its own: the ones above
                 {"icon_gear", std::nullopt}});

    // Moved clear of the panel, the inner clip overlaps nothing: its subtree shows nothing.
    inner->anchoredPosition = {800, 0};
    Frames(1);
    ExpectClips({{"rounded_rect", panelRect}, {"'Settings'", panelRect}, {"icon_gear", std::nullopt}});
}

struct FollowCase {
    const char* what;
    void (*change)(RectTransform* panel);
    std::optional<Rect> clip;  ///< of the panel's content the next frame
};

class ClipFollowTest : public ClipTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(ClipFollowTest, TheClipFollowsItsNodeTheNextFrame) {
    // 200x100 units at the centre: 220..320 x 455..505 on screen.
    RectTransform* panel = MakeBox("Panel", canvas, {0, 0}, {200, 100});
    Clip(panel);
    SpriteImage(MakeBox("Toggle", panel, {0, 0}, {800, 800}), "icon_tick");
    Frames(1);
    ExpectClips({{"icon_tick", Rect{220, 455, 100, 50}}});
    GetParam().change(panel);
    Frames(1);
    ExpectClips({{"icon_tick", GetParam().clip}});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ClipFollowTest,
    ::testing::Values(
        FollowCase{"Moved", [](RectTransform* p) { p->anchoredPosition = {100, -200}; }, Rect{270, 355, 100, 50}},
        FollowCase{"Grown", [](RectTransform* p) { p->sizeDelta = {600, 400}; }, Rect{120, 380, 300, 200}},
        FollowCase{"Scaled", [](RectTransform* p) { p->transform()->SetLocalScale({2, 2, 1}); },
                   Rect{170, 430, 200, 100}},
        // A turned node cuts along its upright bounds.
        FollowCase{"TurnedAQuarter", [](RectTransform* p) { p->transform()->SetLocalEulerAngles({0, 0, 90}); },
                   Rect{245, 430, 50, 100}},
        FollowCase{"ClipSwitchedOff", [](RectTransform* p) { p->GetComponent<RectClip>()->SetEnabled(false); },
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

// A settings panel under the HUD's touch surface: its toggle reaches past the panel's sides.
// Panel: 170..370 x 380..580 on screen; toggle: 120..420 x 530..580.
class ClipPointerTest : public ClipTest {
protected:
    void SetUp() override {
        ClipTest::SetUp();
        joystick = MakeRecorder("Joystick");
        settings = MakeRecorder("Settings");
        MakeSurface("Surface", canvas, joystick);
        panel = MakeBox("Panel", canvas, {0, 0}, {400, 400});
        Clip(panel);
        toggle = MakeButton("Toggle", panel, {0, 150}, {600, 100}, settings);
    }
    static std::string HandlerAt(Vec2 p) {
        GameObject* g = UiService::HandlerFor(UiService::Raycast(p));
        return g ? g->Name() : "nothing";
    }

    UiRecorder* joystick = nullptr;
    UiRecorder* settings = nullptr;
    RectTransform* panel = nullptr;
    Button* toggle = nullptr;
};

TEST_F(ClipPointerTest, AClippedButtonIsPressedWhereItShowsAndNotWhereItIsCut) {
    struct Case {
        Vec2 at;
        const char* handler;
    };
    const Case cases[] = {
        {{270, 555}, "Toggle"},   // inside both
        {{171, 531}, "Toggle"},   // just inside the clip's lower-left corner
        {{140, 555}, "Surface"},  // on the toggle, left of the clip
        {{400, 555}, "Surface"},  // on the toggle, right of the clip
        {{270, 600}, "Surface"},  // above both
        {{270, 450}, "Surface"},  // in the clip, off the toggle
    };
    for (const Case& c : cases) EXPECT_EQ(HandlerAt(c.at), c.handler) << c.at.x << ", " << c.at.y;

    // Through the scripted finger: the cut-off end of the toggle hands the press to the
    // surface, the shown part clicks.
    script->Tap({140, 555});
    Frames(3);
    script->Tap({300, 555});
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Joystick: down [140, 555]", "Joystick: up [140, 555]", "Settings: click"));

    // A turned toggle is cut by the same upright rectangle.
    toggle->transform()->SetLocalEulerAngles({0, 0, 10});
    EXPECT_EQ(HandlerAt({160, 548}), "Surface");
    EXPECT_EQ(HandlerAt({180, 548}), "Toggle");
}

TEST_F(ClipPointerTest, APanelGrowingOutOfItsButtonOffersOnlyWhatItHasOpened) {
    // Collapsed to a 100x100-unit button at its top edge, as an expanding panel starts.
    panel->pivot = {0.5f, 1};
    panel->anchoredPosition = {0, 200};
    panel->sizeDelta = {100, 100};
    const Vec2 onToggle{270, 500};
    toggle->GetComponent<RectTransform>()->anchorMin = toggle->GetComponent<RectTransform>()->anchorMax = {0.5f, 1};
    toggle->GetComponent<RectTransform>()->anchoredPosition = {0, -160};
    Frames(1);
    EXPECT_EQ(HandlerAt(onToggle), "Surface");
    for (float h : {200.0f, 300.0f, 400.0f}) {
        panel->sizeDelta = {400, h};
        Frames(1);
    }
    EXPECT_EQ(HandlerAt(onToggle), "Toggle");
    script->Tap(onToggle);
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Settings: click"));
}

TEST_F(ClipPointerTest, AClipOfNoAreaHidesAndBlocksNothing) {
    // An opaque backdrop on the panel would swallow the press while it shows.
    AddImage(panel);
    EXPECT_EQ(HandlerAt({200, 400}), "nothing");
    panel->sizeDelta = {0, 0};
    Frames(1);
    EXPECT_TRUE(Drawn().empty());  // the surface is see-through, the rest cut away
    for (Vec2 p : {Vec2{270, 480}, Vec2{270, 555}, Vec2{200, 400}}) EXPECT_EQ(HandlerAt(p), "Surface");
    script->Tap({270, 555});
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Joystick: down [270, 555]", "Joystick: up [270, 555]"));
}

}  // namespace
