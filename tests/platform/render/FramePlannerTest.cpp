// The CPU half of drawing: batching, see-through order, shadow placement and bad input.
// No GL needed; the null renderer plans frames exactly like the GL one.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/NullRenderer.h"

namespace {

// A draw without rotation. Its position ends up in elements 12 to 14 of the instance's model
// matrix, which is where the tests read it back.
MeshDraw Draw(PrimitiveMesh mesh, Vec3 pos, Vec3 scale = Vec3::One(), Color color = Color::White()) {
    MeshDraw d;
    d.mesh = mesh;
    d.world = Mat4::TRS(pos, Quat::Identity(), scale);
    d.material.color = color;
    return d;
}

// A 100 by 100 frame seen from above and behind, with the camera aimed at the origin. Tests that
// depend on view direction replace the camera.
RenderFrame Frame() {
    RenderFrame f;
    f.width = 100;
    f.height = 100;
    f.camera.position = {0, 10, -10};
    f.camera.rotation = Quat::LookRotation(Vec3{0, 0, 0} - f.camera.position);
    return f;
}

}  // namespace

TEST(FramePlanner, BatchesByMeshAndTextureWhateverTheColour) {
    RenderFrame f = Frame();
    // The height tells the groups apart later on: plain cubes sit at y 0, spheres at 2 and wooden
    // cubes at 4.
    for (int i = 0; i < 6; ++i) f.meshes.push_back(Draw(PrimitiveMesh::Cube, {float(i), 0, 0}, Vec3::One(), Color(i * 0.1f, 0, 0)));
    for (int i = 0; i < 3; ++i) f.meshes.push_back(Draw(PrimitiveMesh::Sphere, {float(i), 2, 0}));
    MeshDraw wood = Draw(PrimitiveMesh::Cube, {0, 4, 0});
    wood.material.texture = "wood";
    f.meshes.push_back(wood);
    f.meshes.push_back(wood);
    // Interleaved in the frame; grouped in the plan.
    std::swap(f.meshes[1], f.meshes[7]);
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    // Three groups are left: plain cubes, spheres and wooden cubes. The six cubes differ in colour
    // and still share one batch.
    ASSERT_EQ(plan.opaque.size(), 3u);
    int total = 0;
    for (const MeshBatch& b : plan.opaque) {
        for (int i = b.first; i < b.first + b.count; ++i) {
            // Each instance in a batch really is a draw of that batch's mesh.
            Vec3 pos{plan.instances[i].model[12], plan.instances[i].model[13], plan.instances[i].model[14]};
            // Comparing two booleans checks both directions: a sphere batch holds nothing but
            // spheres, and no sphere sits in another batch.
            EXPECT_EQ(b.mesh == PrimitiveMesh::Sphere, pos.y == 2) << pos.y;
            EXPECT_EQ(plan.textures[b.texture] == "wood", pos.y == 4) << pos.y;
        }
        total += b.count;
    }
    // 6 cubes, 3 spheres and 2 wooden cubes, so no draw is lost or repeated by the grouping.
    EXPECT_EQ(total, 11);
    EXPECT_EQ(planner.Stats().meshBatches, 3);
}

TEST(FramePlanner, SeeThroughMeshesComeBackToFrontAfterOpaqueOnes) {
    RenderFrame f = Frame();
    // Looking along +z from z -10, the depth of a sphere is its z plus 10. The order 8, 5, 2, -3
    // is thus depths 18, 15, 12 and 7, farthest first.
    f.camera.position = {0, 0, -10};
    f.camera.rotation = Quat::Identity();
    // An alpha of 0.5 is what makes these see-through; the sphere added after them keeps alpha 1
    // and lands in the opaque list.
    for (float z : {2.0f, 8.0f, -3.0f, 5.0f}) f.meshes.push_back(Draw(PrimitiveMesh::Sphere, {0, 0, z}, Vec3::One(), {1, 1, 1, 0.5f}));
    f.meshes.push_back(Draw(PrimitiveMesh::Sphere, {0, 0, 0}));
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    ASSERT_EQ(plan.opaque.size(), 1u);
    std::vector<float> order;
    // Walks through the batches in order and does not assume how many there are, since the drawing
    // order is what counts.
    for (const MeshBatch& b : plan.transparent)
        for (int i = b.first; i < b.first + b.count; ++i) order.push_back(plan.instances[i].model[14]);
    EXPECT_EQ(order, (std::vector<float>{8, 5, 2, -3}));
}

TEST(FramePlanner, ShadowsFindTheSurfaceBelowAndSkipFlatThings) {
    RenderFrame f = Frame();
    f.groundHeight = 0;
    // The cube mesh is 1 unit high, so a scale of 0.2 around y -0.1 puts the floor's top at
    // exactly 0.
    MeshDraw floor = Draw(PrimitiveMesh::Cube, {0, -0.1f, 0}, {20, 0.2f, 20});
    MeshDraw table = Draw(PrimitiveMesh::Cube, {5, 0.9f, 0}, {2, 0.2f, 2});  // a raised flat top
    // The cylinder mesh is 2 units high, so a y scale of 0.2 makes the cup 0.4 high. With its
    // centre at 1.2 its base is at 1.0, right on the table top.
    MeshDraw cup = Draw(PrimitiveMesh::Cylinder, {5, 1.2f, 0}, {0.3f, 0.2f, 0.3f});
    MeshDraw person = Draw(PrimitiveMesh::Capsule, {-3, 1, 0});
    MeshDraw note = Draw(PrimitiveMesh::Cube, {-6, 0.02f, 0}, {0.8f, 0.04f, 0.4f});  // lying on the floor
    MeshDraw balloon = Draw(PrimitiveMesh::Sphere, {0, 10, 5});  // too high to throw a blob
    f.meshes = {floor, table, cup, person, note, balloon};
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    std::vector<Vec3> centres;
    for (const ShadowInstance& s : plan.shadows) centres.push_back({s.centre[0], s.centre[1], s.centre[2]});
    // The floor and the note are too flat to cast and the balloon is too high, which leaves three
    // of the six meshes.
    ASSERT_EQ(centres.size(), 3u);  // table, cup, person
    // The height is compared as well as x because the table and the cup share x 5 and differ in
    // nothing but the surface their blobs lie on.
    auto find = [&](float x, float y) {
        for (Vec3 c : centres)
            if (std::fabs(c.x - x) < 1e-3f && std::fabs(c.y - y) < 1e-3f) return true;
        return false;
    };
    EXPECT_TRUE(find(5, 0));     // the table's blob on the floor
    EXPECT_TRUE(find(5, 1.0f));  // the cup's blob on the table top
    EXPECT_TRUE(find(-3, 0));
}

// Receivers are looked up by where casters stand: a caster on the seam of two tiles, on
// the edge of the area, on a stack, among many others, still finds the highest surface
// below its centre.
TEST(FramePlanner, ShadowsFindTheirSurfaceAnywhereAmongManyCasters) {
    RenderFrame f = Frame();
    f.groundHeight = 0;
    MeshDraw low = Draw(PrimitiveMesh::Cube, {-5, 0.1f, 0}, {10, 0.2f, 20});   // top at 0.2, x -10..0
    MeshDraw high = Draw(PrimitiveMesh::Cube, {5, 0.25f, 0}, {10, 0.5f, 20});  // top at 0.5, x 0..10
    // The tiles cast nothing but still receive, so turning off castsShadow must not remove a mesh
    // from the surfaces that are searched.
    low.castsShadow = high.castsShadow = false;
    f.meshes = {low, high};
    struct Case {
        const char* what;
        Vec3 at;        // centre of a 0.4 m crate
        float surface;  // expected height of its blob
    };
    // A surface counts when its top is below the caster's centre, not its base. At height 0.45 on
    // the seam the high top at 0.5 is passed over and the low one at 0.2 is used, although the
    // crate reaches from 0.25 to 0.65. The corner at 10, 10 shows that a tile's edge still belongs
    // to it.
    const std::vector<Case> cases = {
        {"over the low tile", {-3, 1.5f, 2}, 0.2f},
        {"over the high tile", {3, 1.5f, -2}, 0.5f},
        {"on the seam: the higher of the two", {0, 1.5f, 4}, 0.5f},
        {"on the seam but below the high top", {0, 0.45f, -4}, 0.2f},
        {"at the far corner of the tiles", {10, 1.0f, 10}, 0.5f},
        {"beyond every tile: the ground", {14, 1.0f, 0}, 0.0f},
        {"on another crate", {6.2f, 1.2f, 6.1f}, 1.0f},
    };
    // Centre 0.6 plus half of 0.8 gives the top at 1.0. It reaches from 5.6 to 6.4 in x and z, so
    // the crate at 6.2, 6.1 stands over it although their centres differ.
    MeshDraw under = Draw(PrimitiveMesh::Cube, {6, 0.6f, 6}, {0.8f, 0.8f, 0.8f});  // the crate below, top 1.0
    f.meshes.push_back(under);
    for (const Case& c : cases) f.meshes.push_back(Draw(PrimitiveMesh::Cube, c.at, {0.4f, 0.4f, 0.4f}));
    // A crowd of casters over the low tile, so the casters' area is cut into many cells.
    for (int i = 0; i < 60; ++i)
        f.meshes.push_back(Draw(PrimitiveMesh::Sphere, {-9.5f + float(i % 10), 1.2f, -9.5f + float(i / 10) * 3},
                                {0.3f, 0.3f, 0.3f}));
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    // One blob for the lower crate, 7 for the cases and 60 for the crowd: 68 in total, with none
    // for the two tiles.
    EXPECT_EQ(plan.shadows.size(), 1 + cases.size() + 60);
    // Finds a blob by x and z, so no two casters may share both. When there is none it returns -1,
    // which lies below the expected heights and so fails the comparison.
    auto surfaceAt = [&](Vec3 at) {
        for (const ShadowInstance& s : plan.shadows)
            if (std::fabs(s.centre[0] - at.x) < 1e-3f && std::fabs(s.centre[2] - at.z) < 1e-3f) return s.centre[1];
        return -1.0f;
    };
    for (const Case& c : cases) EXPECT_NEAR(surfaceAt(c.at), c.surface, 1e-4f) << c.what;
    for (int i = 0; i < 60; ++i)
        EXPECT_NEAR(surfaceAt({-9.5f + float(i % 10), 0, -9.5f + float(i / 10) * 3}), 0.2f, 1e-4f) << "crowd " << i;
}

TEST(FramePlanner, ShadowFadesAndWidensAsTheCasterRises) {
    FramePlanner planner;
    FramePlan plan;
    std::vector<ShadowInstance> s;
    // The sphere has a radius of 0.5, so h is the height of its lowest point above y 0.
    for (float h : {0.0f, 1.0f, 2.0f}) {
        RenderFrame f = Frame();
        f.meshes.push_back(Draw(PrimitiveMesh::Sphere, {0, 0.5f + h, 0}));
        // The same plan is filled again on each pass, and the size check below proves that Build
        // replaces the old shadows instead of adding to them.
        planner.Build(f, plan);
        ASSERT_EQ(plan.shadows.size(), 1u);
        s.push_back(plan.shadows[0]);
    }
    // The fourth element of centre is the blob's strength: it falls with height while the radius
    // grows.
    EXPECT_GT(s[0].centre[3], s[1].centre[3]);
    EXPECT_GT(s[1].centre[3], s[2].centre[3]);
    EXPECT_LT(s[0].radii[0], s[2].radii[0]);
}

TEST(FramePlanner, TextureOffsetsReachTheInstanceAndUnknownPropertiesAreReportedOnce) {
    Log::Capture capture;
    RenderFrame f = Frame();
    MeshDraw crown = Draw(PrimitiveMesh::Sphere, {0, 0, 0});
    crown.material.offsets = {{"_MaskTexture", {0.25f, -0.5f}}, {"_EmissionTex", {0, 0.3f}}, {"_BumpMap", {1, 1}}};
    // Two draws planned twice meet the unknown property four times, yet one log line is expected.
    // The plan must also end with two instances, not four.
    f.meshes = {crown, crown};
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    planner.Build(f, plan);
    ASSERT_EQ(plan.instances.size(), 2u);
    const MeshInstance& i = plan.instances[0];
    EXPECT_FLOAT_EQ(i.masks[0], 0.25f);
    EXPECT_FLOAT_EQ(i.masks[1], -0.5f);
    // The y offset of _EmissionTex lands in the fourth element of masks, after the two values of
    // _MaskTexture.
    EXPECT_FLOAT_EQ(i.masks[3], 0.3f);
    EXPECT_EQ(i.flags[0], 1);
    EXPECT_EQ(i.flags[1], 1);
    EXPECT_EQ(capture.Count("_BumpMap"), 1);
}

TEST(FramePlanner, SpriteTextureOnAMeshMapsIntoTheAtlas) {
    RenderFrame f = Frame();
    MeshDraw note = Draw(PrimitiveMesh::Cube, {0, 0, 0});
    note.material.texture = "icon_cash";
    f.meshes = {note};
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    const SpriteInfo* s = planner.Sprites().Find("icon_cash");
    ASSERT_NE(s, nullptr);
    // The sprite's name is replaced by the shared atlas, so the mesh is drawn with the atlas
    // texture and needs the scale and offset checked below.
    EXPECT_EQ(plan.textures[plan.opaque[0].texture], "#sprites");
    // The scale is the sprite's width and the offset its left edge, so a mesh u from 0 to 1 covers
    // the sprite from uv.x to uv.xMax() and not the whole atlas.
    EXPECT_FLOAT_EQ(plan.instances[0].mainST[0], s->uv.width);
    EXPECT_FLOAT_EQ(plan.instances[0].mainST[2], s->uv.x);
}

TEST(FramePlanner, OverlayItemsFollowTheirPasses) {
    RenderFrame f = Frame();
    WorldSpriteDraw marker;
    f.sprites.push_back(marker);
    LineDraw line;
    line.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}};
    f.lines.push_back(line);
    ParticleSystemDraw glow;
    glow.additive = true;
    glow.particles.resize(5);
    ParticleSystemDraw dust;
    dust.particles.resize(3);
    // The additive system comes first in the list but is expected second in the plan, so the pass
    // decides the order and not the place in the frame.
    f.particles = {glow, dust};
    WorldTextDraw label;
    label.text = "12";
    f.labels.push_back(label);
    UiQuad q;
    q.rect = {0, 0, 10, 10};
    UiText t;
    t.text = "ok";
    t.rect = {0, 0, 50, 20};
    f.ui = {q, t, q};
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    ASSERT_EQ(plan.worldBatches.size(), 1u);
    // Lines and plain particles share one blended call; then additive ones; then labels.
    ASSERT_EQ(plan.effectBatches.size(), 3u);
    EXPECT_EQ(plan.effectBatches[0].pass, OverlayPass::World);
    // Three points make two line segments, and a segment or a particle takes 6 vertices: 12 for
    // the line and 18 for the 3 plain particles, 30 together.
    EXPECT_EQ(plan.effectBatches[0].count, 2 * 6 + 3 * 6);
    EXPECT_EQ(plan.effectBatches[1].pass, OverlayPass::WorldAdditive);
    EXPECT_EQ(plan.effectBatches[1].count, 5 * 6);
    EXPECT_EQ(plan.effectBatches[2].pass, OverlayPass::WorldOnTop);
    // The UI keeps its order: image, text, image are three calls (glyphs use their own
    // shader), while neighbours of one kind share a call.
    ASSERT_EQ(plan.uiBatches.size(), 3u);
    EXPECT_FALSE(plan.uiBatches[0].text);
    EXPECT_TRUE(plan.uiBatches[1].text);
    EXPECT_FALSE(plan.uiBatches[2].text);
    // Neighbouring batches cover adjoining vertex ranges: the text begins exactly where the first
    // image ends.
    EXPECT_EQ(plan.uiBatches[0].first + plan.uiBatches[0].count, plan.uiBatches[1].first);
    const RenderStats& s = planner.Stats();
    // Additive and plain particles are counted together, 5 + 3.
    EXPECT_EQ(s.particles, 8);
    EXPECT_EQ(s.uiQuads, 2);
    EXPECT_EQ(s.uiTexts, 1);
    EXPECT_EQ(s.drawCalls, plan.DrawCalls());
}

TEST(FramePlanner, LineRibbonFacesTheCameraWithItsWidth) {
    RenderFrame f = Frame();
    f.camera.position = {0, 10, 0};
    // Straight down, so the ribbon has to lie flat in the ground plane to face the camera.
    f.camera.rotation = Quat::Euler(90, 0, 0);
    LineDraw line;
    line.points = {{-1, 0, 0}, {1, 0, 0}};
    line.startWidth = line.endWidth = 0.5f;
    f.lines.push_back(line);
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    // One segment drawn as two triangles of three vertices.
    ASSERT_EQ(plan.overlay.size(), 6u);
    // Seen from above, a line along x spreads along z by half its width on each side.
    float zMin = 1e9f, zMax = -1e9f;
    for (const OverlayVertex& v : plan.overlay) {
        EXPECT_NEAR(v.y, 0, 1e-5f);
        zMin = std::min(zMin, v.z);
        zMax = std::max(zMax, v.z);
    }
    EXPECT_NEAR(zMax - zMin, 0.5f, 1e-4f);
}

TEST(FramePlanner, EmptyViewportAndZeroLightAreRepairedWithOneError) {
    Log::Capture capture;
    RenderFrame f = Frame();
    f.width = 0;
    f.light.direction = {0, 0, 0};
    f.meshes.push_back(Draw(PrimitiveMesh::Cube, {0, 0, 0}));
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    planner.Build(f, plan);
    // Two builds of the same bad frame give one error. This is checked before the null renderer
    // plans that frame again below.
    EXPECT_EQ(capture.Count("is empty"), 1);
    EXPECT_EQ(plan.width, 1);
    // A zero vector has no direction to normalise, so the plan falls back to light from straight
    // above.
    EXPECT_EQ(plan.lightDirection, Vec3::Down());
    // The null renderer plans the same when asked, and has no pixels.
    NullRenderer r;
    r.Draw(f);
    EXPECT_EQ(r.LastPlan().width, 1);
    EXPECT_EQ(r.Stats().meshDraws, 1);
    RenderImage img;
    EXPECT_FALSE(r.ReadPixels(img));
}

TEST(FramePlanner, OutOfRangeMeshIdIsSkipped) {
    Log::Capture capture;
    RenderFrame f = Frame();
    MeshDraw d = Draw(PrimitiveMesh::Cube, {0, 0, 0});
    d.mesh = PrimitiveMesh(42);
    f.meshes.push_back(d);
    NullRenderer r;
    r.Draw(f);
    EXPECT_EQ(r.Stats().meshDraws, 0);
    // A refused draw is counted as skipped, so it shows in the statistics as well as in the log.
    EXPECT_EQ(r.Stats().skipped, 1);
    EXPECT_EQ(capture.Count("no built-in mesh"), 1);
}

namespace {
// A quad from 10 to 30 on both axes. Passing nullopt leaves it without a clip, which is not the
// same as an empty clip that hides it.
UiQuad ClippedQuad(std::optional<Rect> clip) {
    UiQuad q;
    q.rect = {10, 10, 20, 20};
    q.clip = clip;
    return q;
}
}  // namespace

TEST(FramePlanner, UiBatchesSplitWhereTheClipChangesAndJoinWhereItStaysTheSame) {
    const Rect a{10, 10, 40, 40}, b{20, 20, 40, 40};
    RenderFrame f = Frame();
    UiText label;
    label.text = "on";
    label.rect = {10, 10, 40, 20};
    label.clip = a;
    // Nine entries make six batches: two quads with clip a, the label with clip a, two without a
    // clip, one with b, one with a, and the last two together. The later quad with clip a cannot
    // join the first two, because that would draw it ahead of the entries between them.
    f.ui = {ClippedQuad(a), ClippedQuad(a), label, ClippedQuad(std::nullopt), ClippedQuad(std::nullopt),
            ClippedQuad(b), ClippedQuad(a), ClippedQuad(Rect{-50, -50, 500, 500}), ClippedQuad(std::nullopt)};
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    struct Want {
        bool text;
        std::optional<PixelRect> clip;
        int quads;  ///< entries in the batch (6 vertices a plain quad)
    };
    const PixelRect pa{10, 10, 40, 40}, pb{20, 20, 40, 40};
    // A clip over the whole frame cuts nothing, so that entry joins its unclipped neighbour.
    const std::vector<Want> want = {{false, pa, 2}, {true, pa, 0}, {false, std::nullopt, 2},
                                    {false, pb, 1}, {false, pa, 1}, {false, std::nullopt, 2}};
    ASSERT_EQ(plan.uiBatches.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const OverlayBatch& batch = plan.uiBatches[i];
        EXPECT_EQ(batch.text, want[i].text) << "batch " << i;
        EXPECT_EQ(batch.clip, want[i].clip) << "batch " << i;
        // Text batches are checked for kind and clip alone, which is why their expected count of
        // quads is 0.
        if (!want[i].text) {
            EXPECT_EQ(batch.count, 6 * want[i].quads) << "batch " << i;
        }
    }
    EXPECT_EQ(planner.Stats().drawCalls, plan.DrawCalls());
}

struct PixelCase {
    const char* what;
    Rect clip;
    std::optional<PixelRect> pixels;  ///< none: the entry is not drawn
};

class UiClipPixels : public ::testing::TestWithParam<PixelCase> {};

// The frame is 100x100.
TEST_P(UiClipPixels, AClipKeepsToThePixelsWhoseCentresItHolds) {
    Log::Capture capture;
    RenderFrame f = Frame();
    f.ui = {ClippedQuad(GetParam().clip)};
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    if (!GetParam().pixels) {
        EXPECT_TRUE(plan.uiBatches.empty());
        // A clip without pixels must leave no vertices behind either, not just no batch.
        EXPECT_TRUE(plan.overlay.empty());
        return;
    }
    ASSERT_EQ(plan.uiBatches.size(), 1u);
    EXPECT_EQ(plan.uiBatches[0].clip, GetParam().pixels);
    EXPECT_EQ(planner.Stats().uiQuads, 1);
}

// Fractional runs from 10.5 to 40.7 in x and holds the centres 10.5 to 40.5, so 31 pixels from 10.
// In y it runs from 20.6 to 60.4 and holds 21.5 to 59.5, so 39 pixels from 21. BetweenPixelCentres
// runs from 10.6 to 11.4 and misses both 10.5 and 11.5. PastTheFrame is cut to the frame, which
// leaves 0 to 30 and 90 to 100.
INSTANTIATE_TEST_SUITE_P(
    Clips, UiClipPixels,
    ::testing::Values(PixelCase{"Whole", {10, 20, 30, 40}, PixelRect{10, 20, 30, 40}},
                      // Pixel 10 has its centre at 10.5: inside from 10.5, outside from 10.6.
                      PixelCase{"Fractional", {10.5f, 20.6f, 30.2f, 39.8f}, PixelRect{10, 21, 31, 39}},
                      PixelCase{"PastTheFrame", {-20, 90, 50, 1e30f}, PixelRect{0, 90, 30, 10}},
                      PixelCase{"NoWidth", {10, 10, 0, 50}, std::nullopt},
                      PixelCase{"BetweenPixelCentres", {10.6f, 10, 0.8f, 50}, std::nullopt},
                      PixelCase{"OutsideTheFrame", {120, 10, 50, 50}, std::nullopt},
                      PixelCase{"NotANumber", {std::nanf(""), 10, 50, 50}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(FramePlanner, ABadClipIsReportedOnce) {
    Log::Capture capture;
    RenderFrame f = Frame();
    f.ui = {ClippedQuad(Rect{0, 0, INFINITY, 10}), ClippedQuad(Rect{0, 0, 10, 10})};
    FramePlanner planner;
    FramePlan plan;
    planner.Build(f, plan);
    planner.Build(f, plan);
    EXPECT_EQ(capture.Count("non-finite clip"), 1);
    // Still 1 after two builds, so the statistics describe the latest Build and do not add up,
    // unlike the log, where the error appears once for both.
    EXPECT_EQ(planner.Stats().skipped, 1);
    EXPECT_EQ(planner.Stats().uiQuads, 1);  // the good one still draws
}

TEST(FramePlanner, AClippedLabelKeepsItsLayoutWhileItsClipChanges) {
    // A label in a panel that grows every frame: its clip changes, its glyphs do not.
    RenderFrame f = Frame();
    UiText t;
    t.text = "Sound";
    t.label = 7;
    t.rect = {10, 40, 80, 20};
    t.fontSize = 16;
    // Shared by the four frames, because the layout kept from the first one lives in the planner.
    FramePlanner planner;
    FramePlan plan;
    std::vector<float> firstXs;
    for (int frame = 0; frame < 4; ++frame) {
        // The right edge moves through 30, 50, 70 and 90, so the cut differs on every frame while
        // the text, rect and font size stay the same.
        t.clip = Rect{0, 0, 30.0f + 20.0f * float(frame), 100};
        f.ui = {t};
        planner.Build(f, plan);
        // One layout on the first frame and none later: a change of clip must not count as a
        // change of text.
        EXPECT_EQ(planner.Stats().textLayouts, frame == 0 ? 1 : 0) << "frame " << frame;
        ASSERT_EQ(plan.uiBatches.size(), 1u);
        EXPECT_EQ(plan.uiBatches[0].clip->width, 30 + 20 * frame);
        std::vector<float> xs;
        for (int i = plan.uiBatches[0].first; i < plan.uiBatches[0].first + plan.uiBatches[0].count; ++i)
            xs.push_back(plan.overlay[size_t(i)].x);
        if (frame == 0) firstXs = xs;
        // Comparing the whole list also compares its length, so glyphs beyond the narrow first
        // clip are in the plan from the start and are cut when drawn.
        EXPECT_EQ(xs, firstXs) << "the glyphs stay where they are; only the cut moves";
    }
}
