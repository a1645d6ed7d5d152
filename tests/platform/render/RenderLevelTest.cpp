// Render components written in level files: read, drawn, copied from templates, and bad
// values reported with their path before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data/Levels.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/RenderService.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextLabel3D.h"
#include "support/EngineTest.h"
#include "support/LevelFolder.h"

namespace fs = std::filesystem;

namespace {

// The tests write level JSON into a folder of their own, have Levels read it, and compare the
// result with the last rendered frame or with the list of reported problems. The fixture lays down
// what they share: settings, two materials, one template and an empty first scene. Each test adds
// its own shop.json before the level is opened or checked. Frame contents are read only after a
// frame has run, because loading a scene alone does not draw it.
const char* kMaterials = R"({"assets": [
  {"type": "Material", "name": "Wood", "texture": "wood", "tiling": [0.5, 0.5], "worldMapped": true, "color": "#f0e0c0"},
  {"type": "Material", "name": "Glow", "color": [1, 1, 1], "emission": [0.5, 0.4, 0.1], "unlit": true}
]})";

// The crate links to Wood and also sets its own red, so a copy of it can show both the shared
// texture and the inline override.
const char* kCrate = R"({"name": "Crate", "components": [
  {"type": "MeshRenderer", "mesh": "Cube", "material": {"asset": "Wood"}, "color": "#ff0000"}]})";

class RenderLevelTest : public EngineTest, protected LevelFolder {
protected:
    // The engine base comes first, then input and the renderer are put back to their defaults so
    // that nothing carries over from an earlier test. The folder has to exist before the files are
    // written.
    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
        RenderService::SetRenderer(nullptr);
        MakeLevelFolder("render-levels");
        // The order of the scenes matters: LoadScene(1) below means shop.json, while index 0 is
        // the empty boot scene.
        Write("settings.json", R"({"layers": ["Default"], "scenes": ["boot.json", "shop.json"]})");
        Write("assets/materials.json", kMaterials);
        Write("templates/Crate.json", kCrate);
        Write("boot.json", R"({"objects": []})");
    }
    // Levels are closed before the engine goes down, and the folder goes last, when nothing opened
    // from it is in use any more.
    void TearDown() override {
        Levels::Close();
        EngineTest::TearDown();
        RemoveLevelFolder();
    }
};

}  // namespace

TEST_F(RenderLevelTest, ALevelsRenderComponentsReachTheFrame) {
    Write("shop.json", R"({"objects": [
      {"name": "Floor", "transform": {"position": [0, -0.1, 0], "scale": [20, 0.2, 20]},
       "components": [{"type": "MeshRenderer", "material": {"asset": "Wood"}, "castShadows": false}]},
      {"name": "Lamp", "transform": {"position": [0, 2, 0]},
       "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": {"asset": "Glow"}, "tiling": [2, 1]}]},
      {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 10, -8], "rotation": [50, 0, 0]},
       "components": [{"type": "Camera", "fieldOfView": 45, "clearColor": "#102030"}]},
      {"name": "Sun", "transform": {"rotation": [90, 0, 0]}, "components": [{"type": "Light", "intensity": 0.7}]},
      {"name": "Marker", "components": [{"type": "SpriteRenderer", "sprite": "ring", "size": [2, 2], "sliced": true}]},
      {"name": "Price", "components": [{"type": "TextLabel3D", "text": "$30", "size": 0.4}]},
      {"name": "Sparks", "components": [{"type": "ParticleEffect", "burstCount": 6, "emissionRate": 0,
        "shape": "Sphere", "startColor": "#ffd080", "looping": false}]},
      {"name": "Rope", "components": [{"type": "LineRenderer", "points": [[0, 0, 0], [1, 1, 1]]}]},
      {"name": "Tail", "components": [{"type": "TrailEffect", "time": 0.5}]},
      {"template": "Crate", "name": "Crate A", "transform": {"position": [3, 0.5, 0]}}
    ]})");
    ASSERT_TRUE(Levels::Open(dir.string())) << Joined(Levels::Problems());
    ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());
    Frames(1);

    const RenderFrame& f = RenderService::LastFrame();
    // Floor, Lamp and Crate A. The other drawn components land in lists of their own, which are
    // checked further down.
    ASSERT_EQ(f.meshes.size(), 3u);
    int wood = 0, glow = 0, red = 0;
    // Draws are told apart by what their material holds and not by index, so the test does not
    // depend on the order of the list.
    for (const MeshDraw& d : f.meshes) {
        if (d.material.texture == "wood") {
            ++wood;
            EXPECT_TRUE(d.material.worldMapped);
            EXPECT_EQ(d.material.tiling, Vec2(0.5f, 0.5f));
        }
        if (d.material.unlit) {
            ++glow;
            EXPECT_EQ(d.mesh, PrimitiveMesh::Sphere);
            EXPECT_EQ(d.material.tiling, Vec2(2, 1)) << "the inline tiling wins over the material's";
            EXPECT_FLOAT_EQ(d.material.emission.g, 0.4f);
        }
        // Adds 1 for a match. Wood's own colour is #f0e0c0, so the floor does not count even
        // though it shares the material with the crate.
        red += d.material.color == Color::Red();
    }
    EXPECT_EQ(wood, 2) << "the floor and the crate copy share the Wood material";
    EXPECT_EQ(glow, 1);
    EXPECT_EQ(red, 1) << "the crate's inline colour";

    ASSERT_NE(Camera::Main(), nullptr);
    EXPECT_FLOAT_EQ(f.camera.fieldOfView, 45.0f);
    // A pitch of 90 degrees turns the forward axis from +z to straight down. The tolerance covers
    // rounding in the rotation.
    EXPECT_NEAR(f.light.direction.y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(f.light.intensity, 0.7f);
    ASSERT_EQ(f.sprites.size(), 1u);
    EXPECT_EQ(f.sprites[0].sprite, "ring");
    ASSERT_EQ(f.labels.size(), 1u);
    EXPECT_EQ(f.labels[0].text, "$30");
    ASSERT_EQ(f.particles.size(), 1u);
    // The emission rate is 0, so all six particles come from the burst.
    EXPECT_EQ(f.particles[0].particles.size(), 6u);
    EXPECT_EQ(f.lines.size(), 1u) << "the rope; the trail has not moved";
}

TEST_F(RenderLevelTest, CopiesOfATemplateShareItsMaterialButNotEachOthersPrivateOnes) {
    Write("shop.json", R"({"objects": []})");
    ASSERT_TRUE(Levels::Open(dir.string())) << Joined(Levels::Problems());
    GameObject* crate = Levels::Template("Crate");
    ASSERT_NE(crate, nullptr);
    auto* a = Instantiate(crate)->GetComponent<MeshRenderer>();
    // The offset goes on before the second copy is made from this one. In the other order the test
    // could not tell whether a copy takes the private material along.
    a->material()->SetTextureOffset("_MainTex", {0.5f, 0});
    auto* b = Instantiate(a->gameObject())->GetComponent<MeshRenderer>();
    EXPECT_EQ(b->sharedMaterial(), Levels::Get<Material>("Wood"));
    // The inline red has to survive two steps: template to first copy, and first copy to second.
    EXPECT_EQ(b->color, Color::Red());
    EXPECT_FALSE(b->HasPrivateMaterial()) << "a copy starts from the shared material, without the offsets";
    Frames(1);
    int offset = 0;
    // Adds 1 for a draw that carries at least one offset, so a total of 1 means the second copy is
    // drawn without any.
    for (const MeshDraw& d : RenderService::LastFrame().meshes) offset += !d.material.offsets.empty();
    EXPECT_EQ(offset, 1);
}

TEST_F(RenderLevelTest, BadRenderValuesAreReportedWithTheirPath) {
    // One faulty components array and the fragments its report must contain. The name only labels
    // failures.
    struct Case {
        const char* name;
        const char* components;
        std::vector<const char*> expect;
    } cases[] = {
        {"mesh name", R"([{"type": "MeshRenderer", "mesh": "Teapot"}])",
         {"/components/0/mesh: expected one of Cube, Sphere, Cylinder, Capsule, Cone, Plane, Quad"}},
        {"inline look", R"([{"type": "MeshRenderer", "texture": "marble", "tiling": [0, 1], "color": "red"}])",
         {"/components/0: unknown texture \"marble\"", "/components/0: tiling must be > 0", "/components/0/color: expected"}},
        {"missing material", R"([{"type": "MeshRenderer", "material": {"asset": "Stone"}}])",
         {"/components/0/material: link to a missing asset \"Stone\""}},
        {"particles", R"([{"type": "ParticleEffect", "lifetime": 0, "shape": "Ring", "sprite": "confetti", "angle": 200}])",
         {"/components/0/shape: expected one of Cone, Sphere", "lifetime must be > 0", "unknown sprite \"confetti\"",
          "angle must be in 0..180"}},
        {"sprite and label", R"([{"type": "SpriteRenderer", "sprite": "star", "pixelsPerUnit": 0},
                                 {"type": "TextLabel3D", "size": -1}])",
         {"/components/0: unknown sprite \"star\"", "/components/0: pixelsPerUnit must be > 0",
          "/components/1: size must be > 0"}},
        {"camera", R"([{"type": "Camera", "fieldOfView": 0, "nearClip": 5, "farClip": 1}])",
         {"fieldOfView must be in 1..179", "needs 0 < nearClip < farClip"}},
    };
    for (const auto& c : cases) {
        Write("shop.json", std::string(R"({"objects": [{"name": "X", "components": )") + c.components + "}]}");
        // No level is opened and no scene is loaded here, so the report has to come from the check
        // of the file alone.
        auto problems = Levels::Check((dir / "shop.json").string());
        std::string all = Joined(problems);
        // Fragments are searched for anywhere in the joined text, so an entry may start in the
        // middle of a path or leave the path out.
        for (const char* e : c.expect) EXPECT_NE(all.find(e), std::string::npos) << c.name << ": wanted " << e << "\n" << all;
        // The count must match as well, which catches extra or repeated reports. The particles
        // case, for example, has four bad values and must give exactly four problems.
        EXPECT_EQ(problems.size(), c.expect.size()) << c.name << "\n" << all;
    }
}
