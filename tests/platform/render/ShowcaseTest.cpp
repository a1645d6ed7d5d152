// A small cafe corner with every kind of draw, looked at as a picture: it is how the look of
// the renderer is judged, and it checks that the pieces land where a player expects them.
#include <gtest/gtest.h>

#include <string>

#include "GlTestContext.h"

namespace {

// A whole RenderFrame is filled in by hand, without game objects or components, drawn through a GL
// context and saved as a picture. Small helpers append props to the frame they are given, and the
// scene function places them along with the sprites, lines, particles, labels and HUD. The test
// then compares the renderer's counts with what the scene put in. Adding or removing items can
// therefore change the counts expected at the end.
Color Rgb(int r, int g, int b) { return Color::FromBytes(r, g, b); }

// Appends one plain coloured mesh. It casts a shadow unless told otherwise, as the fruit and the
// table legs are.
void Add(RenderFrame& f, PrimitiveMesh mesh, Vec3 pos, Vec3 scale, Color color, Quat rot = Quat::Identity(),
         bool shadow = true) {
    MeshDraw d;
    d.mesh = mesh;
    d.world = Mat4::TRS(pos, rot, scale);
    d.material.color = color;
    d.castsShadow = shadow;
    f.meshes.push_back(d);
}

// The position is the point on the floor; body and head are stacked above it.
void Person(RenderFrame& f, Vec3 at, Color apron, Color skin) {
    Add(f, PrimitiveMesh::Capsule, at + Vec3{0, 0.75f, 0}, {0.7f, 0.75f, 0.7f}, apron);
    Add(f, PrimitiveMesh::Sphere, at + Vec3{0, 1.75f, 0}, {0.55f, 0.55f, 0.55f}, skin);
}

void Tree(RenderFrame& f, Vec3 at, Vec2 maskOffset) {
    Add(f, PrimitiveMesh::Cylinder, at + Vec3{0, 0.6f, 0}, {0.3f, 0.6f, 0.3f}, Rgb(120, 84, 56));
    MeshDraw crown;
    crown.mesh = PrimitiveMesh::Sphere;
    crown.world = Mat4::TRS(at + Vec3{0, 1.8f, 0}, Quat::Identity(), {1.7f, 1.5f, 1.7f});
    crown.material.color = Rgb(52, 112, 64);
    // The offset belongs to this crown's own material, so each tree can show a different mask
    // position.
    crown.material.offsets.push_back({"_MaskTexture", maskOffset});
    f.meshes.push_back(crown);
    for (int i = 0; i < 5; ++i) {
        // 1.256 is about a fifth of a full turn, so the five spheres sit evenly around the crown
        // at a radius of 0.8. The doubled angle moves their height within 0.3 of 1.6.
        float a = i * 1.256f;
        Add(f, PrimitiveMesh::Sphere, at + Vec3{std::sin(a) * 0.8f, 1.6f + 0.3f * std::cos(a * 2), std::cos(a) * 0.8f},
            {0.22f, 0.28f, 0.22f}, Rgb(214, 52, 48), Quat::Identity(), false);
    }
}

void Cup(RenderFrame& f, Vec3 at, float fill) {
    MeshDraw d;
    d.mesh = PrimitiveMesh::Cylinder;
    d.world = Mat4::TRS(at + Vec3{0, 0.2f, 0}, Quat::Identity(), {0.3f, 0.2f, 0.3f});
    d.material.color = Rgb(250, 248, 244);
    d.material.emission = Rgb(120, 66, 34);
    // A fill of 0.5 means no shift. The fuller cup at 0.8 gets -0.3 and the emptier one at 0.3
    // gets 0.2.
    d.material.offsets.push_back({"_EmissionTex", {0, 0.5f - fill}});
    f.meshes.push_back(d);
}

RenderFrame CafeScene() {
    RenderFrame f;
    f.width = 540;
    f.height = 960;
    f.camera.position = {0, 13.8f, -5.6f};
    f.camera.rotation = Quat::Euler(50, 0, 0);
    // Floor: a wood start tile and a tiled area, mapped by world position.
    MeshDraw floor;
    floor.mesh = PrimitiveMesh::Cube;
    // Centred at -0.1 and 0.2 thick, so the top is at height 0, where everything else stands. It
    // covers z from -4 to 10, and the tiled area takes over from 10 to 22 without overlap.
    floor.world = Mat4::TRS({0, -0.1f, 3}, Quat::Identity(), {12, 0.2f, 14});
    floor.material.color = Color::White();
    floor.material.texture = "wood";
    floor.material.worldMapped = true;
    floor.material.tiling = {0.25f, 0.25f};
    f.meshes.push_back(floor);
    // Copied once the floor is complete, so it takes over the world mapping and tiling. Only the
    // matrix and the texture differ.
    MeshDraw tiles = floor;
    tiles.world = Mat4::TRS({0, -0.1f, 16}, Quat::Identity(), {12, 0.2f, 12});
    tiles.material.texture = "tiles";
    f.meshes.push_back(tiles);

    // Counter, coffee machine, roaster.
    Add(f, PrimitiveMesh::Cube, {-2.5f, 0.5f, 5}, {3.5f, 1, 1}, Rgb(170, 110, 72));
    Add(f, PrimitiveMesh::Cube, {2.5f, 0.8f, 9}, {1.4f, 1.6f, 1.0f}, Rgb(206, 48, 44));
    // Spans z from 8.4 to 8.5 and so sits right on the machine's front face, which is at 9 - 0.5.
    Add(f, PrimitiveMesh::Cube, {2.5f, 1.2f, 8.45f}, {1.0f, 0.5f, 0.1f}, Rgb(214, 220, 226));
    Add(f, PrimitiveMesh::Cylinder, {-3, 0.9f, 11}, {1.2f, 0.9f, 1.2f}, Rgb(196, 112, 62));
    Add(f, PrimitiveMesh::Cone, {-3, 2.1f, 11}, {1.0f, 0.6f, 1.0f}, Rgb(176, 98, 52));

    Tree(f, {-4, 0, 15}, {0, 0});
    Tree(f, {-1, 0, 17}, {0, 2});
    Tree(f, {3.5f, 0, 16}, {0, -0.3f});

    // Tables with cups.
    for (float x : {-1.0f, 3.5f}) {
        Add(f, PrimitiveMesh::Cylinder, {x, 0.8f, 2.5f}, {1.6f, 0.05f, 1.6f}, Rgb(236, 226, 210));
        Add(f, PrimitiveMesh::Cylinder, {x, 0.4f, 2.5f}, {0.2f, 0.4f, 0.2f}, Rgb(90, 70, 60), Quat::Identity(), false);
        // 0.85 is the centre of the table top, 0.8, plus its y scale of 0.05.
        Cup(f, {x - 0.3f, 0.85f, 2.5f}, 0.8f);
        Cup(f, {x + 0.3f, 0.85f, 2.5f}, 0.3f);
    }
    // A stack of brown beans and a pile of notes.
    for (int i = 0; i < 8; ++i)
        Add(f, PrimitiveMesh::Sphere, {1.2f + (i % 4) * 0.3f, 0.12f + (i / 4) * 0.22f, 6.5f}, {0.26f, 0.2f, 0.3f},
            Rgb(128, 74, 40));
    // Notes 0.06 thick at steps of 0.07 leave a gap of 0.01, so no two faces lie in the same
    // plane.
    for (int i = 0; i < 6; ++i)
        Add(f, PrimitiveMesh::Cube, {-4.2f, 0.03f + i * 0.07f, 1.5f}, {0.9f, 0.06f, 0.45f}, Rgb(98, 176, 90));

    Person(f, {0, 0, 0.5f}, Rgb(50, 120, 220), Rgb(240, 200, 170));
    Person(f, {-2.5f, 0, 6.3f}, Rgb(60, 160, 80), Rgb(200, 150, 120));
    Person(f, {4.5f, 0, 1.2f}, Rgb(220, 150, 60), Rgb(250, 215, 185));

    // A ground marker where the player should go, and a line to it.
    WorldSpriteDraw marker;
    marker.sprite = "rounded_rect_outline";
    marker.color = Color{1, 1, 1, 0.9f};
    // Turned to face up and lifted 0.02 above the floor, so the two surfaces do not compete for
    // the same depth.
    marker.world = Mat4::TRS({2.5f, 0.02f, 6.5f}, Quat::Euler(90, 0, 0), Vec3::One());
    marker.size = {2.2f, 2.2f};
    f.sprites.push_back(marker);
    LineDraw line;
    line.points = {{0, 0.3f, 1.2f}, {1.2f, 0.3f, 3.8f}, {2.5f, 0.3f, 5.4f}};
    line.startWidth = 0.15f;
    line.endWidth = 0.05f;
    line.startColor = Color{1, 1, 1, 0.9f};
    line.endColor = Color{1, 1, 1, 0.2f};
    f.lines.push_back(line);

    ParticleSystemDraw burst;
    burst.additive = true;
    for (int i = 0; i < 24; ++i) {
        // 0.2618 is a full turn divided by 24, so the particles form a closed ring around the
        // roaster. The tripled angle makes its height rise and fall three times.
        float a = i * 0.2618f;
        burst.particles.push_back({{-3 + std::cos(a) * 1.4f, 2.6f + std::sin(a * 3) * 0.3f, 11 + std::sin(a) * 1.4f},
                                   0.35f, Color{1, 0.85f, 0.4f, 0.8f}, 0});
    }
    f.particles.push_back(burst);

    WorldTextDraw price;
    price.text = "$30";
    price.position = {-3, 3.6f, 11};
    price.size = 0.8f;
    f.labels.push_back(price);

    // HUD: cash counter top-left, settings gear top-right, an unlock ring, a panel.
    UiQuad panel;
    // The HUD is measured from the bottom left: this panel ends at 940 of 960, close to the top
    // edge.
    panel.rect = {20, 880, 190, 60};
    panel.sprite = "rounded_rect";
    panel.sliced = true;
    panel.color = Color{1, 1, 1, 0.92f};
    f.ui.push_back(panel);
    UiQuad cash;
    cash.rect = {30, 890, 60, 40};
    cash.sprite = "icon_cash";
    f.ui.push_back(cash);
    UiText amount;
    amount.text = "1,250";
    amount.rect = {100, 885, 100, 50};
    amount.fontSize = 36;
    amount.alignX = TextAlignX::Left;
    amount.color = Rgb(60, 44, 36);
    f.ui.push_back(amount);
    UiQuad gear;
    gear.rect = {460, 880, 60, 60};
    gear.sprite = "icon_gear";
    gear.color = Rgb(250, 250, 250);
    UiQuad gearBack = gear;
    gearBack.sprite = "circle";
    gearBack.rect = {455, 875, 70, 70};
    gearBack.color = Rgb(90, 70, 60);
    // Copied from the gear but added before it, so the circle comes first in the list. It is 5
    // larger on every side.
    f.ui.push_back(gearBack);
    f.ui.push_back(gear);
    UiQuad ringBack;
    ringBack.rect = {230, 140, 80, 80};
    ringBack.sprite = "ring";
    ringBack.color = Color{1, 1, 1, 0.35f};
    f.ui.push_back(ringBack);
    // Lies exactly over the faint full ring and shows 65 percent of the turn, starting at the top.
    UiQuad ring = ringBack;
    ring.color = Rgb(255, 214, 90);
    ring.fill = FillMethod::Radial360;
    ring.fillOrigin = FillOrigin::Top;
    ring.fillAmount = 0.65f;
    f.ui.push_back(ring);
    UiText hint;
    hint.text = "Tap and drag to move";
    hint.rect = {20, 40, 500, 60};
    hint.fontSize = 34;
    hint.outline = true;
    hint.outlineWidth = 3;
    f.ui.push_back(hint);
    for (int i = 0; i < 3; ++i) {
        UiQuad icon;
        // Steps of 80 with icons 64 wide leave gaps of 16. The float literal keeps the sum a
        // float, as braces do not accept a narrowing from int.
        icon.rect = {160.0f + i * 80, 760, 64, 64};
        icon.sprite = i == 0 ? "icon_bean_red" : i == 1 ? "icon_bean_brown" : "icon_cup";
        f.ui.push_back(icon);
    }
    return f;
}

}  // namespace

TEST(Showcase, CafeCornerDrawsEveryKindOfItemInFewCalls) {
    REQUIRE_GL();
    RenderFrame f = CafeScene();
    RenderImage img = gl.DrawAndRead(f);
    // Saved before the counts are checked, so the picture is there to look at even when one of
    // them is off.
    ASSERT_TRUE(img.SavePng(::testing::TempDir() + "render_showcase.png"));
    RenderStats s = gl.renderer->Stats();
    EXPECT_EQ(s.meshDraws, int(f.meshes.size()));
    // The scene holds 56 meshes, so staying under 20 calls is possible only if equal shapes are
    // drawn together.
    EXPECT_LT(s.drawCalls, 20);
    EXPECT_GT(s.shadows, 10);
    // The amount and the hint. The price floats in the world and is counted as a label.
    EXPECT_EQ(s.uiTexts, 2);
    EXPECT_EQ(s.labels, 1);
}
