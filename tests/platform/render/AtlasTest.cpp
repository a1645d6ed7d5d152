// The font and sprite atlases and the meshes: CPU-made, checked without GL.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/ProceduralTextures.h"
#include "platform/render/SpriteAtlas.h"

TEST(FontAtlas, MeasuresLinearlyInSizeAndByItsWidestLine) {
    const FontAtlas& font = FontAtlas::Default();
    ASSERT_TRUE(font.Loaded());
    EXPECT_EQ(font.MeasureWidth("", 32), 0);
    float w = font.MeasureWidth("Coffee", 32);
    EXPECT_GT(w, 60);
    // Doubling the size doubles the width, so no per-size rounding may creep into the measurement.
    EXPECT_NEAR(font.MeasureWidth("Coffee", 64), 2 * w, 0.01f);
    EXPECT_GT(font.MeasureWidth("Coffee!", 32), w);
    // "Tea" is narrower than "Coffee", so the second line must add nothing. A sum over both lines
    // would fail here.
    EXPECT_FLOAT_EQ(font.MeasureWidth("Coffee\nTea", 32), w);
    // Kerned pairs sit closer than the letters measured apart.
    EXPECT_LT(font.MeasureWidth("AV", 32), font.MeasureWidth("A", 32) + font.MeasureWidth("V", 32) - 0.5f);
    // Three lines are two line steps plus the height of one line, so the last line adds its own
    // height and not a full step.
    Vec2 block = font.Measure("a\nb\nc", 20);
    EXPECT_NEAR(block.y, font.LineHeight(20) * 2 + (font.Measure("a", 20).y), 0.01f);
}

TEST(FontAtlas, WrapsAtSpacesToStayInsideTheWidth) {
    const FontAtlas& font = FontAtlas::Default();
    const std::string text = "serve the customers at the table";
    // The extra unit keeps rounding from pushing "customers" to the next line, while leaving too
    // little room for " at".
    float maxWidth = font.MeasureWidth("serve the customers", 30) + 1;
    auto lines = font.BreakLines(text, 30, maxWidth);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "serve the customers");
    // The space at the break belongs to neither line, so the second one starts directly with "at".
    EXPECT_EQ(lines[1], "at the table");
    // A single word wider than the rect stays whole rather than vanishing.
    auto one = font.BreakLines("Espresso", 30, 10);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], "Espresso");
}

TEST(FontAtlas, LayoutAlignsInsideTheRect) {
    const FontAtlas& font = FontAtlas::Default();
    const Rect rect{100, 200, 300, 80};
    // Lays out one text with the given alignment and returns the box around its glyph quads. The
    // far edges are tracked in x1 and y1 and turned into width and height at the end, because
    // box.x and box.y may still move while the loop runs. It reads q[0], so the text must yield at
    // least one quad.
    auto extent = [&](TextAlignX ax, TextAlignY ay) {
        std::vector<GlyphQuad> q;
        font.Layout("Cash 250", 32, rect, ax, ay, false, q);
        Rect box{q[0].rect.x, q[0].rect.y, 0, 0};
        float x1 = q[0].rect.xMax(), y1 = q[0].rect.yMax();
        for (const auto& g : q) {
            box.x = std::min(box.x, g.rect.x);
            box.y = std::min(box.y, g.rect.y);
            x1 = std::max(x1, g.rect.xMax());
            y1 = std::max(y1, g.rect.yMax());
        }
        box.width = x1 - box.x;
        box.height = y1 - box.y;
        return box;
    };
    // Glyph quads carry an outline margin of GlyphMargin texels on each side.
    const float margin = FontAtlas::GlyphMargin / float(FontAtlas::Oversample) * 32 / FontAtlas::BakeSize;
    Rect left = extent(TextAlignX::Left, TextAlignY::Top);
    Rect right = extent(TextAlignX::Right, TextAlignY::Bottom);
    Rect centre = extent(TextAlignX::Center, TextAlignY::Middle);
    // The outline margin is added on the left and taken off on the right, so the letters
    // themselves are compared with the rect's edges and not the padding around them.
    EXPECT_NEAR(left.x + margin, rect.x, 3);
    EXPECT_NEAR(right.xMax() - margin, rect.xMax(), 3);
    EXPECT_NEAR(centre.Center().x, rect.Center().x, 3);
    EXPECT_LE(left.yMax() - margin, rect.yMax() + 0.5f);
    EXPECT_GE(right.y + margin, rect.y - 8);  // descender room below the baseline
    // Text aligned to the top has the larger y, so y grows upwards here: the rect runs from 200 at
    // the bottom to 280 at the top.
    EXPECT_GT(left.y, right.y);
}

TEST(FontAtlas, MissingFontLogsAndMeasuresNothing) {
    // Must exist before the font is built, since loading happens in the constructor. The count of
    // 1 at the end also covers the measuring and layout calls, which must not repeat the error.
    Log::Capture capture;
    FontAtlas missing("/nonexistent/font.ttf");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.MeasureWidth("abc", 20), 0);
    std::vector<GlyphQuad> q;
    missing.Layout("abc", 20, {0, 0, 100, 100}, TextAlignX::Left, TextAlignY::Top, false, q);
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(capture.Count("cannot open font"), 1);
}

TEST(FontAtlas, UnknownLettersShowAsQuestionMarks) {
    const FontAtlas& font = FontAtlas::Default();
    // The three bytes form one letter, so they measure as one question mark and not three.
    EXPECT_FLOAT_EQ(font.MeasureWidth("\xE4\xB8\xAD", 30), font.MeasureWidth("?", 30));  // a CJK letter
    // The byte 0xFF cannot occur in valid UTF-8, so it also has to come out as a single question
    // mark instead of stopping the text.
    EXPECT_FLOAT_EQ(font.MeasureWidth("\xFF", 30), font.MeasureWidth("?", 30));          // broken UTF-8
    EXPECT_GT(font.MeasureWidth("\xE2\x82\xAC", 30), 0);                                 // the euro sign
}

TEST(SpriteAtlas, HasEveryNamedSpriteWithoutOverlaps) {
    const SpriteAtlas& atlas = SpriteAtlas::Default();
    for (const char* name : {"rounded_rect", "circle", "ring", "icon_bean_red", "icon_bean_brown", "icon_cup",
                             "icon_cash", "icon_tick", "icon_gear", "white", "soft_circle", "arrow"}) {
        const SpriteInfo* s = atlas.Find(name);
        // The checks below read through s, so a missing sprite has to end the test here.
        ASSERT_NE(s, nullptr) << name;
        EXPECT_GT(s->size.x, 0);
        EXPECT_GE(s->uv.x, 0);
        EXPECT_LE(s->uv.xMax(), 1);
        EXPECT_LE(s->uv.yMax(), 1);
    }
    EXPECT_EQ(atlas.Find("nope"), nullptr);
    const SpriteInfo* panel = atlas.Find("rounded_rect");
    EXPECT_GT(panel->border.x, 0);
    // The x and z borders are the fixed left and right parts of a stretched panel. If their sum
    // exceeded the width, the two would overlap.
    EXPECT_LE(panel->border.x + panel->border.z, panel->size.x);
    const auto& names = atlas.Names();
    // The inner loop starts at i + 1, so a pair is compared once and a sprite is not compared with
    // itself.
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j) {
            const Rect& a = atlas.Find(names[i])->uv;
            const Rect& b = atlas.Find(names[j])->uv;
            // Two rects are apart when one ends at or before the start of the other on either
            // axis. Shared edges are allowed: u ranges 0 to 0.25 and 0.25 to 0.5 count as apart.
            bool apart = a.xMax() <= b.x || b.xMax() <= a.x || a.yMax() <= b.y || b.yMax() <= a.y;
            EXPECT_TRUE(apart) << names[i] << " overlaps " << names[j];
        }
}

TEST(SpriteAtlas, PixelsArePremultiplied) {
    const SpriteAtlas& atlas = SpriteAtlas::Default();
    const auto& px = atlas.Pixels();
    // Four bytes a pixel with alpha last. A premultiplied channel is colour times alpha, so it
    // cannot exceed alpha: half-transparent white is stored as 128, 128, 128, 128, while 255
    // beside an alpha of 128 would fail.
    for (size_t i = 0; i < px.size(); i += 4) {
        ASSERT_LE(px[i], px[i + 3]);
        ASSERT_LE(px[i + 1], px[i + 3]);
        ASSERT_LE(px[i + 2], px[i + 3]);
    }
}

TEST(ProceduralTextures, EveryNameMakesASeamlessTexture) {
    for (std::string_view name : ProceduralTextures::Names()) {
        RenderImage img;
        ASSERT_TRUE(ProceduralTextures::Make(name, img)) << name;
        ASSERT_FALSE(img.Empty());
        // Tiles repeat: wrapping from the last column to the first, and from the last row to
        // the first, is no harsher a step than the harshest step inside the picture.
        auto step = [&](int x0, int y0, int x1, int y1, bool columns) {
            // Sums the colour differences along two whole columns, or two whole rows when columns
            // is false. With columns set, y0 and y1 are ignored; otherwise x0 and x1 are.
            int sum = 0;
            for (int i = 0; i < (columns ? img.Height() : img.Width()); ++i) {
                Rgba8 a = columns ? img.At(x0, i) : img.At(i, y0), b = columns ? img.At(x1, i) : img.At(i, y1);
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            }
            return sum;
        };
        int worstColumn = 0, worstRow = 0;
        // An image 4 wide compares columns 0-1, 1-2 and 2-3 here, and the seam check below then
        // compares 3 with 0.
        for (int i = 0; i + 1 < img.Width(); ++i) worstColumn = std::max(worstColumn, step(i, 0, i + 1, 0, true));
        for (int i = 0; i + 1 < img.Height(); ++i) worstRow = std::max(worstRow, step(0, i, 0, i + 1, false));
        EXPECT_LE(step(img.Width() - 1, 0, 0, 0, true), worstColumn) << name;
        EXPECT_LE(step(0, img.Height() - 1, 0, 0, false), worstRow) << name;
    }
    RenderImage img;
    // An unknown name has to be refused by the return value, so callers must check it.
    EXPECT_FALSE(ProceduralTextures::Make("velvet", img));
}

namespace {
struct MeshShapeCase {
    PrimitiveMesh mesh;
    Vec3 size;  ///< documented extent, metres
};
// GoogleTest finds this by argument-dependent lookup, so it has to live in the same namespace as
// MeshShapeCase. Without it a failing case would print as raw bytes.
void PrintTo(const MeshShapeCase& c, std::ostream* os) {
    *os << EnumName(c.mesh) << " " << c.size.x << " x " << c.size.y << " x " << c.size.z;
}
}  // namespace

class PrimitiveMeshShape : public ::testing::TestWithParam<MeshShapeCase> {};

TEST_P(PrimitiveMeshShape, HasItsDocumentedSizeAndFacesOutwards) {
    const auto [mesh, size] = GetParam();
    const MeshData& m = PrimitiveMeshes::Get(mesh);
    Vec3 extent = m.boundsMax - m.boundsMin;
    EXPECT_NEAR(extent.x, size.x, 1e-4f);
    EXPECT_NEAR(extent.y, size.y, 1e-4f);
    EXPECT_NEAR(extent.z, size.z, 1e-4f);
    // The loop reads i + 1 and i + 2, which stays in bounds when the index count is a multiple of
    // three.
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        // Counter-clockwise from outside in this left-handed frame: the cross product of the
        // edges points into the mesh, against the normals.
        Vec3 cross = Vec3::Cross(b.position - a.position, c.position - a.position);
        // Adding the three corner normals judges a triangle on a curved surface by its average
        // direction. The strict comparison also fails a triangle without area, whose cross product
        // is zero.
        EXPECT_LT(Vec3::Dot(cross, a.normal + b.normal + c.normal), 0) << "triangle " << i / 3;
        EXPECT_NEAR(a.normal.Magnitude(), 1, 1e-4f);
    }
}

// The sizes are full extents at scale 1, so a cylinder or capsule is 2 high. The plane and the
// quad are flat and have one extent of 0. The enum's name becomes the test's name, so it must be
// unique among these rows.
INSTANTIATE_TEST_SUITE_P(Meshes, PrimitiveMeshShape,
                         ::testing::Values(MeshShapeCase{PrimitiveMesh::Cube, Vec3{1, 1, 1}},
                                           MeshShapeCase{PrimitiveMesh::Sphere, Vec3{1, 1, 1}},
                                           MeshShapeCase{PrimitiveMesh::Cylinder, Vec3{1, 2, 1}},
                                           MeshShapeCase{PrimitiveMesh::Capsule, Vec3{1, 2, 1}},
                                           MeshShapeCase{PrimitiveMesh::Cone, Vec3{1, 1, 1}},
                                           MeshShapeCase{PrimitiveMesh::Plane, Vec3{10, 0, 10}},
                                           MeshShapeCase{PrimitiveMesh::Quad, Vec3{1, 1, 0}}),
                         [](const ::testing::TestParamInfo<MeshShapeCase>& info) { return EnumName(info.param.mesh); });
