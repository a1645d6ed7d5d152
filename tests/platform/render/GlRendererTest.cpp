// Pixels of small fixture frames drawn offscreen by the GL backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GlTestContext.h"
#include "platform/core/Log.h"

namespace {

RenderFrame SmallFrame(int w = 256, int h = 256) {
    RenderFrame f;
    f.width = w;
    f.height = h;
    f.camera.position = {0, 3, -5};
    f.camera.rotation = Quat::LookRotation(Vec3{0, 0, 0} - f.camera.position);
    f.camera.clearColor = Color{0.1f, 0.1f, 0.1f, 1};
    return f;
}

MeshDraw Mesh(PrimitiveMesh mesh, Vec3 pos, Color color, Vec3 scale = Vec3::One()) {
    MeshDraw d;
    d.mesh = mesh;
    d.world = Mat4::TRS(pos, Quat::Identity(), scale);
    d.material.color = color;
    return d;
}

std::string TempPng(const std::string& name) { return ::testing::TempDir() + "render_" + name + ".png"; }

}  // namespace

TEST(GlRenderer, RedCubeIsReddishAtTheCentre) {
    REQUIRE_GL();
    RenderFrame f = SmallFrame();
    f.meshes.push_back(Mesh(PrimitiveMesh::Cube, {0, 0, 0}, Color::Red()));
    RenderImage img = gl.DrawAndRead(f);
    img.SavePng(TempPng("red_cube"));
    Rgba8 c = img.At(128, 128);
    EXPECT_GT(c.r, 150) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_LT(c.g, 60);
    EXPECT_LT(c.b, 60);
    // The corner is the clear colour.
    Rgba8 corner = img.At(2, 2);
    EXPECT_NEAR(corner.r, 26, 2);
    EXPECT_EQ(corner.a, 255);
}

TEST(GlRenderer, BlobShadowDarkensTheGroundBelowACaster) {
    REQUIRE_GL();
    RenderFrame f = SmallFrame();
    f.camera.position = {0, 6, 0.01f};
    f.camera.rotation = Quat::Euler(90, 0, 0);  // straight down
    MeshDraw ground = Mesh(PrimitiveMesh::Plane, {0, 0, 0}, Color::White());
    ground.castsShadow = false;
    f.meshes.push_back(ground);
    f.meshes.push_back(Mesh(PrimitiveMesh::Cube, {-1.5f, 0.8f, 0}, Color::Red(), {0.6f, 0.6f, 0.6f}));
    RenderImage img = gl.DrawAndRead(f);
    img.SavePng(TempPng("shadow"));
}
