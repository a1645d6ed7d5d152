// Widgets written in level files: every field read, bindings checked and routed, template
// copies keep their bindings inside the copy, the checker's messages, and the example level.
#include <filesystem>
#include <fstream>

#include "UiFixture.h"
#include "platform/data/Levels.h"

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Puts each problem on its own line. An empty list gives an empty string, so a substring check on
// the result fails when the checker reported nothing.
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

class UiLevelTest : public UiTest {
protected:
    // The level is closed before the base fixture takes the world down. GoogleTest also runs this
    // after a failed ASSERT, so a test that stops early still closes its level; one that has
    // closed it already makes this a second Close.
    void TearDown() override {
        Levels::Close();
        UiTest::TearDown();
    }
    // A failed ASSERT here returns from this helper only, and the calling test carries on. The
    // loader has to be set before LoadSceneNow, which asks for scene 0, the first entry of the
    // folder's "scenes" list.
    void Load(const std::string& folder) {
        ASSERT_TRUE(Levels::Open(folder)) << Joined(Levels::Problems());
        SceneManager::SetLoader([](int i) { return Levels::LoadScene(i); });
        ASSERT_TRUE(SceneManager::LoadSceneNow(0)) << Joined(Levels::Problems());
    }
    // Gives null both for an unknown path and for an object without a C. Many callers dereference
    // the result at once, so renaming an object in the level data means changing the paths here
    // too.
    template <class C>
    static C* Find(const std::string& path) {
        GameObject* go = World::Find(path);
        return go ? go->GetComponent<C>() : nullptr;
    }
};

TEST_F(UiLevelTest, ReadsEveryWidgetField) {
    Load(COFFEE_TEST_DATA "/levels");
    auto* canvas = Find<Canvas>("Hud");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->scaleMode, CanvasScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(canvas->referenceResolution, (Vec2{720, 1280}));
    EXPECT_EQ(canvas->matchWidthOrHeight, 1);
    // The factor is read from the file but has no part in this scale mode: the 0.75 expected from
    // Scale() below contains no trace of the 3.
    EXPECT_EQ(canvas->scaleFactor, 3);
    EXPECT_EQ(canvas->sortingOrder, 4);
    EXPECT_FLOAT_EQ(canvas->Scale(), 0.75f);  // 960 / 1280, following the height

    // Offsets are applied against the pivot read in the same object: corners 20..-60, 40..-80.
    auto* panelRt = Find<RectTransform>("Hud/Panel");
    EXPECT_EQ(panelRt->pivot, (Vec2{0, 1}));
    EXPECT_NEAR(panelRt->offsetMin().x, 20, 1e-4f);
    EXPECT_NEAR(panelRt->offsetMin().y, 40, 1e-4f);
    EXPECT_NEAR(panelRt->offsetMax().x, -60, 1e-4f);
    EXPECT_NEAR(panelRt->offsetMax().y, -80, 1e-4f);
    // The canvas is 720x1280 units at 0.75 pixels each. Left is 20 x 0.75 = 15 and bottom 40 x
    // 0.75 = 30; the width is (720 - 20 - 60) x 0.75 = 480 and the height (1280 - 40 - 80) x 0.75
    // = 870.
    EXPECT_RECT_NEAR(panelRt->GetWorldRect(), (Rect{15, 30, 480, 870}));
    auto* panel = Find<Image>("Hud/Panel");
    EXPECT_EQ(panel->sprite.name, "rounded_rect");
    EXPECT_EQ(panel->type, ImageType::Sliced);
    EXPECT_EQ(panel->color, Color::FromBytes(255, 255, 255, 128));
    EXPECT_EQ(panel->pixelsPerUnitMultiplier, 2);
    EXPECT_FALSE(panel->raycastTarget);

    auto* ring = Find<Image>("Hud/Ring");
    EXPECT_EQ(ring->type, ImageType::Filled);
    EXPECT_EQ(ring->fillMethod, FillMethod::Radial360);
    EXPECT_EQ(ring->fillOrigin, FillOrigin::Top);
    EXPECT_FLOAT_EQ(ring->fillAmount, 0.75f);
    EXPECT_FALSE(ring->fillClockwise);
    EXPECT_TRUE(ring->preserveAspect);
    auto* ringRt = Find<RectTransform>("Hud/Ring");
    EXPECT_EQ(ringRt->anchoredPosition, (Vec2{-10, -10}));
    EXPECT_EQ(ringRt->sizeDelta, (Vec2{120, 120}));

    auto* button = Find<Button>("Hud/Buy");
    EXPECT_FALSE(button->interactable);
    EXPECT_EQ(button->targetGraphic.Get(), Find<Image>("Hud/Buy"));
    EXPECT_EQ(button->normalColor, Color::FromBytes(254, 254, 254));
    EXPECT_EQ(button->pressedColor, Color::FromBytes(128, 128, 128));
    EXPECT_EQ(button->disabledColor, Color::FromBytes(64, 64, 64, 128));
    EXPECT_FLOAT_EQ(button->fadeDuration, 0.25f);
    // The size is asserted before indexing, since reading bindings[1] from a shorter list would be
    // undefined behaviour. The order matters as well: the next test hears the click first and then
    // the ping with this argument.
    ASSERT_EQ(button->onClick.bindings.size(), 2u);
    EXPECT_EQ(button->onClick.bindings[1].method, "Ping");
    EXPECT_EQ(button->onClick.bindings[1].argument.AsString(), "bought");

    auto* label = Find<Text>("Hud/Buy/Label");
    EXPECT_EQ(label->text, "Buy\nnow");
    EXPECT_EQ(label->fontSize, 40);
    EXPECT_EQ(label->alignment, TextAnchor::LowerRight);
    EXPECT_TRUE(label->wrap);
    EXPECT_TRUE(label->outline);
    EXPECT_EQ(label->outlineColor, Color::White());
    EXPECT_FLOAT_EQ(label->outlineWidth, 2.5f);
    EXPECT_FALSE(label->raycastTarget);

    // The button keeps its label to its own face.
    Frames(1);
    // The draw list describes the last frame, so one has to run before the search. The label is
    // recognised by its text, and the pointer leads into that list, so it is used before another
    // frame is run.
    const UiText* drawnLabel = nullptr;
    for (const UiDraw& d : Drawn())
        if (auto* t = std::get_if<UiText>(&d); t && t->text == label->text) drawnLabel = t;
    ASSERT_NE(drawnLabel, nullptr);
    ASSERT_TRUE(drawnLabel->clip.has_value());
    EXPECT_RECT_NEAR(*drawnLabel->clip, Find<RectTransform>("Hud/Buy")->GetWorldRect());

    auto* surface = Find<PointerEvents>("Hud/Surface");
    EXPECT_EQ(surface->pointerDown.bindings.size(), 1u);  // one binding may be written bare
    EXPECT_EQ(surface->pointerClick.bindings[0].argument.AsString(), "surface");
}

TEST_F(UiLevelTest, BindingsFromDataRouteThePointer) {
    Load(COFFEE_TEST_DATA "/levels");
    // The centre is taken once and serves both taps, because changing interactable does not move
    // the button.
    Vec2 buy = Centre(Find<RectTransform>("Hud/Buy"));
    // Not interactable: the button covers the surface and does nothing.
    script->Tap(buy);
    Frames(3);
    // TakeLog also empties the log, so each expectation sees only the lines of its own gesture. An
    // empty log here shows that neither the button's bindings nor those of the surface beneath it
    // ran.
    EXPECT_TRUE(TakeLog().empty());
    Find<Button>("Hud/Buy")->interactable = true;
    script->Tap(buy);
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Recorder: click", "Recorder: ping bought"));
    // A 20 pixel drag that is released on the same surface still counts as a click: the last line,
    // "ping surface", comes from the pointerClick binding, after the up.
    script->Drag({100, 100}, {100, 120}, 1);
    Frames(4);
    EXPECT_THAT(TakeLog(), ElementsAre("Recorder: down [100, 100]", "Recorder: drag [100, 120]",
                                       "Recorder: up [100, 120]", "Recorder: ping surface"));
}

TEST_F(UiLevelTest, TemplateCopiesBindTheirOwnParts) {
    // mkdtemp writes the unique suffix over the X characters in place, so this has to be a
    // writable array and not a pointer to a literal.
    char tmpl[] = "/tmp/coffee-ui-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::create_directories(dir / "templates");
    // Each ofstream is a temporary that dies at the end of its statement, which flushes and closes
    // the file before Load reads it.
    std::ofstream(dir / "settings.json") << R"({"scenes": ["s.json"]})";
    std::ofstream(dir / "s.json") << R"({"objects": [{"name": "Hud", "components": [{"type": "Canvas"}]}]})";
    // The offer spans the bottom edge of its parent, inset 10 units at each side and 200 high. Its
    // onClick names the child by the id "rec", which exists once in the file but must mean a
    // different object in each copy.
    std::ofstream(dir / "templates" / "Offer.json") << R"({"name": "Offer",
      "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [10, 0],
                      "offsetMax": [-10, 200]},
                     {"type": "Image"},
                     {"type": "Button", "onClick": {"target": {"ref": "rec"}, "method": "Clicked"}}],
      "children": [{"id": "rec", "name": "Rec", "components": [{"type": "UiRecorder"}]}]})";
    Load(dir.string());
    GameObject* hud = World::Find("Hud");
    GameObject* a = Instantiate(Levels::Template("Offer"), hud->transform());
    GameObject* b = Instantiate(Levels::Template("Offer"), hud->transform());
    // Both copies start in the same place. Raising b by 300, more than their height of 200, leaves
    // a at 0..200 and b at 300..500, so the tap at b's centre cannot land on a.
    b->GetComponent<RectTransform>()->anchoredPosition.y += 300;
    EXPECT_EQ(a->GetComponent<Button>()->onClick.bindings[0].target.Get(),
              a->transform()->Find("Rec")->gameObject()->GetComponent<UiRecorder>());
    EXPECT_NEAR(a->GetComponent<RectTransform>()->offsetMax().y, 200, 1e-4f);
    script->Tap(Centre(b->GetComponent<RectTransform>()));
    Frames(3);
    // Both counters are checked: a binding that still pointed at the template's or the other
    // copy's recorder would leave b at 0.
    EXPECT_EQ(b->transform()->Find("Rec")->gameObject()->GetComponent<UiRecorder>()->clicks, 1);
    EXPECT_EQ(a->transform()->Find("Rec")->gameObject()->GetComponent<UiRecorder>()->clicks, 0);
    // The level is closed while its folder still exists; only then are the files removed.
    Levels::Close();
    fs::remove_all(dir);
}

// The strings are plain pointers, so they must outlive the registered tests, as literals do. The
// name becomes part of the test's name and has to be unique and made of letters, digits or
// underscores.
struct BadCase {
    const char* name;
    const char* components;  ///< the components array of a widget under a canvas
    const char* message;     ///< a fragment the checker must report
};

class UiCheckTest : public UiLevelTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(UiCheckTest, TheCheckerNamesTheProblem) {
    char tmpl[] = "/tmp/coffee-ui-check-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    std::ofstream(dir / "settings.json") << R"({"scenes": ["bad.json"]})";
    // The case's components are pasted in as raw JSON for the widget W, so they must form a
    // complete array. The recorder's id "rec" gives the binding cases a real target, which leaves
    // the method name as the only mistake.
    std::ofstream(dir / "bad.json") << std::string(R"({"objects": [
      {"id": "rec", "name": "Recorder", "components": [{"type": "UiRecorder"}]},
      {"name": "Hud", "components": [{"type": "Canvas"}], "children": [{"name": "W", "components": )") +
                                              GetParam().components + "}]}]}";
    // The file is only checked, not opened as a level, so the problems come back as a list instead
    // of a failed load.
    auto problems = Levels::Check((dir / "bad.json").string());
    EXPECT_THAT(Joined(problems), HasSubstr(GetParam().message));
    EXPECT_THAT(Joined(problems), HasSubstr("bad.json"));
    fs::remove_all(dir);
}

// Each case carries one mistake, and its message is only a fragment, so wording around it may
// change. A single bad axis is enough for AnchorsCrossed: x runs from 1 to 0 while y is in order.
INSTANTIATE_TEST_SUITE_P(
    Levels, UiCheckTest,
    ::testing::Values(
        BadCase{"UnknownSprite", R"([{"type": "Image", "sprite": "icon_moon"}])", "\"icon_moon\" is not a known sprite"},
        BadCase{"UnknownMethod",
                R"([{"type": "Image"}, {"type": "Button", "onClick": [{"target": {"ref": "rec"}, "method": "Explode"}]}])",
                "has a method \"Explode\""},
        BadCase{"BindingWithoutTarget", R"([{"type": "Button", "onClick": [{"method": "Clicked"}]}])",
                "needs a \"target\""},
        BadCase{"DragToUnknownMethod",
                R"([{"type": "PointerEvents", "drag": {"target": {"ref": "rec"}, "method": "Slide"}}])",
                "has a method \"Slide\""},
        BadCase{"UnknownImageType", R"([{"type": "Image", "imageType": "Tiled"}])",
                "expected one of Simple, Sliced, Filled"},
        BadCase{"FillOriginOfAnotherMethod",
                R"([{"type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillOrigin": "Top"}])",
                "fillOrigin Top does not suit fillMethod Horizontal"},
        BadCase{"FillAmountOutOfRange", R"([{"type": "Image", "fillAmount": 1.5}])", "fillAmount must be within 0..1"},
        BadCase{"AnchorsCrossed", R"([{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [0, 1]}])",
                "anchorMin must not lie above or right of anchorMax"},
        BadCase{"OffsetNotAPair", R"([{"type": "RectTransform", "offsetMin": 5}])", "2 numbers"},
        BadCase{"FontSizeZero", R"([{"type": "Text", "fontSize": 0}])", "fontSize must be positive"},
        BadCase{"UnknownAlignment", R"([{"type": "Text", "alignment": "Centre"}])", "expected one of UpperLeft"},
        BadCase{"MisspelledField", R"([{"type": "Text", "colour": "#ffffff"}])", "unknown field \"colour\""},
        BadCase{"CanvasMatchOutOfRange", R"([{"type": "Canvas", "matchWidthOrHeight": 2}])", "within 0..1"},
        BadCase{"ClipWithoutLayout", R"([{"type": "Image"}, {"type": "RectClip"}])",
                "RectClip on 'W' needs a RectTransform on the same object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiLevelTest, TheExampleLevelTapsItsButtonHeadless) {
    // The examples folder is found as a sibling of the source levels folder, so the path does not
    // depend on the working directory.
    const std::string folder = fs::path(COFFEE_SOURCE_LEVELS).parent_path().string() + "/examples/ui_button";
    Load(folder);
    // At 60 frames a second this stops one frame short of the first tap at 1 s, so the label must
    // still show its starting count.
    Frames(59);
    EXPECT_EQ(Find<Text>("Hud/ClicksPanel/ClicksLabel")->text, "Clicks: 0");
    Frames(121);  // 3 s in all: taps at 1 s and 1.5 s
    // The marker is looked up by a name that contains the count, so finding it already shows that
    // both taps arrived. Its z of 2 agrees with that count.
    GameObject* marker = World::Find("Marker x2");
    ASSERT_NE(marker, nullptr);
    EXPECT_NEAR(marker->transform()->Position().z, 2, 1e-4f);
    EXPECT_EQ(Find<Text>("Hud/ClicksPanel/ClicksLabel")->text, "Clicks: 2");
    EXPECT_EQ(Find<Text>("Hud/MissesLabel")->text, "Misses: 0");  // the button shields the surface
}

}  // namespace
