// Screen-space UI drawn by the GL backend: sprites, fills, slicing, text.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "GlTestContext.h"
#include "platform/core/Log.h"

namespace {

const Color kBackground{0.2f, 0.3f, 0.4f, 1};

RenderFrame UiFrame(int w = 256, int h = 256) {
    RenderFrame f;
    f.width = w;
    f.height = h;
    f.camera.clearColor = kBackground;
    return f;
}

bool IsBackground(Rgba8 c) {
    return std::abs(c.r - 51) <= 3 && std::abs(c.g - 77) <= 3 && std::abs(c.b - 102) <= 3;
}

// Pixels inside `r` (UI coordinates) that are not the background.
int Covered(const RenderImage& img, Rect r) {
    int n = 0;
    int x0 = std::max(0, int(r.x)), x1 = std::min(img.Width(), int(r.xMax()));
    int y0 = std::max(0, int(r.y)), y1 = std::min(img.Height(), int(r.yMax()));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += !IsBackground(img.AtFromBottom(x, y));
    return n;
}

std::string TempPng(const std::string& name) { return ::testing::TempDir() + "render_" + name + ".png"; }

}  // namespace

TEST(Ui, EveryBuiltInSpriteShowsInItsRect) {
    REQUIRE_GL();
    RenderFrame f = UiFrame(540, 400);
    const auto& names = SpriteAtlas::Default().Names();
    std::vector<Rect> rects;
    for (size_t i = 0; i < names.size(); ++i) {
        UiQuad q;
        q.sprite = names[i];
        q.rect = {10.0f + float(i % 6) * 88, 300.0f - float(i / 6) * 100, 80, 80};
        rects.push_back(q.rect);
        f.ui.push_back(q);
    }
    RenderImage img = gl.DrawAndRead(f);
    img.SavePng(TempPng("sprites"));
    for (size_t i = 0; i < names.size(); ++i) EXPECT_GT(Covered(img, rects[i]), 300) << names[i];
}

struct FillCase {
    FillMethod method;
    FillOrigin origin;
    float amount;
    Vec2 coveredPoint;    ///< in the rect's 0..1 space, must be covered (when amount > 0)
    Vec2 uncoveredPoint;  ///< must be left empty (when amount < 1)
};

// "RadialFromTop25", "VerticalFromBottom37_5": method, origin and percent shown.
std::string FillName(const FillCase& c) {
    static const char* methods[] = {"None", "Horizontal", "Vertical", "Radial"};
    static const char* origins[] = {"Left", "Right", "Bottom", "Top"};
    int tenths = int(std::lround(c.amount * 1000));
    std::string percent = std::to_string(tenths / 10) + (tenths % 10 ? "_" + std::to_string(tenths % 10) : "");
    return std::string(methods[int(c.method)]) + "From" + origins[int(c.origin)] + percent;
}
void PrintTo(const FillCase& c, std::ostream* os) { *os << FillName(c); }

class UiFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(UiFill, CoversItsShareOfTheRectFromItsOrigin) {
    REQUIRE_GL();
    const FillCase c = GetParam();
    RenderFrame f = UiFrame();
    UiQuad q;
    q.rect = {28, 28, 200, 200};
    q.fill = c.method;
    q.fillOrigin = c.origin;
    q.fillAmount = c.amount;
    f.ui.push_back(q);
    RenderImage img = gl.DrawAndRead(f);
    float share = Covered(img, q.rect) / (q.rect.width * q.rect.height);
    EXPECT_NEAR(share, c.amount, 0.012f);
    // Nothing spills outside the rect.
    EXPECT_EQ(Covered(img, {0, 0, 256, 27}) + Covered(img, {0, 229, 256, 27}) + Covered(img, {0, 0, 27, 256}) +
                  Covered(img, {229, 0, 27, 256}),
              0);
    auto at = [&](Vec2 p) { return img.AtFromBottom(int(q.rect.x + p.x * q.rect.width), int(q.rect.y + p.y * q.rect.height)); };
    if (c.amount > 0) {
        EXPECT_FALSE(IsBackground(at(c.coveredPoint)));
    }
    if (c.amount < 1) {
        EXPECT_TRUE(IsBackground(at(c.uncoveredPoint)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fills, UiFill,
    ::testing::Values(FillCase{FillMethod::Horizontal, FillOrigin::Left, 0.25f, {0.1f, 0.5f}, {0.4f, 0.5f}},
                      FillCase{FillMethod::Horizontal, FillOrigin::Right, 0.6f, {0.9f, 0.5f}, {0.2f, 0.5f}},
                      FillCase{FillMethod::Horizontal, FillOrigin::Left, 0.0f, {}, {0.01f, 0.5f}},
                      FillCase{FillMethod::Horizontal, FillOrigin::Left, 1.0f, {0.99f, 0.5f}, {}},
                      FillCase{FillMethod::Vertical, FillOrigin::Bottom, 0.5f, {0.5f, 0.2f}, {0.5f, 0.8f}},
                      FillCase{FillMethod::Vertical, FillOrigin::Top, 0.1f, {0.5f, 0.97f}, {0.5f, 0.8f}},
                      // Radial sweeps clockwise from the origin edge; 45-degree steps cover exact shares.
                      FillCase{FillMethod::Radial360, FillOrigin::Top, 0.25f, {0.75f, 0.75f}, {0.25f, 0.75f}},
                      FillCase{FillMethod::Radial360, FillOrigin::Bottom, 0.375f, {0.1f, 0.3f}, {0.9f, 0.5f}},
                      FillCase{FillMethod::Radial360, FillOrigin::Left, 0.75f, {0.5f, 0.9f}, {0.2f, 0.2f}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return FillName(info.param); });

TEST(Ui, LaterEntriesDrawOverEarlierOnes) {
    REQUIRE_GL();
    RenderFrame f = UiFrame();
    UiQuad red;
    red.rect = {50, 50, 100, 100};
    red.color = Color::Red();
    UiQuad blue = red;
    blue.rect = {100, 100, 100, 100};
    blue.color = Color::Blue();
    f.ui = {red, blue};
    RenderImage img = gl.DrawAndRead(f);
    Rgba8 overlap = img.AtFromBottom(125, 125);
    EXPECT_GT(overlap.b, 240);
    EXPECT_LT(overlap.r, 15);
    Rgba8 redOnly = img.AtFromBottom(60, 60);
    EXPECT_GT(redOnly.r, 240);
}

TEST(Ui, SlicedPanelKeepsRoundCornersAtAnySize) {
    REQUIRE_GL();
    RenderFrame f = UiFrame();
    UiQuad wide;
    wide.sprite = "rounded_rect";
    wide.rect = {10, 150, 236, 60};
    wide.sliced = true;
    UiQuad stretched = wide;
    stretched.rect = {10, 40, 236, 60};
    stretched.sliced = false;
    f.ui = {wide, stretched};
    RenderImage img = gl.DrawAndRead(f);
    img.SavePng(TempPng("sliced"));
    // Sliced: the corner radius stays 20 px, so 4 px in from the left edge at mid-height is
    // filled while the very corner is empty.
    EXPECT_FALSE(IsBackground(img.AtFromBottom(14, 180)));
    EXPECT_TRUE(IsBackground(img.AtFromBottom(11, 151)));
    // Stretched across 236 px, the sprite's corners become wide ellipses: 16 px in along
    // the top edge is still outside the shape, while the sliced panel is solid there.
    EXPECT_TRUE(IsBackground(img.AtFromBottom(26, 98)));
    EXPECT_FALSE(IsBackground(img.AtFromBottom(26, 208)));
}

TEST(Ui, TextShowsInsideItsMeasuredBoxAndNowhereElse) {
    REQUIRE_GL();
    RenderFrame f = UiFrame();
    UiText t;
    t.text = "Hello";
    t.rect = {20, 100, 216, 60};
    t.fontSize = 40;
    t.color = Color::White();
    f.ui.push_back(t);
    RenderImage img = gl.DrawAndRead(f);
    img.SavePng(TempPng("text"));
    float w = gl.renderer->MeasureText(t.text, t.fontSize);
    ASSERT_GT(w, 60);
    Rect box{128 - w / 2, 100, w, 60};
    EXPECT_GT(Covered(img, box), 400);
    const int margin = 3;
    int outside = Covered(img, {0, 0, 256, 100 - margin}) + Covered(img, {0, 160 + margin, 256, 96 - margin}) +
                  Covered(img, {0, 0, box.x - margin, 256}) + Covered(img, {box.xMax() + margin, 0, 256, 256});
    EXPECT_EQ(outside, 0);
}

TEST(Ui, OutlinedTextIsDarkAroundBrightLetters) {
    REQUIRE_GL();
    RenderFrame f = UiFrame();
    f.camera.clearColor = Color::White();
    UiText t;
    t.text = "I";
    t.rect = {0, 0, 256, 256};
    t.fontSize = 120;
    t.color = Color::White();
    t.outline = true;
    t.outlineWidth = 4;
    t.outlineColor = Color::Black();
    f.ui.push_back(t);
    RenderImage img = gl.DrawAndRead(f);
    // Walk along the middle row from the left: white background, then the dark rim, then
    // the white letter.
    int firstDark = -1, firstBrightAfter = -1;
    for (int x = 0; x < 256; ++x) {
        Rgba8 c = img.AtFromBottom(x, 128);
        if (firstDark < 0 && c.r < 60) firstDark = x;
        if (firstDark >= 0 && c.r > 230) {
            firstBrightAfter = x;
            break;
        }
    }
    ASSERT_GE(firstDark, 0) << "no outline";
    ASSERT_GE(firstBrightAfter, 0) << "no letter inside the outline";
    EXPECT_GE(firstBrightAfter - firstDark, 2);
    EXPECT_LE(firstBrightAfter - firstDark, 8);
}

TEST(Ui, UnknownSpriteDrawsWhiteAndLogsOnceAcrossFrames) {
    REQUIRE_GL();
    Log::Capture capture;
    RenderFrame f = UiFrame();
    UiQuad q;
    q.sprite = "no_such_sprite";
    q.rect = {50, 50, 50, 50};
    f.ui.push_back(q);
    RenderImage img = gl.DrawAndRead(f);
    gl.DrawAndRead(f);
    EXPECT_EQ(capture.Count("no_such_sprite"), 1);
    Rgba8 c = img.AtFromBottom(75, 75);
    EXPECT_GT(c.r, 250);
    EXPECT_GT(c.b, 250);
}

TEST(UiDrawList, AnEntryReusedForAnotherFrameStartsFromItsDefaults) {
    UiDrawList list;
    UiQuad ring;
    ring.sprite = "ring";
    ring.fill = FillMethod::Radial360;
    ring.fillAmount = 0.3f;
    ring.spriteIndex = 4;
    list.push_back(ring);
    UiText& label = list.Add<UiText>();
    label.text = "A label long enough not to fit in a short string";
    label.wrap = true;
    ASSERT_EQ(list.size(), 2u);

    // Next frame: a plain quad where the ring was, a quad where the text was.
    list.clear();
    EXPECT_TRUE(list.empty());
    UiQuad& plain = list.Add<UiQuad>();
    EXPECT_EQ(plain.fill, FillMethod::None) << "nothing of last frame's ring is left";
    EXPECT_EQ(plain.sprite, "white");
    EXPECT_EQ(plain.spriteIndex, -1);
    UiQuad& second = list.Add<UiQuad>();
    EXPECT_EQ(second.fillAmount, 1.0f);
    UiText& text = list.Add<UiText>();
    EXPECT_TRUE(text.text.empty());
    EXPECT_FALSE(text.wrap);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<UiText>(list[2]));
    list = {ring};
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::get<UiQuad>(list[0]).fill, FillMethod::Radial360);
}

TEST(Ui, ClippedEntriesShowOnlyInsideTheirClipAndTheRestDrawsWhole) {
    REQUIRE_GL();
    RenderFrame f = UiFrame();
    // A full-frame image cut to a rect, a turned one cut to another, a label cut through
    // its middle, then an unclipped square that must show whole.
    const Rect cut{64, 80, 100, 50};
    UiQuad big;
    big.rect = {0, 0, 256, 256};
    big.color = Color::Red();
    big.clip = cut;
    UiQuad turned;
    turned.rect = {150, 150, 80, 80};
    turned.rotation = 30;
    turned.color = Color::Green();
    turned.clip = Rect{180, 150, 70, 100};
    UiText label;
    label.text = "WWWW";
    label.rect = {0, 200, 150, 50};
    label.fontSize = 40;
    label.clip = Rect{0, 200, 75, 50};
    UiQuad plain;
    plain.rect = {10, 10, 40, 40};
    plain.color = Color::Blue();
    f.ui = {big, turned, label, plain};
    RenderImage img = gl.DrawAndRead(f);
    img.SavePng(TempPng("clipped"));

    EXPECT_EQ(Covered(img, cut), 100 * 50);
    EXPECT_EQ(Covered(img, plain.rect), 40 * 40) << "the scissor is off again for unclipped entries";
    // Red nowhere outside its cut: below, above, left and right of it (the other entries
    // are elsewhere, except the turned square's own cut and the label's).
    auto red = [&](Rect r) {
        int n = 0;
        for (int y = int(r.y); y < int(r.yMax()); ++y)
            for (int x = int(r.x); x < int(r.xMax()); ++x) {
                Rgba8 c = img.AtFromBottom(x, y);
                n += c.r > 128 && c.g < 100 && c.b < 100;
            }
        return n;
    };
    EXPECT_EQ(red({0, 0, 256, 80}) + red({0, 130, 256, 126}) + red({0, 80, 64, 50}) + red({164, 80, 92, 50}), 0);
    // The turned square shows only in the right-hand part of it that its clip holds.
    EXPECT_GT(Covered(img, {180, 150, 70, 100}), 2000);
    EXPECT_EQ(Covered(img, {140, 140, 40, 100}), 0);
    // Only the label's left half shows.
    EXPECT_GT(Covered(img, {0, 200, 75, 50}), 300);
    EXPECT_EQ(Covered(img, {75, 200, 75, 50}), 0);

    // The next frame clears all of it, whatever clip the last batch had.
    RenderImage empty = gl.DrawAndRead(UiFrame());
    EXPECT_EQ(Covered(empty, {0, 0, 256, 256}), 0);
}
