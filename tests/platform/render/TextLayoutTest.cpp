// Text layout kept from frame to frame: a label is laid out again only when what shapes
// its glyphs changed, and a kept layout draws exactly what a fresh one would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/render/FontAtlas.h"
#include "platform/render/FramePlanner.h"

namespace {

UiText Label(uint64_t id, const std::string& text) {
    UiText t;
    t.label = id;
    t.text = text;
    t.rect = {40, 500, 300, 80};
    t.fontSize = 32;
    t.outline = true;
    return t;
}

// The glyph vertices a plan draws, to compare one planner's output with another's.
std::vector<Vec3> Glyphs(const FramePlan& plan) {
    std::vector<Vec3> out;
    for (const OverlayVertex& v : plan.overlay)
        if (v.mode == 1) out.push_back({v.x, v.y, v.u});
    return out;
}

void ExpectSameGlyphs(const FramePlan& a, const FramePlan& b, const std::string& what) {
    std::vector<Vec3> ga = Glyphs(a), gb = Glyphs(b);
    ASSERT_EQ(ga.size(), gb.size()) << what;
    for (size_t i = 0; i < ga.size(); ++i) {
        EXPECT_NEAR(ga[i].x, gb[i].x, 1e-3f) << what << " vertex " << i;
        EXPECT_NEAR(ga[i].y, gb[i].y, 1e-3f) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(ga[i].z, gb[i].z) << what << " vertex " << i;
    }
}

}  // namespace

TEST(TextLayout, ALabelIsLaidOutAgainOnlyWhenItsShapeChanges) {
    struct Case {
        const char* what;
        std::function<void(UiText&)> change;
        int layouts;  // in the frame after the change
    };
    const std::vector<Case> cases = {
        {"nothing", [](UiText&) {}, 0},
        {"text", [](UiText& t) { t.text = "Cash 1,251"; }, 1},
        {"font size", [](UiText& t) { t.fontSize = 40; }, 1},
        {"box width", [](UiText& t) { t.rect.width = 120; }, 1},
        {"box height", [](UiText& t) { t.rect.height = 200; }, 1},
        {"wrapping", [](UiText& t) { t.wrap = true; t.rect.width = 90; }, 1},
        {"alignment", [](UiText& t) { t.alignX = TextAlignX::Left; }, 1},
        {"vertical alignment", [](UiText& t) { t.alignY = TextAlignY::Top; }, 1},
        {"place (the box moved)", [](UiText& t) { t.rect.x += 17; t.rect.y -= 33; }, 0},
        {"colour and rim", [](UiText& t) { t.color = Color::Red(); t.outlineWidth = 5; }, 0},
    };
    for (const Case& c : cases) {
        RenderFrame f;
        f.ui.push_back(Label(7, "Cash 1,250 wrapped"));
        FramePlanner planner;
        FramePlan plan;
        planner.Build(f, plan);
        EXPECT_EQ(planner.Stats().textLayouts, 1) << c.what;
        planner.Build(f, plan);
        EXPECT_EQ(planner.Stats().textLayouts, 0) << c.what << ": an unchanged label keeps its layout";
        c.change(std::get<UiText>(f.ui[0]));
        planner.Build(f, plan);
        EXPECT_EQ(planner.Stats().textLayouts, c.layouts) << c.what;
        // Kept or redone, the label draws what a planner seeing it for the first time draws.
        FramePlanner fresh;
        FramePlan expected;
        fresh.Build(f, expected);
        ExpectSameGlyphs(plan, expected, c.what);
    }
}

TEST(TextLayout, LayoutsBelongToTheirLabelsWhereverTheyAreListed) {
    RenderFrame f;
    f.ui.push_back(Label(1, "12"));
    f.ui.push_back(Label(2, "Tap to play"));
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    EXPECT_EQ(planner.Stats().textLayouts, 2);
    // A panel drawn before them now, and the two in the other order: nothing to redo.
    UiQuad panel;
    panel.rect = {0, 0, 540, 200};
    RenderFrame g;
    g.ui.push_back(panel);
    g.ui.push_back(f.ui[1]);
    g.ui.push_back(f.ui[0]);
    planner.Build(g, plan);
    EXPECT_EQ(planner.Stats().textLayouts, 0);
    FramePlanner fresh;
    FramePlan expected;
    fresh.Build(g, expected);
    ExpectSameGlyphs(plan, expected, "swapped");

    // Texts nobody names are known by their place in the list; world labels are kept too.
    RenderFrame h;
    h.ui.push_back(Label(0, "a"));
    h.ui.push_back(Label(0, "b"));
    WorldTextDraw price;
    price.text = "$20";
    h.labels.push_back(price);
    planner.Build(h, plan);
    EXPECT_EQ(planner.Stats().textLayouts, 3);
    planner.Build(h, plan);
    EXPECT_EQ(planner.Stats().textLayouts, 0);
    std::get<UiText>(h.ui[1]).text = "c";
    h.labels[0].text = "$25";
    planner.Build(h, plan);
    EXPECT_EQ(planner.Stats().textLayouts, 2);
}
