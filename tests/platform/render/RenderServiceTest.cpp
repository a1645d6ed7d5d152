// The render service: what the world's render components put into each frame, the
// contributors after them, and the null renderer that counts it all in headless runs.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/RenderService.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextLabel3D.h"
#include "platform/render/TrailEffect.h"
#include "support/EngineTest.h"
#include "support/VecExpect.h"

namespace {

// The tests build small worlds in code, run frames, and read back either the frame the service
// gathered or the counts and plan of the null renderer. The fixture gives them a fixed screen
// size, the default renderer and short helpers for making nodes. A change to a component or node
// shows in the frame only after another call of Frames, so the tests alternate between changing,
// running and checking. The camera projection cases reuse the same fixture with a table of values
// worked out by hand.
class RenderServiceTest : public EngineTest {
protected:
    // The base is set up first. Tests that need another screen size set it themselves before
    // running their frames.
    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
        Input::SetScreenSize(540, 960);
        RenderService::SetRenderer(nullptr);
    }
    // Input is global state that a test may have changed, so it is reset on the way out as well as
    // on the way in.
    void TearDown() override {
        EngineTest::TearDown();
        Input::Reset();
    }
    // Gives a reference to the service's own frame and no copy, so the tests ask again after each
    // run of Frames.
    static const RenderFrame& Frame() { return RenderService::LastFrame(); }
    // The position is local to the parent. Without a parent it is the world position.
    static GameObject* Node(const std::string& name, Vec3 position = {}, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        go->transform()->SetLocalPosition(position);
        return go;
    }
};

// Records the order contributors are called in.
struct Recorder : IRenderContributor {
    std::string name;
    // Not owned. Several recorders share one log, which is what makes their order visible, and it
    // must outlive them.
    std::vector<std::string>* log;
    // When set, this contributor is taken out of the service from inside Contribute, while the
    // frame is still being put together.
    IRenderContributor* removeOnCall = nullptr;
    Recorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    // Logs first and removes last. Each call adds exactly one quad, so the length of the UI list
    // equals the number of recorders called.
    void Contribute(RenderFrame& frame) override {
        log->push_back(name);
        UiQuad q;
        q.rect = {0, 0, 10, 10};
        frame.ui.push_back(q);
        if (removeOnCall) RenderService::RemoveContributor(removeOnCall);
    }
};

}  // namespace

TEST_F(RenderServiceTest, AMeshRendererDrawsWithItsWorldMatrixAndColour) {
    GameObject* parent = Node("Shelf", {2, 0, 3});
    parent->transform()->SetLocalRotation(Quat::Euler(0, 90, 0));
    parent->transform()->SetLocalScale({2, 2, 2});
    // Traced through the parent: {1, 0.5, 0} doubled is {2, 1, 0}, the quarter turn makes it {0,
    // 1, -2}, and adding {2, 0, 3} gives {2, 1, 1}, the origin checked below.
    GameObject* cup = Node("Cup", {1, 0.5f, 0}, parent->transform());
    auto* r = cup->AddComponent<MeshRenderer>();
    r->mesh = PrimitiveMesh::Cylinder;
    r->color = Color{0.9f, 0.2f, 0.1f, 1};
    r->castShadows = false;
    Frames(1);

    ASSERT_EQ(Frame().meshes.size(), 1u);
    const MeshDraw& d = Frame().meshes[0];
    EXPECT_EQ(d.mesh, PrimitiveMesh::Cylinder);
    EXPECT_FALSE(d.castsShadow);
    EXPECT_EQ(d.material.color, (Color{0.9f, 0.2f, 0.1f, 1}));
    // The mesh's own origin lands where the hierarchy puts the node: parent turned a
    // quarter right (local +x becomes world -z) and doubled.
    ExpectNear(d.world.MultiplyPoint3x4({0, 0, 0}), {2, 1, 1});
    // One metre up the mesh is two metres in the world.
    ExpectNear(d.world.MultiplyVector({0, 1, 0}), {0, 2, 0});
}

TEST_F(RenderServiceTest, OnlyEnabledRenderersOfActiveObjectsAreDrawn) {
    GameObject* a = Node("A");
    GameObject* b = Node("B");
    auto* ra = a->AddComponent<MeshRenderer>();
    b->AddComponent<MeshRenderer>();
    Frames(1);
    EXPECT_EQ(Frame().meshes.size(), 2u);
    // One object is hidden through its active flag and the other through its component's enabled
    // flag, so a count of 0 needs both switches to work.
    b->SetActive(false);
    ra->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(Frame().meshes.size(), 0u);
    b->SetActive(true);
    Frames(1);
    EXPECT_EQ(Frame().meshes.size(), 1u);
    // B is destroyed while it is being drawn. With A switched on again the count must be 1; a
    // renderer left behind by B would make it 2.
    GameObject::DestroyImmediate(b);
    ra->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Frame().meshes.size(), 1u);
}

TEST_F(RenderServiceTest, InlineFieldsOverrideTheSharedMaterialAndTheRestFollowsIt) {
    // The renderers keep a pointer to this material, so it has to stay alive for the frames run
    // here.
    Material wood;
    wood.SetName("Wood");
    wood.texture = "wood";
    wood.color = Color{0.8f, 0.7f, 0.5f, 1};
    auto* plain = Node("Plain")->AddComponent<MeshRenderer>();
    auto* tinted = Node("Tinted")->AddComponent<MeshRenderer>();
    plain->SetSharedMaterial(&wood);
    tinted->SetSharedMaterial(&wood);
    tinted->color = Color::Red();
    wood.tiling = {0.5f, 0.5f};  // changes of the shared material show on every user
    Frames(1);

    ASSERT_EQ(Frame().meshes.size(), 2u);
    for (const MeshDraw& d : Frame().meshes) {
        EXPECT_EQ(d.material.texture, "wood");
        EXPECT_EQ(d.material.tiling, Vec2(0.5f, 0.5f));
    }
    int red = 0;
    // Both renderers use the same material, so one red draw shows that the override stayed on its
    // renderer and did not leak into the shared colour.
    for (const MeshDraw& d : Frame().meshes) red += d.material.color == Color::Red();
    EXPECT_EQ(red, 1);
}

TEST_F(RenderServiceTest, PrivateMaterialCopiesKeepTheirOffsetsToThemselves) {
    Material crown;
    crown.SetName("Crown");
    crown.color = Color{0.2f, 0.45f, 0.25f, 1};
    auto* shaken = Node("Shaken")->AddComponent<MeshRenderer>();
    auto* still = Node("Still")->AddComponent<MeshRenderer>();
    shaken->SetSharedMaterial(&crown);
    still->SetSharedMaterial(&crown);
    // Set before the first call of material(), because the private copy takes over the inline
    // overrides when it is made.
    shaken->emission = Color{0.1f, 0, 0, 1};

    // The first call makes the copy. Later calls return the same pointer, so callers may change it
    // step by step.
    Material* own = shaken->material();
    ASSERT_NE(own, &crown);
    EXPECT_EQ(shaken->material(), own) << "made once, then kept";
    EXPECT_EQ(shaken->sharedMaterial(), &crown);
    EXPECT_EQ(own->color, crown.color);
    EXPECT_EQ(own->emission, (Color{0.1f, 0, 0, 1})) << "the copy starts with the inline overrides";
    own->SetTextureOffset("_MaskTexture", {0, 0.3f});
    own->SetTextureOffset("_MaskTexture", {0, 0.4f});  // set again: replaced, not added
    Frames(1);

    EXPECT_FALSE(crown.HasTextureOffset("_MaskTexture"));
    EXPECT_FALSE(still->HasPrivateMaterial());
    ASSERT_EQ(Frame().meshes.size(), 2u);
    int withMask = 0;
    for (const MeshDraw& d : Frame().meshes) {
        // Skips the draw of the renderer that still uses the shared material, so the loop does not
        // rely on the order of the draws.
        if (d.material.offsets.empty()) continue;
        ++withMask;
        // The property was set twice, so a size of 1 with the value 0.4 shows that the second call
        // replaced the first.
        ASSERT_EQ(d.material.offsets.size(), 1u);
        EXPECT_EQ(d.material.offsets[0].property, "_MaskTexture");
        EXPECT_EQ(d.material.offsets[0].offset, Vec2(0, 0.4f));
    }
    EXPECT_EQ(withMask, 1);

    // A new shared material drops the private copy and its offsets.
    shaken->SetSharedMaterial(&crown);
    // The material just set is the one it already had, so setting it again is enough to lose the
    // private copy. Code that wants to keep its offsets must not do that.
    EXPECT_FALSE(shaken->HasPrivateMaterial());
    Frames(1);
    for (const MeshDraw& d : Frame().meshes) EXPECT_TRUE(d.material.offsets.empty());
}

TEST_F(RenderServiceTest, ARendererWithoutMaterialGetsAPrivateWhiteOne) {
    auto* r = Node("Bare")->AddComponent<MeshRenderer>();
    EXPECT_EQ(r->sharedMaterial(), nullptr);
    // With nothing shared to copy from, the private material starts from the default white.
    Material* m = r->material();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->color, Color::White());
    m->color = Color::Blue();
    Frames(1);
    ASSERT_EQ(Frame().meshes.size(), 1u);
    // The inline colour was never set on this renderer, so it must not cover the colour of the
    // private material.
    EXPECT_EQ(Frame().meshes[0].material.color, Color::Blue());
}

TEST_F(RenderServiceTest, LinesTrailsSpritesAndLabelsFollowTheirNodes) {
    GameObject* rope = Node("Rope", {1, 0, 0});
    rope->transform()->SetLocalScale({2, 1, 1});
    auto* line = rope->AddComponent<LineRenderer>();
    // The points now go through the node's matrix. {1, 0, 0} is doubled along x and moved by 1,
    // giving {3, 0, 0}; {1, 0, 1} becomes {3, 0, 1}, as z is not scaled.
    line->useWorldSpace = false;
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
    line->startWidth = 0.2f;
    auto* world = Node("Path")->AddComponent<LineRenderer>();
    world->SetPositions({{5, 0, 5}});  // one point: nothing to draw

    GameObject* marker = Node("Marker", {0, 0.02f, 4});
    marker->transform()->SetLocalRotation(Quat::Euler(90, 0, 0));
    auto* sprite = marker->AddComponent<SpriteRenderer>();
    sprite->sprite = Sprite{"ring"};
    sprite->size = {2, 2};
    sprite->sliced = true;

    auto* label = Node("Price", {0, 2, 4})->AddComponent<TextLabel3D>();
    label->SetText("$20");
    label->size = 0.6f;
    Frames(1);

    // Only the rope counts, since a line needs at least two points to reach the frame.
    ASSERT_EQ(Frame().lines.size(), 1u);
    const LineDraw& l = Frame().lines[0];
    ASSERT_EQ(l.points.size(), 3u);
    ExpectNear(l.points[1], {3, 0, 0});
    ExpectNear(l.points[2], {3, 0, 1});
    EXPECT_FLOAT_EQ(l.startWidth, 0.2f);

    ASSERT_EQ(Frame().sprites.size(), 1u);
    const WorldSpriteDraw& s = Frame().sprites[0];
    EXPECT_EQ(s.sprite, "ring");
    EXPECT_EQ(s.size, Vec2(2, 2));
    EXPECT_TRUE(s.sliced);
    // The sprite's plane faces -z locally; turned 90 degrees about x it faces up.
    ExpectNear(s.world.MultiplyVector({0, 0, -1}), {0, 1, 0});

    ASSERT_EQ(Frame().labels.size(), 1u);
    EXPECT_EQ(Frame().labels[0].text, "$20");
    EXPECT_FLOAT_EQ(Frame().labels[0].size, 0.6f);
    ExpectNear(Frame().labels[0].position, {0, 2, 4});
}

TEST_F(RenderServiceTest, ATrailLaysPointsWhileMovingAndTheyFadeAfterItsTime) {
    GameObject* go = Node("Thrown");
    auto* trail = go->AddComponent<TrailEffect>();
    trail->time = 0.2f;
    // Each step below is 0.5 long, well over this distance, so every one of the six frames lays a
    // point. All six must still be alive when they are counted.
    trail->minVertexDistance = 0.1f;
    for (int i = 1; i <= 6; ++i) {
        go->transform()->SetPosition({0.5f * float(i), 0, 0});
        Frames(1);
    }
    EXPECT_EQ(trail->PointCount(), 6);
    ASSERT_EQ(Frame().lines.size(), 1u);
    ExpectNear(Frame().lines[0].points.front(), {3, 0, 0});  // the head is the node
    EXPECT_EQ(Frame().lines[0].startWidth, trail->width);

    // Resting, the node lays no new points and the old ones run out.
    Frames(20);
    // One point may remain under the resting node, but a single point makes no line, so the
    // frame's list is empty either way.
    EXPECT_LE(trail->PointCount(), 1);
    EXPECT_TRUE(Frame().lines.empty());

    // Not emitting: moving lays nothing.
    trail->emitting = false;
    // Removes what is left from before, so the 0 below speaks only of the moves that follow.
    trail->Clear();
    for (int i = 0; i < 5; ++i) {
        go->transform()->SetPosition({0, 0, float(i)});
        Frames(1);
    }
    EXPECT_EQ(trail->PointCount(), 0);
}

TEST_F(RenderServiceTest, TheLightShinesAlongItsNodesForwardAxisAndTheFirstOneWins) {
    GameObject* sun = Node("Sun");
    sun->transform()->SetLocalRotation(Quat::Euler(90, 0, 0));
    auto* light = sun->AddComponent<Light>();
    light->intensity = 0.5f;
    light->color = Color{1, 0.9f, 0.8f, 1};
    auto* second = Node("Lamp")->AddComponent<Light>();
    // Differs from the first light's 0.5, so the intensity in the frame tells which of the two was
    // picked.
    second->intensity = 2;
    Frames(1);
    ExpectNear(Frame().light.direction, {0, -1, 0});
    EXPECT_FLOAT_EQ(Frame().light.intensity, 0.5f);
    EXPECT_EQ(Frame().light.color, (Color{1, 0.9f, 0.8f, 1}));
    // The choice is made anew for each frame among the enabled lights, so switching off the first
    // hands over to the second.
    light->SetEnabled(false);
    Frames(1);
    EXPECT_FLOAT_EQ(Frame().light.intensity, 2.0f);
}

TEST_F(RenderServiceTest, TheFrameIsDrawnFromTheMainCameraAtTheInputScreenSize) {
    GameObject* side = Node("Side Camera", {50, 0, 0});
    // Made before the tagged camera and left untagged, so the main camera must be found by its tag
    // and not by its place in the order.
    side->AddComponent<Camera>();
    GameObject* main = Node("Main Camera", {0, 12, -10});
    main->SetTag("MainCamera");
    main->transform()->SetLocalRotation(Quat::Euler(50, 0, 0));
    auto* cam = main->AddComponent<Camera>();
    cam->fieldOfView = 40;
    cam->clearColor = Color{0.1f, 0.2f, 0.3f, 1};
    // Set after the nodes are built and just before the frame, which must take the size that holds
    // when it is drawn.
    Input::SetScreenSize(300, 500);
    Frames(1);

    EXPECT_EQ(Camera::Main(), cam);
    EXPECT_EQ(Frame().width, 300);
    EXPECT_EQ(Frame().height, 500);
    ExpectNear(Frame().camera.position, {0, 12, -10});
    EXPECT_FLOAT_EQ(Frame().camera.fieldOfView, 40.0f);
    EXPECT_EQ(Frame().camera.clearColor, (Color{0.1f, 0.2f, 0.3f, 1}));

    // Without a tagged camera there is no main camera, yet the frame is still drawn from one.
    main->SetTag("Untagged");
    Frames(1);
    EXPECT_EQ(Camera::Main(), nullptr);
    // The x of 50 belongs to the side camera, which was made first. Code that uses Camera::Main()
    // has to expect null even while frames are being drawn.
    ExpectNear(Frame().camera.position, {50, 0, 0});
}

// In the viewport value, x and y run from 0 at the left and bottom edge to 1 at the right and top,
// and z is the depth in metres along the view direction, negative behind the camera.
struct ViewportCase {
    const char* name;
    Vec3 cameraPosition;
    Vec3 cameraEuler;  ///< degrees
    float fieldOfView;
    Vec3 world;
    Vec3 viewport;  ///< worked out by hand
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ViewportCase. Failures then show the case name and not the raw bytes.
void PrintTo(const ViewportCase& c, std::ostream* os) { *os << c.name; }

class CameraProjection : public RenderServiceTest, public ::testing::WithParamInterface<ViewportCase> {};

// 200x100 screen (aspect 2). At fov 90 the view spans one metre of height per metre of
// depth each way from the centre, and two of width.
TEST_P(CameraProjection, WorldToViewportPointMatchesHandValuesAndTheRenderer) {
    const ViewportCase& c = GetParam();
    // Sets the aspect to 2, on which the x values in the table depend.
    Input::SetScreenSize(200, 100);
    GameObject* go = Node("Main Camera", c.cameraPosition);
    go->SetTag("MainCamera");
    go->transform()->SetLocalRotation(Quat::Euler(c.cameraEuler));
    auto* cam = go->AddComponent<Camera>();
    cam->fieldOfView = c.fieldOfView;

    // For RightAndUp the view at depth 10 reaches 20 to the side and 10 up. So x is 0.5 + 0.5 * 10
    // / 20 = 0.75 and y is 0.5 + 0.5 * 5 / 10 = 0.75.
    Vec3 v = cam->WorldToViewportPoint(c.world);
    ExpectNear(v, c.viewport, 1e-4f);
    Vec3 s = cam->WorldToScreenPoint(c.world);
    // Screen points are viewport points times the size in pixels, with the depth passed through.
    // RightAndUp lands at {150, 75, 10}. The tolerance is wider because the numbers are larger.
    ExpectNear(s, {c.viewport.x * 200, c.viewport.y * 100, c.viewport.z}, 1e-2f);
    ExpectNear(cam->ScreenToViewportPoint(s), v, 1e-4f);

    // The renderer's own projection puts the point at the same place of the picture.
    Frames(1);
    // The plan is offered by the null renderer only, so the cast has to succeed before the matrix
    // can be read.
    auto* null = dynamic_cast<NullRenderer*>(&RenderService::Renderer());
    ASSERT_NE(null, nullptr);
    Vec4 clip = null->LastPlan().viewProjection.Multiply({c.world.x, c.world.y, c.world.z, 1});
    // Dividing by w gives -1 to 1 across the picture; halving and adding 0.5 maps that to the
    // viewport's 0 to 1.
    EXPECT_NEAR(0.5f + 0.5f * clip.x / clip.w, v.x, 1e-4f);
    EXPECT_NEAR(0.5f + 0.5f * clip.y / clip.w, v.y, 1e-4f);

    // Back from the screen: the point at that depth, and a ray through it.
    ExpectNear(cam->ScreenToWorldPoint(s), c.world, 1e-3f);
    if (c.viewport.z < 0) return;  // no ray forward passes behind the camera
    Ray ray = cam->ScreenPointToRay(s);
    // GetPoint below is given a distance in metres, which is right only for a direction of unit
    // length.
    EXPECT_NEAR(ray.direction.Magnitude(), 1.0f, 1e-5f);
    // Measured from the ray's origin and not from the camera, since the ray begins some way in
    // front of it.
    Vec3 toPoint = c.world - ray.origin;
    ExpectNear(ray.GetPoint(toPoint.Magnitude()), c.world, 1e-3f);
    EXPECT_NEAR(cam->WorldToViewportPoint(ray.origin).z, cam->nearClip, 1e-4f) << "rays start at the near plane";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraProjection,
    ::testing::Values(ViewportCase{"AheadIsTheCentre", {0, 0, 0}, {0, 0, 0}, 90, {0, 0, 10}, {0.5f, 0.5f, 10}},
                      ViewportCase{"RightAndUp", {0, 0, 0}, {0, 0, 0}, 90, {10, 5, 10}, {0.75f, 0.75f, 10}},
                      ViewportCase{"LeftEdgeAndBottom", {0, 0, 0}, {0, 0, 0}, 90, {-8, -4, 4}, {0, 0, 4}},
                      ViewportCase{"MovedCamera", {3, 1, -2}, {0, 0, 0}, 90, {3, 1, 8}, {0.5f, 0.5f, 10}},
                      // Looking straight down from 10 m: +z on the ground is up the screen.
                      ViewportCase{"DownwardGroundAhead", {0, 10, 0}, {90, 0, 0}, 90, {0, 0, 2}, {0.5f, 0.6f, 10}},
                      ViewportCase{"DownwardGroundRight", {0, 10, 0}, {90, 0, 0}, 90, {4, 0, 0}, {0.6f, 0.5f, 10}},
                      // fov 60: tan 30 = 0.57735 of height per metre of depth.
                      ViewportCase{"NarrowerView", {0, 0, 0}, {0, 0, 0}, 60, {0, 0.57735f, 2}, {0.5f, 0.75f, 2}},
                      ViewportCase{"BehindTheCamera", {0, 0, 0}, {0, 0, 0}, 90, {0, 0, -5}, {0.5f, 0.5f, -5}}),
    [](const ::testing::TestParamInfo<ViewportCase>& info) { return std::string(info.param.name); });

TEST_F(RenderServiceTest, ContributorsAddToTheFrameInTheOrderTheyWereAdded) {
    std::vector<std::string> log;
    // The service is handed pointers to these locals, so all three must be out of it before the
    // test returns.
    Recorder hud("hud", &log), popups("popups", &log), tutorial("tutorial", &log);
    RenderService::AddContributor(&hud);
    RenderService::AddContributor(&popups);
    RenderService::AddContributor(&hud);  // twice: still called once
    RenderService::AddContributor(&tutorial);
    Node("Box")->AddComponent<MeshRenderer>();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"hud", "popups", "tutorial"}));
    // One quad per recorder; the box adds a mesh but nothing to the UI list.
    EXPECT_EQ(Frame().ui.size(), 3u);
    EXPECT_EQ(RenderService::Renderer().Stats().uiQuads, 3) << "what they add reaches the renderer";

    // One taken out by another during the frame is not called afterwards.
    log.clear();
    // The tutorial comes after the popups in the list, so it is removed before its turn in the
    // same frame.
    popups.removeOnCall = &tutorial;
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"hud", "popups"}));
    EXPECT_EQ(Frame().ui.size(), 2u) << "the UI list starts empty each frame";

    // The tutorial already went during the frame above, so after these two none of the recorders
    // is left in the service.
    RenderService::RemoveContributor(&hud);
    RenderService::RemoveContributor(&popups);
    log.clear();
    Frames(1);
    EXPECT_TRUE(log.empty());
}

TEST_F(RenderServiceTest, HeadlessFramesArePlannedOnlyWhenSomethingAsks) {
    // Must exist before the frames run, or a warning logged by them would be missed.
    Log::Capture log;
    auto* marker = Node("Marker")->AddComponent<SpriteRenderer>();
    // A name no sprite has. The warning about it serves as the sign that a frame was planned.
    marker->sprite.name = "no_such_sprite";
    Frames(3);
    EXPECT_EQ(log.Count("unknown sprite"), 0) << "nothing planned, so nothing found wrong yet";
    // Asking for the counts is what triggers the planning of the last frame, and the warning
    // appears with it.
    EXPECT_EQ(RenderService::Renderer().Stats().worldSprites, 1);
    EXPECT_EQ(log.Count("unknown sprite"), 1);
    EXPECT_EQ(RenderService::Renderer().Stats().worldSprites, 1) << "asking twice plans once";
    Frames(2);
    marker->gameObject()->SetActive(false);
    Frames(1);
    EXPECT_EQ(RenderService::Renderer().Stats().worldSprites, 0) << "the counts are the last frame's";
    // Still 1: the two frames in between were never asked about, and the last one has no sprite to
    // complain of.
    EXPECT_EQ(log.Count("unknown sprite"), 1);
}

TEST_F(RenderServiceTest, HeadlessRunsDrawOnTheNullRendererWithRealCounts) {
    EXPECT_NE(dynamic_cast<NullRenderer*>(&RenderService::Renderer()), nullptr);
    // Standing on the ground, so each throws a blob shadow.
    for (int i = 0; i < 5; ++i)
        Node("Bean", {float(i) * 2, 0.5f, 0})->AddComponent<MeshRenderer>()->mesh = PrimitiveMesh::Sphere;
    // These keep the default mesh, which is not the sphere, so the eight draws fall into two
    // batches.
    for (int i = 0; i < 3; ++i) Node("Crate", {float(i) * 2, 0.5f, 3})->AddComponent<MeshRenderer>();
    Node("Price", {0, 2, 0})->AddComponent<TextLabel3D>()->text = "$5";
    Frames(1);
    RenderStats stats = RenderService::Renderer().Stats();
    EXPECT_EQ(stats.meshDraws, 8);
    EXPECT_EQ(stats.meshBatches, 2) << "beans in one call, crates in another";
    EXPECT_EQ(stats.labels, 1);
    EXPECT_EQ(stats.shadows, 8);
    EXPECT_EQ(RenderService::Renderer().DrawCallCount(), stats.drawCalls);
    // The two mesh batches are not all of it, since the shadows and the label have to be drawn as
    // well.
    EXPECT_GT(stats.drawCalls, 2);
}
