// Pixels of small fixture frames drawn offscreen by the GL backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "GlTestContext.h"
#include "platform/core/Log.h"
#include "platform/render/NullRenderer.h"

namespace {

// Builds small frames by hand, draws them through a single GL renderer shared by the tests, and
// compares the pixels read back with what geometry and blending predict. The helpers supply a
// frame, a coloured mesh and a top-down view, and a test then changes just the fields it is about.
// REQUIRE_GL comes first in a test because it declares gl and ends the test when there is no
// context. Where pixels would not tell enough, the plan, the counters or the captured log of the
// latest draws are checked instead.
RenderFrame SmallFrame(int w = 256, int h = 256) {
    RenderFrame f;
    f.width = w;
    f.height = h;
    f.camera.position = {0, 3, -5};
    f.camera.rotation = Quat::LookRotation(Vec3{0, 0, 0} - f.camera.position);
    f.camera.clearColor = Color{0.1f, 0.1f, 0.1f, 1};
    return f;
}

// Scale applies before translation, so pos is the centre of the scaled mesh. Only the transform
// and colour are set here; callers adjust the returned draw before adding it to a frame.
MeshDraw Mesh(PrimitiveMesh mesh, Vec3 pos, Color color, Vec3 scale = Vec3::One()) {
    MeshDraw d;
    d.mesh = mesh;
    d.world = Mat4::TRS(pos, Quat::Identity(), scale);
    d.material.color = color;
    return d;
}

// The name is fixed per test, so a new run overwrites the picture of the last one.
std::string TempPng(const std::string& name) { return ::testing::TempDir() + "render_" + name + ".png"; }

// Plain mean without alpha. The 8-bit channels are promoted to int before adding, so 255 + 255 +
// 255 does not wrap.
int Brightness(Rgba8 c) { return (c.r + c.g + c.b) / 3; }

// A camera straight above the origin looking down, with +z up the picture and +x right.
RenderFrame TopDownFrame(float height = 6) {
    RenderFrame f = SmallFrame();
    f.camera.position = {0, height, 0};
    // A pitch of 90 degrees turns the forward axis from +z to -y, and the picture's up from +y to
    // +z.
    f.camera.rotation = Quat::Euler(90, 0, 0);
    return f;
}

}  // namespace

TEST(GlRenderer, RedCubeIsReddishAtTheCentre) {
    REQUIRE_GL();
    RenderFrame f = SmallFrame();
    f.meshes.push_back(Mesh(PrimitiveMesh::Cube, {0, 0, 0}, Color::Red()));
    RenderImage img = gl.DrawAndRead(f);
    img.SavePng(TempPng("red_cube"));
    Rgba8 c = img.At(128, 128);
    // The limits are loose because lighting scales the red. The int casts make a failure print
    // numbers instead of characters.
    EXPECT_GT(c.r, 150) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_LT(c.g, 60);
    EXPECT_LT(c.b, 60);
    // The corner is the clear colour.
    Rgba8 corner = img.At(2, 2);
    // 0.1 * 255 is 25.5, so either rounding is accepted.
    EXPECT_NEAR(corner.r, 26, 2);
    EXPECT_EQ(corner.a, 255);
}


struct ScreenSideCase {
    Vec3 position;   ///< of a small cube, seen by SmallFrame's camera looking at the origin
    Vec2 expected;   ///< where it must show, as a share of the picture from the bottom-left
};

// "PlusX", "MinusY", ...: the world axis the cube sits on.
std::string AxisName(Vec3 p) {
    // Picks the component with the largest magnitude; ties go to the earlier axis. For (0, -2, 0)
    // y beats x and then z, giving axis 1 and the name "MinusY".
    int axis = std::fabs(p.x) >= std::fabs(p.y) ? (std::fabs(p.x) >= std::fabs(p.z) ? 0 : 2)
                                                : (std::fabs(p.y) >= std::fabs(p.z) ? 1 : 2);
    // The std::string has to come first, so that + appends a character and does not do pointer
    // arithmetic on a literal.
    return std::string(p[axis] < 0 ? "Minus" : "Plus") + "XYZ"[axis];
}
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ScreenSideCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScreenSideCase& c, std::ostream* os) {
    *os << "cube at (" << c.position.x << ", " << c.position.y << ", " << c.position.z << ") shows at ("
        << c.expected.x << ", " << c.expected.y << ") of the picture";
}

class CameraFrame : public ::testing::TestWithParam<ScreenSideCase> {};

// The world is left-handed (+x right, +y up, +z forward): a camera looking along +z sees
// +x on its right and +y at the top.
TEST_P(CameraFrame, PutsWorldAxesWhereThePlayerExpectsThem) {
    REQUIRE_GL();
    const ScreenSideCase c = GetParam();
    RenderFrame f = SmallFrame();
    // Looking straight down +z from 6 units away keeps the expected shares simple: offset divided
    // by depth, then by the half extent per unit of depth.
    f.camera.position = {0, 0, -6};
    f.camera.rotation = Quat::Identity();
    // At this depth half a unit covers about 19 pixels, which leaves the sampled point several
    // pixels of slack on each side.
    f.meshes.push_back(Mesh(PrimitiveMesh::Cube, c.position, Color::Red(), {0.5f, 0.5f, 0.5f}));
    RenderImage img = gl.DrawAndRead(f);
    // For the +x case the share 0.789 gives column 201, and its mirror 0.211 gives column 54. The
    // other share is 0.5 and mirrors onto itself, so only the tested axis flips.
    Rgba8 at = img.AtFromBottom(int(c.expected.x * 256), int(c.expected.y * 256));
    EXPECT_GT(at.r, 120) << "nothing red at the expected place";
    Rgba8 mirrored = img.AtFromBottom(int((1 - c.expected.x) * 256), int((1 - c.expected.y) * 256));
    EXPECT_LT(mirrored.r, 60) << "red at the mirrored place";
}

// The half picture is 0.577 units per unit of depth, so 2 units at depth 6 shift the cube by 0.5 *
// 2 / 6 / 0.577 = 0.289 of the picture. The last argument names the cases by axis; GoogleTest
// needs unique names, so a second cube on the same side of an axis would clash.
INSTANTIATE_TEST_SUITE_P(Axes, CameraFrame,
                         ::testing::Values(ScreenSideCase{{2, 0, 0}, {0.5f + 0.5f * 2 / 6 / 0.577f, 0.5f}},
                                           ScreenSideCase{{-2, 0, 0}, {0.5f - 0.5f * 2 / 6 / 0.577f, 0.5f}},
                                           ScreenSideCase{{0, 2, 0}, {0.5f, 0.5f + 0.5f * 2 / 6 / 0.577f}},
                                           ScreenSideCase{{0, -2, 0}, {0.5f, 0.5f - 0.5f * 2 / 6 / 0.577f}}),
                         [](const ::testing::TestParamInfo<ScreenSideCase>& info) { return AxisName(info.param.position); });

TEST(GlRenderer, NothingBehindTheCameraShows) {
    REQUIRE_GL();
    RenderFrame f = SmallFrame();
    f.camera.position = {0, 0, 0};
    f.camera.rotation = Quat::Identity();
    // Dividing by a negative depth without clipping would project this sphere onto the middle of
    // the picture, which is why the centre pixel is the one checked.
    f.meshes.push_back(Mesh(PrimitiveMesh::Sphere, {0, 0, -3}, Color::Red(), {2, 2, 2}));
    RenderImage img = gl.DrawAndRead(f);
    EXPECT_LT(img.At(128, 128).r, 40);
}

TEST(GlRenderer, EveryPrimitiveFacesOutwardsAndIsLit) {
    REQUIRE_GL();
    // With back faces culled, a mesh wound the wrong way would show its inside or vanish.
    for (int m = 0; m < PrimitiveMeshCount; ++m) {
        RenderFrame f = SmallFrame();
        PrimitiveMesh mesh = PrimitiveMesh(m);
        MeshDraw d = Mesh(mesh, {0, 0, 0}, Color::White());
        // This replaces the whole transform, so the position is given again to keep the plane
        // under the centre pixel.
        if (mesh == PrimitiveMesh::Plane) d.world = Mat4::TRS({0, 0, 0}, Quat::Identity(), {0.15f, 1, 0.15f});
        // The quad is flat and is viewed head-on from -z, the side its front must face to survive
        // culling.
        if (mesh == PrimitiveMesh::Quad) {
            f.camera.position = {0, 0, -3};
            f.camera.rotation = Quat::Identity();
        }
        f.meshes.push_back(d);
        RenderImage img = gl.DrawAndRead(f);
        EXPECT_GT(Brightness(img.At(128, 128)), 120) << "mesh " << m;
    }
}

TEST(GlRenderer, BlobShadowDarkensTheGroundBelowACasterAndFadesWithHeight) {
    REQUIRE_GL();
    // How much darker the visible ground right around the cube is than ground far away.
    auto darkening = [&](float height, bool casts) {
        RenderFrame f = TopDownFrame(12);
        // At 12 units the half picture covers 12 * tan(15°) = 3.2 units of ground, so the cube and
        // its shadow span enough pixels to average.
        f.camera.fieldOfView = 30;
        f.meshes.push_back(Mesh(PrimitiveMesh::Plane, {0, 0, 0}, Color::White()));
        // The cube is 0.6 high, so adding 0.3 makes height the gap between its underside and the
        // ground.
        MeshDraw box = Mesh(PrimitiveMesh::Cube, {0, 0.3f + height, 0}, Color::Red(), {0.6f, 0.6f, 0.6f});
        box.castsShadow = casts;
        f.meshes.push_back(box);
        RenderImage img = gl.DrawAndRead(f);
        // About 39.8 pixels per unit at ground level. It must follow the camera height and field
        // of view set above.
        const float pixelsPerMetre = 128 / (12 * std::tan(15 * Mathf::Deg2Rad));
        int sum = 0, n = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                Rgba8 c = img.At(x, y);
                float r = Vec2::Distance({float(x), float(y)}, {128, 128}) / pixelsPerMetre;
                // White ground has nearly equal red and green even in shadow, so a large
                // difference marks the cube. The radius of 0.55 is about 22 pixels.
                if (r > 0.55f || c.r - c.g > 30) continue;  // far, or the cube itself
                sum += Brightness(c);
                ++n;
            }
        // Guards against an average over almost nothing. It has to be EXPECT, since ASSERT cannot
        // be used in a lambda that returns a value; max(n, 1) below then avoids a division by
        // zero.
        EXPECT_GT(n, 50);
        return Brightness(img.At(5, 5)) - sum / std::max(n, 1);
    };
    int resting = darkening(0, true);
    int raised = darkening(1.2f, true);
    // The control case: without a shadow the ground near the cube must match the corner, so the
    // differences above come from the blob.
    int none = darkening(0, false);
    EXPECT_GT(resting, 25);
    EXPECT_GT(raised, 3);
    EXPECT_LT(raised, resting);
    EXPECT_LE(std::abs(none), 2);
}

TEST(GlRenderer, ShadowLandsOnTheTopOfWhatIsBelow) {
    REQUIRE_GL();
    // A cup on a wide table top: its blob sits on the table, not on the floor far below.
    RenderFrame f = TopDownFrame();
    // The top face is at 0.9 + 0.2 / 2 = 1.0, the height expected for the shadow.
    f.meshes.push_back(Mesh(PrimitiveMesh::Cube, {0, 0.9f, 0}, Color::White(), {3, 0.2f, 3}));
    // With the table's own shadow off, the plan holds just the cup's, so index 0 is certain to be
    // it.
    f.meshes.back().castsShadow = false;
    // A cylinder reaches one unit either way at scale 1, so the cup's underside is at 1.2 - 0.2 =
    // 1.0, resting on the table.
    f.meshes.push_back(Mesh(PrimitiveMesh::Cylinder, {0, 1.2f, 0}, Color::White(), {0.5f, 0.2f, 0.5f}));
    gl.renderer->Draw(f);
    const auto& shadows = gl.renderer->LastPlan().shadows;
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_NEAR(shadows[0].centre[1], 1.0f, 1e-4f);
}

TEST(GlRenderer, MaskBandLightensTheCrownOnlyWhereItSits) {
    REQUIRE_GL();
    auto centre = [&](std::optional<float> offsetY) {
        RenderFrame f = SmallFrame();
        f.camera.position = {0, 0, -3};
        f.camera.rotation = Quat::Identity();
        MeshDraw crown = Mesh(PrimitiveMesh::Sphere, {0, 0, 0}, Color::FromBytes(52, 112, 64), {2, 2, 2});
        // Without a value no offset entry is added at all, which gives the baseline the other two
        // cases are measured against.
        if (offsetY) crown.material.offsets.push_back({"_MaskTexture", {0, *offsetY}});
        f.meshes.push_back(crown);
        RenderImage img = gl.DrawAndRead(f);
        int sum = 0;
        for (int y = 118; y < 138; ++y)
            for (int x = 100; x < 156; ++x) sum += Brightness(img.At(x, y));
        // 20 rows by 56 columns around the centre; keep the product in step with the loop bounds.
        return sum / (20 * 56);
    };
    int plain = centre(std::nullopt);
    int across = centre(0.0f);  // band over the middle
    int gone = centre(1.0f);    // band moved off the mesh
    EXPECT_GT(across, plain + 8);
    EXPECT_NEAR(gone, plain, 1);
}

TEST(GlRenderer, EmissionFillRisesWithItsOffset) {
    REQUIRE_GL();
    const Color coffee = Color::FromBytes(120, 60, 20);
    auto pixels = [&](float offsetY) {
        RenderFrame f = SmallFrame();
        f.camera.position = {0, 0, -5};
        f.camera.rotation = Quat::Identity();
        MeshDraw cup = Mesh(PrimitiveMesh::Cylinder, {0, 0, 0}, Color::White(), {1, 1, 1});
        cup.material.emission = coffee;
        cup.material.offsets.push_back({"_EmissionTex", {0, offsetY}});
        f.meshes.push_back(cup);
        return gl.DrawAndRead(f);
    };
    // A filled pixel must show the emission colour almost unchanged, with no visible shading on
    // top. The unfilled white cylinder falls outside this range.
    auto isCoffee = [&](Rgba8 c) { return std::abs(c.r - 120) < 6 && std::abs(c.g - 60) < 6 && std::abs(c.b - 20) < 6; };
    // The cylinder spans y -1..1, which is about rows 128 +- 44 from the centre.
    const int low = 128 + 30, high = 128 - 30;  // image rows run down
    // The fill climbs as the offset falls: at -0.5 it covers both sample rows, at 0 only the lower
    // one, at 0.5 neither. The images are separate copies, so later draws do not disturb earlier
    // ones.
    RenderImage full = pixels(-0.5f), half = pixels(0.0f), empty = pixels(0.5f);
    EXPECT_TRUE(isCoffee(full.At(128, low)));
    EXPECT_TRUE(isCoffee(full.At(128, high)));
    EXPECT_TRUE(isCoffee(half.At(128, low)));
    EXPECT_FALSE(isCoffee(half.At(128, high)));
    EXPECT_FALSE(isCoffee(empty.At(128, low)));
    EXPECT_FALSE(isCoffee(empty.At(128, high)));
}

TEST(GlRenderer, UnknownTextureDrawsUntexturedWithOneErrorPerName) {
    REQUIRE_GL();
    Log::Capture capture;
    RenderFrame f = SmallFrame();
    MeshDraw a = Mesh(PrimitiveMesh::Cube, {-1, 0, 0}, Color::Red());
    a.material.texture = "marble";
    MeshDraw b = Mesh(PrimitiveMesh::Cube, {1, 0, 0}, Color::Red());
    b.material.texture = "granite";
    // The copy uses "marble" a second time in the same frame, so the count covers repeats within a
    // frame as well as across frames.
    MeshDraw c = a;
    c.world = Mat4::Translate({0, 1, 0});
    f.meshes = {a, b, c};
    RenderImage first = gl.DrawAndRead(f);
    // Drawn only to show that a second frame adds no new error.
    gl.DrawAndRead(f);
    EXPECT_EQ(capture.Count("marble"), 1);
    EXPECT_EQ(capture.Count("granite"), 1);
    for (auto& m : f.meshes) m.material.texture.clear();
    RenderImage plain = gl.DrawAndRead(f);
    // Byte equality means the fallback is exactly the untextured path, not a placeholder colour.
    EXPECT_EQ(first.Bytes(), plain.Bytes());
}

TEST(GlRenderer, RepeatedMeshesShareOneInstancedCall) {
    REQUIRE_GL();
    RenderFrame f = SmallFrame();
    for (int i = 0; i < 40; ++i) {
        // Lays the spheres out in 5 rows of 8. For i = 13 the column is 5 and the row 1, giving x
        // = 0.6 and z = 0.4.
        MeshDraw bean = Mesh(PrimitiveMesh::Sphere, {float(i % 8) * 0.4f - 1.4f, 0, float(i / 8) * 0.4f}, Color::Red(),
                             {0.3f, 0.3f, 0.3f});
        // Different colours still share the call: colour is per instance.
        bean.material.color = Color::Lerp(Color::Red(), Color::FromBytes(120, 60, 20), float(i % 2));
        f.meshes.push_back(bean);
    }
    for (int i = 0; i < 10; ++i) f.meshes.push_back(Mesh(PrimitiveMesh::Cube, {float(i) * 0.3f, 1, 1}, Color::White(), {0.2f, 0.2f, 0.2f}));
    RenderImage img = gl.DrawAndRead(f);
    img.SavePng(TempPng("instanced"));
    RenderStats s = gl.renderer->Stats();
    EXPECT_EQ(s.meshDraws, 50);
    // One batch for the 40 spheres and one for the 10 cubes.
    EXPECT_EQ(s.meshBatches, 2);
    // The total may include passes other than meshes, so it is bounded by the number of meshes and
    // then matched against the plan.
    EXPECT_LT(gl.renderer->DrawCallCount(), 50);
    EXPECT_EQ(gl.renderer->DrawCallCount(), gl.renderer->LastPlan().DrawCalls());
    // The headless backend reports the same counts without drawing.
    NullRenderer null;
    null.Draw(f);
    EXPECT_EQ(null.DrawCallCount(), gl.renderer->DrawCallCount());
    EXPECT_EQ(null.Stats().shadows, s.shadows);
}

TEST(GlRenderer, SeeThroughMeshShowsWhatIsBehind) {
    REQUIRE_GL();
    RenderFrame f = SmallFrame();
    f.camera.clearColor = Color::Blue();
    MeshDraw glass = Mesh(PrimitiveMesh::Cube, {0, 0, 0}, Color{1, 1, 1, 0.5f}, {1.5f, 1.5f, 1.5f});
    glass.material.unlit = true;
    f.meshes.push_back(glass);
    Rgba8 c = gl.DrawAndRead(f).At(128, 128);
    // Half white over blue gives red 0.5 * 255 = 127.5, while blue stays 255. Blending the far
    // faces too would raise red to about 191.
    EXPECT_NEAR(c.r, 128, 8);
    EXPECT_NEAR(c.b, 255, 4);
}

TEST(GlRenderer, WorldLabelFacesTheCameraAndShowsOverObjects) {
    REQUIRE_GL();
    RenderFrame f = SmallFrame();
    // The line from the camera to the origin crosses z = -1 at y = 0.6, inside this cube, so a
    // depth-tested label would be hidden.
    f.meshes.push_back(Mesh(PrimitiveMesh::Cube, {0, 0, -1}, Color::Blue(), {2, 2, 0.2f}));  // in front of the label
    WorldTextDraw label;
    label.text = "$25";
    label.position = {0, 0, 0};
    label.size = 0.6f;
    label.color = Color::White();
    f.labels.push_back(label);
    RenderImage img = gl.DrawAndRead(f);
    img.SavePng(TempPng("label"));
    int bright = 0, brightFar = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Blue faces and the dark background have little red, so requiring red and blue
            // together isolates the text.
            bool white = img.At(x, y).r > 220 && img.At(x, y).b > 220;
            bool near = std::abs(x - 128) < 40 && std::abs(y - 128) < 20;
            (near ? bright : brightFar) += white;
        }
    EXPECT_GT(bright, 100);
    // White outside the middle window would mean a misplaced or oversized label.
    EXPECT_EQ(brightFar, 0);
}

TEST(GlRenderer, ScreenshotRoundTripsThroughPng) {
    REQUIRE_GL();
    RenderFrame f = SmallFrame(200, 120);
    f.meshes.push_back(Mesh(PrimitiveMesh::Cube, {0, 0, 0}, Color::Red()));
    UiQuad q;
    q.rect = {0, 0, 20, 10};  // bottom-left corner of the picture
    q.color = Color::Green();
    f.ui.push_back(q);
    RenderImage shot;
    gl.renderer->Draw(f);
    // The back buffer is read before any swap, since its contents are undefined afterwards. The
    // size passed must be that of the frame just drawn.
    ASSERT_TRUE(GlRenderer::ReadBackBuffer(200, 120, shot));
    EXPECT_EQ(shot.Width(), 200);
    EXPECT_EQ(shot.Height(), 120);
    // Rows come top first: the green quad is in the last rows.
    EXPECT_GT(shot.At(5, 115).g, 240);
    // Row 5 is near the top; green here would mean the rows came back upside down.
    EXPECT_LT(shot.At(5, 5).g, 60);
    const std::string path = TempPng("roundtrip");
    ASSERT_TRUE(shot.SavePng(path));
    RenderImage back;
    ASSERT_TRUE(back.LoadPng(path));
    EXPECT_EQ(back.Width(), 200);
    EXPECT_EQ(back.Height(), 120);
    EXPECT_EQ(back.Bytes(), shot.Bytes());
    // Reached only when the assertions above hold, so a failed save or load leaves the file behind
    // for inspection.
    std::remove(path.c_str());
}

TEST(GlRenderer, BadValuesAreSkippedWithOneErrorEach) {
    REQUIRE_GL();
    Log::Capture capture;
    RenderFrame f = SmallFrame();
    f.meshes.push_back(Mesh(PrimitiveMesh::Cube, {0, 0, 0}, Color::Red()));
    MeshDraw bad = Mesh(PrimitiveMesh::Cube, {0, 0, 0}, Color::Green());
    // A single NaN element is enough to make the transform non-finite.
    bad.world.m[5] = std::nanf("");
    f.meshes.push_back(bad);
    // Two bad meshes over two frames meet the same problem four times, yet one message is
    // expected.
    f.meshes.push_back(bad);
    f.camera.fieldOfView = 0;
    f.lines.push_back({{{0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}}});
    f.lines.push_back({{{0, 0, 0}}});  // one point: nothing to draw, not an error
    UiText t;
    t.text = "x";
    t.fontSize = -3;
    f.ui.push_back(t);
    RenderImage img = gl.DrawAndRead(f);
    gl.DrawAndRead(f);
    // The good cube must still be seen from the usual viewpoint although the field of view is
    // zero, so a bad camera value may not blank the frame.
    EXPECT_GT(img.At(128, 128).r, 150);
    EXPECT_EQ(capture.Count("non-finite transform"), 1);
    EXPECT_EQ(capture.Count("camera needs"), 1);
    EXPECT_EQ(capture.Count("line has a non-finite point"), 1);
    EXPECT_EQ(capture.Count("font size"), 1);
    // Counts one frame, not the sum of both draws, and leaves out the two rejected meshes.
    EXPECT_EQ(gl.renderer->Stats().meshDraws, 1);
}
