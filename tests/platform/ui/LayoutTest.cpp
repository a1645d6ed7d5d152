// Rectangle layout: anchors, pivots, stretching and offsets against the parent, the canvas
// scale from its reference resolution, and the node's Transform turning and scaling it.
#include <cmath>

#include "UiFixture.h"

namespace {

struct ScaleCase {
    const char* name;
    Vec2 screen;
    CanvasScaleMode mode;
    float match;
    float expected;
};

class CanvasScaleTest : public UiTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaleTest, ScalesFromTheReferenceResolution) {
    const ScaleCase& c = GetParam();
    Canvas* canvas = MakeCanvas("Canvas");
    canvas->scaleMode = c.mode;
    canvas->matchWidthOrHeight = c.match;
    canvas->scaleFactor = 2;
    Input::SetScreenSize(int(c.screen.x), int(c.screen.y));
    EXPECT_NEAR(canvas->Scale(), c.expected, 1e-4f);
    // The canvas covers the whole screen in its own units.
    Vec2 size = canvas->Size();
    EXPECT_NEAR(size.x * c.expected, c.screen.x, 1e-2f);
    EXPECT_NEAR(size.y * c.expected, c.screen.y, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScaleTest,
    ::testing::Values(
        ScaleCase{"HalfSizeWindow", {540, 960}, CanvasScaleMode::ScaleWithScreenSize, 0, 0.5f},
        ScaleCase{"ReferenceItself", {1080, 1920}, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1},
        // A taller phone: following the width keeps the scale, the height grows it.
        ScaleCase{"TallPhoneWidth", {1080, 2400}, CanvasScaleMode::ScaleWithScreenSize, 0, 1},
        ScaleCase{"TallPhoneHeight", {1080, 2400}, CanvasScaleMode::ScaleWithScreenSize, 1, 1.25f},
        // Half way blends in log space: the geometric mean, not the average.
        ScaleCase{"TallPhoneBlend", {1080, 2400}, CanvasScaleMode::ScaleWithScreenSize, 0.5f, std::sqrt(1.25f)},
        ScaleCase{"ConstantPixelSize", {540, 960}, CanvasScaleMode::ConstantPixelSize, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Every case on a 540x960 screen: the canvas is 1080x1920 units at half scale.
struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected;  ///< screen pixels
};

class RectLayoutTest : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(RectLayoutTest, PlacesTheRectOnScreen) {
    const LayoutCase& c = GetParam();
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = MakeRect("Widget", canvas, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta);
    EXPECT_RECT_NEAR(rt->GetWorldRect(), c.expected);
    // The own rect is relative to the pivot, in canvas units.
    Rect own = rt->rect();
    EXPECT_NEAR(own.width * 0.5f, c.expected.width, 1e-3f);
    EXPECT_NEAR(own.x, -c.pivot.x * own.width, 1e-3f);
    EXPECT_NEAR(own.y, -c.pivot.y * own.height, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, RectLayoutTest,
    ::testing::Values(
        LayoutCase{"Centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {220, 455, 100, 50}},
        LayoutCase{"CentredMoved", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, -200}, {200, 100}, {270, 355, 100, 50}},
        // The HUD's cash counter: pinned to the top-left corner by its own top-left corner.
        LayoutCase{"TopLeftCorner", {0, 1}, {0, 1}, {0, 1}, {40, -40}, {360, 120}, {20, 880, 180, 60}},
        LayoutCase{"BottomRightCorner", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 100}, {485, 5, 50, 50}},
        LayoutCase{"StretchFull", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {0, 0, 540, 960}},
        // Stretched: sizeDelta is how much bigger than the anchors' span; the pivot only
        // decides where that growth goes.
        LayoutCase{"StretchInset", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -40}, {10, 10, 520, 940}},
        LayoutCase{"StretchInsetPivotCorner", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {-40, -40}, {0, 0, 520, 940}},
        LayoutCase{"BottomBar", {0, 0}, {1, 0}, {.5f, 0}, {0, 50}, {-100, 200}, {25, 25, 490, 100}},
        LayoutCase{"RightColumn", {1, 0}, {1, 1}, {1, .5f}, {-20, 0}, {300, 0}, {380, 0, 150, 960}}),
    [](const auto& info) { return std::string(info.param.name); });

using LayoutTest = UiTest;

TEST_F(LayoutTest, OffsetsDescribeTheCornersWhateverThePivot) {
    Canvas* canvas = MakeCanvas("Canvas");
    for (Vec2 pivot : {Vec2{0, 0}, Vec2{0.5f, 0.5f}, Vec2{1, 0.25f}}) {
        RectTransform* rt = MakeRect("Panel", canvas, {0, 0}, {1, 1}, pivot, {0, 0}, {0, 0});
        rt->SetOffsetMin({20, 30});
        rt->SetOffsetMax({-40, -50});
        EXPECT_NEAR(rt->offsetMin().x, 20, 1e-4f);
        EXPECT_NEAR(rt->offsetMin().y, 30, 1e-4f);
        EXPECT_NEAR(rt->offsetMax().x, -40, 1e-4f);
        EXPECT_NEAR(rt->offsetMax().y, -50, 1e-4f);
        // Canvas 1080x1920 -> corners (20, 30) and (1040, 1870), halved on screen.
        EXPECT_RECT_NEAR(rt->GetWorldRect(), (Rect{10, 15, 510, 920}));
        // Changing one side leaves the other where it was.
        rt->SetOffsetMin({0, 0});
        EXPECT_NEAR(rt->offsetMax().x, -40, 1e-4f);
        EXPECT_RECT_NEAR(rt->GetWorldRect(), (Rect{0, 0, 520, 935}));
        GameObject::DestroyImmediate(rt->gameObject());
    }
}

TEST_F(LayoutTest, ChildrenLayOutInTheirParentsRect) {
    Canvas* canvas = MakeCanvas("Canvas");
    // A 600x400 panel at the top-right, 40 units in from both edges.
    RectTransform* panel = MakeRect("Panel", canvas, {1, 1}, {1, 1}, {1, 1}, {-40, -40}, {600, 400});
    RectTransform* fill = MakeStretch("Fill", panel);
    fill->SetOffsetMin({10, 10});
    fill->SetOffsetMax({-10, -10});
    RectTransform* icon = MakeRect("Icon", fill, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {20, 0}, {100, 100});
    // Panel: canvas x 440..1040, y 1480..1880.
    EXPECT_RECT_NEAR(panel->GetWorldRect(), (Rect{220, 740, 300, 200}));
    EXPECT_RECT_NEAR(fill->GetWorldRect(), (Rect{225, 745, 290, 190}));
    EXPECT_RECT_NEAR(icon->GetWorldRect(), (Rect{235, 815, 50, 50}));
    // A node without a RectTransform passes its parent's rect through.
    auto* group = GameObject::Create("Group", fill->transform());
    RectTransform* inGroup = MakeStretch("InGroup", group->transform());
    EXPECT_RECT_NEAR(inGroup->GetWorldRect(), fill->GetWorldRect());
}

TEST_F(LayoutTest, TransformScaleAndTurnActAboutThePivotAndCarryChildren) {
    Canvas* canvas = MakeCanvas("Canvas");
    // Pivot at the bottom-left corner, 200x100 units at canvas (100, 100).
    RectTransform* counter = MakeRect("Counter", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100});
    RectTransform* badge = MakeRect("Badge", counter, {1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {40, 40});
    EXPECT_RECT_NEAR(counter->GetWorldRect(), (Rect{50, 50, 100, 50}));
    EXPECT_RECT_NEAR(badge->GetWorldRect(), (Rect{140, 90, 20, 20}));

    // A bump: scaled 1.5 about the pivot; the badge on its corner goes along.
    counter->transform()->SetLocalScale({1.5f, 1.5f, 1});
    EXPECT_RECT_NEAR(counter->GetWorldRect(), (Rect{50, 50, 150, 75}));
    EXPECT_RECT_NEAR(badge->GetWorldRect(), (Rect{185, 110, 30, 30}));
    // The layout values themselves are untouched: the rect is still 200x100 units.
    EXPECT_RECT_NEAR(counter->rect(), (Rect{0, 0, 200, 100}));

    // A quarter turn counter-clockwise about the pivot (50, 50) on screen.
    counter->transform()->SetLocalScale({1, 1, 1});
    counter->transform()->SetLocalEulerAngles({0, 0, 90});
    EXPECT_RECT_NEAR(counter->GetWorldRect(), (Rect{0, 50, 50, 100}));
    Vec2 corners[4];
    counter->GetWorldCorners(corners);
    EXPECT_NEAR(corners[3].x, 50, 1e-3f);  // lower-right corner turned to straight above the pivot
    EXPECT_NEAR(corners[3].y, 150, 1e-3f);
    EXPECT_TRUE(counter->ContainsScreenPoint({25, 100}));
    EXPECT_FALSE(counter->ContainsScreenPoint({100, 60}));  // where it was before turning

    // Scaled to nothing, it contains no point and does not divide by zero.
    counter->transform()->SetLocalScale({0, 0, 1});
    Vec2 local;
    EXPECT_FALSE(counter->ScreenPointToLocal({50, 50}, local));
    EXPECT_FALSE(counter->ContainsScreenPoint({50, 50}));
}

TEST_F(LayoutTest, PlacesAPivotOnAScreenPointThroughTurnedAndScaledParents) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* frame = MakeRect("Frame", canvas, {0, 0}, {1, 1}, {0.3f, 0.6f}, {25, -40}, {-100, -100});
    frame->transform()->SetLocalScale({2, 0.5f, 1});
    frame->transform()->SetLocalEulerAngles({0, 0, 35});
    RectTransform* marker = MakeRect("Marker", frame, {1, 0}, {1, 0}, {0.2f, 0.9f}, {5, 5}, {60, 60});
    for (Vec2 p : {Vec2{100, 200}, Vec2{500, 40}, Vec2{0, 960}}) {
        marker->SetScreenPosition(p);
        EXPECT_NEAR(marker->ScreenPosition().x, p.x, 1e-2f);
        EXPECT_NEAR(marker->ScreenPosition().y, p.y, 1e-2f);
    }
    // The canvas object itself sits at the screen's corner, whatever its RectTransform says.
    auto* own = canvas->gameObject()->AddComponent<RectTransform>();
    own->anchoredPosition = {300, 300};
    EXPECT_RECT_NEAR(own->GetWorldRect(), (Rect{0, 0, 540, 960}));
}

TEST_F(LayoutTest, FollowsTheScreenSize) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = MakeRect("Bar", canvas, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 160});
    EXPECT_RECT_NEAR(rt->GetWorldRect(), (Rect{0, 880, 540, 80}));
    Input::SetScreenSize(1080, 2400);  // a tall phone: same width, more height
    EXPECT_RECT_NEAR(rt->GetWorldRect(), (Rect{0, 2240, 1080, 160}));
}

TEST_F(LayoutTest, WidgetsOutsideACanvasUseScreenPixels) {
    RectTransform* rt = MakeRect("Loose", nullptr, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40});
    EXPECT_RECT_NEAR(rt->GetWorldRect(), (Rect{10, 20, 30, 40}));
    EXPECT_EQ(rt->canvas(), nullptr);
}

TEST_F(LayoutTest, ANestedCanvasBelongsToTheOuterOne) {
    Canvas* outer = MakeCanvas("Outer");
    RectTransform* panel = MakeRect("Panel", outer, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {400, 400});
    panel->gameObject()->AddComponent<Canvas>();
    RectTransform* inside = MakeStretch("Inside", panel);
    EXPECT_EQ(inside->canvas(), outer);
    EXPECT_RECT_NEAR(inside->GetWorldRect(), (Rect{100, 100, 200, 200}));
    Frames(1);
    EXPECT_EQ(UiService::Get().SortedCanvases(), std::vector<Canvas*>{outer});
}

}  // namespace
