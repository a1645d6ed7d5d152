// Colliders and bodies written in level files: every field read, the settings' gravity and
// layer matrix applied when the scene loads, bad values reported with their path.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PhysicsScene.h"
#include "platform/core/Log.h"
#include "platform/data/Levels.h"
#include "platform/physics/TriggerLogger.h"

#include "support/LevelFolder.h"

namespace fs = std::filesystem;

namespace {

// Gravity of -5 cannot be mistaken for the server's default of -9.81, so the gravity check fails
// if the settings never reach the physics world.
const char* kSettings = R"({"layers": ["Default", "Ground", "Item", "Area"],
  "ignoreCollisions": [["Item", "Item"]], "physicsStep": 0.02, "gravity": [0, -5, 0],
  "scenes": ["shop.json"]})";

// The 0.2 m cube has a half height of 0.1, which is the resting y the spawned copies are checked
// against.
const char* kBean = R"({"name": "Bean", "layer": "Item", "components": [
  {"type": "Rigidbody", "mass": 0.5},
  {"type": "BoxCollider", "size": [0.2, 0.2, 0.2], "friction": 0.9}]})";

// The floor's top is at -0.5 + 0.5 = 0. The Ball's sphere is centred 0.25 above its origin with
// radius 0.25, so a resting Ball reads y = 0, not 0.25. The Zone spans y = 1 to 2, below the
// Ball's start at 3, so the fall crosses it once. Pill has no Rigidbody and Crate's collider is
// disabled, which gives the static and the not-yet-joined cases.
const char* kShop = R"({"objects": [
  {"name": "Floor", "layer": "Ground", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "size": [40, 1, 40], "friction": 0.8}]},
  {"name": "Ball", "layer": "Item", "transform": {"position": [0, 3, 0]},
   "components": [
     {"type": "Rigidbody", "mass": 2.5, "drag": 0.1, "angularDrag": 0.2, "useGravity": true,
      "isKinematic": false, "freezeRotation": true, "constraints": ["FreezePositionX", "FreezePositionZ"]},
     {"type": "SphereCollider", "radius": 0.25, "center": [0, 0.25, 0], "bounciness": 0.5},
     {"type": "TriggerLogger"}]},
  {"name": "Pill", "transform": {"position": [5, 3, 0]},
   "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 1.5, "direction": 2, "isTrigger": true}]},
  {"name": "Zone", "layer": "Area", "transform": {"position": [0, 1.5, 0]},
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]}, {"type": "TriggerLogger"}]},
  {"name": "Crate", "layer": "Item", "transform": {"position": [3, 0.5, 0]},
   "components": [{"type": "Rigidbody", "constraints": "FreezeAll"}, {"type": "BoxCollider", "enabled": false}]}
]})";

class PhysicsLevelTest : public PhysicsSceneTest, protected LevelFolder {
protected:
    // The base SetUp resets the layers and the step before the files are written. Load later
    // replaces both with the level's own values, so the order matters.
    void SetUp() override {
        PhysicsSceneTest::SetUp();
        MakeLevelFolder("physics");
        Write("settings.json", kSettings);
        Write("templates/Bean.json", kBean);
        Write("shop.json", kShop);
    }
    void TearDown() override {
        // The library keeps the last settings read; leave the default ones behind.
        Write("settings.json", R"({"scenes": ["shop.json"]})");
        // Opening the folder again makes the library read the plain settings just written, so it
        // must happen before the folder is removed.
        Levels::Open(dir.string());
        Levels::Close();
        PhysicsSceneTest::TearDown();
        RemoveLevelFolder();
    }
    // Opens the folder, then takes over its physics step, then loads the scene. The step replaces
    // the one set by the fixture, so the frame lengths in these tests divide by 0.02.
    void Load() {
        ASSERT_TRUE(Levels::Open(dir.string())) << Joined(Levels::Problems());
        Time::SetFixedDeltaTime(Levels::Settings().physicsStep);
        // Scene index 0 is the first entry of the settings' scenes list, shop.json.
        SceneManager::SetLoader([](int i) { return Levels::LoadScene(i); });
        ASSERT_TRUE(SceneManager::LoadSceneNow(0)) << Joined(Levels::Problems());
    }
    // Gives null when the object is missing, so one null check on the result covers a scene that
    // did not load as well.
    template <class C>
    static C* Find(const std::string& object) {
        GameObject* go = World::Find(object);
        return go ? go->GetComponent<C>() : nullptr;
    }
};

TEST_F(PhysicsLevelTest, EveryFieldIsReadAndReachesTheServer) {
    Load();
    auto* floor = Find<BoxCollider>("Floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->size, Vec3(40, 1, 40));
    EXPECT_FLOAT_EQ(floor->friction, 0.8f);
    // The Floor's JSON does not mention isTrigger, so this checks the default.
    EXPECT_FALSE(floor->isTrigger);

    auto* rb = Find<Rigidbody>("Ball");
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->mass, 2.5f);
    EXPECT_FLOAT_EQ(rb->drag, 0.1f);
    EXPECT_FLOAT_EQ(rb->angularDrag, 0.2f);
    EXPECT_TRUE(rb->useGravity);
    EXPECT_FALSE(rb->isKinematic);
    EXPECT_TRUE(rb->freezeRotation);
    // The two names in the JSON list are combined into one set of flags.
    EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ);
    auto* ball = Find<SphereCollider>("Ball");
    EXPECT_FLOAT_EQ(ball->radius, 0.25f);
    EXPECT_EQ(ball->center, Vec3(0, 0.25f, 0));
    EXPECT_FLOAT_EQ(ball->bounciness, 0.5f);
    EXPECT_EQ(rb->BodyCollider(), ball);

    auto* pill = Find<CapsuleCollider>("Pill");
    ASSERT_NE(pill, nullptr);
    EXPECT_FLOAT_EQ(pill->radius, 0.3f);
    EXPECT_FLOAT_EQ(pill->height, 1.5f);
    EXPECT_EQ(pill->direction, 2);
    EXPECT_TRUE(pill->isTrigger);

    // From here the server is asked directly, since a field can be right on the component and
    // still not have been passed on.
    PhysicsServer& server = PhysicsService::Get().Server();
    PhysicsShape shape = server.GetShape(pill->ServerHandle());
    EXPECT_EQ(shape.kind, PhysicsShapeKind::Capsule);
    EXPECT_EQ(shape.axis, 2);
    EXPECT_FLOAT_EQ(shape.height, 1.5f);
    // Ball is dynamic through its non-kinematic Rigidbody. Pill has a collider without a Rigidbody
    // and so is static.
    EXPECT_EQ(server.GetMotion(ball->ServerHandle()), PhysicsMotion::Dynamic);
    EXPECT_EQ(server.GetMotion(pill->ServerHandle()), PhysicsMotion::Static);

    auto* crate = Find<BoxCollider>("Crate");
    EXPECT_FALSE(crate->Enabled());
    EXPECT_TRUE(crate->ServerHandle().IsNull()) << "a collider joins the server when first enabled";
    // Crate gives its constraint as a single string, where Ball uses a list; both forms are
    // accepted.
    EXPECT_EQ(Find<Rigidbody>("Crate")->constraints, RigidbodyConstraints::FreezeAll);
}

TEST_F(PhysicsLevelTest, SettingsGiveGravityAndTheLayerMatrixAndTriggersLogBothSides) {
    Log::Capture log;
    Load();
    EXPECT_EQ(Physics::Gravity(), Vec3(0, -5, 0));
    PhysicsServer& server = PhysicsService::Get().Server();
    const int item = Layers::NameToLayer("Item");
    // The one ignored pair is off while Item against Area stays on, so the matrix is neither
    // skipped nor applied too widely.
    EXPECT_FALSE(server.LayersCollide(item, item));
    EXPECT_TRUE(server.LayersCollide(item, Layers::NameToLayer("Area")));

    Rigidbody* rb = Find<Rigidbody>("Ball");
    FrameLoop::Frame(0.2f);  // ten steps of 0.02 s
    EXPECT_NEAR(rb->velocity().y, -5.0f * 0.2f, 0.05f) << "the level's gravity, slowed a little by drag";
    // Falling 3 m at 5 m/s² takes about 1.1 s, so 2.2 s in total is enough to pass the Zone, land
    // and settle. Ball and Zone both carry a TriggerLogger, hence one enter and one exit line from
    // each side.
    FrameLoop::Frame(2.0f);
    EXPECT_NEAR(World::Find("Ball")->transform()->Position().y, 0.0f, 0.02f);
    EXPECT_EQ(log.Count("enter Zone"), 1);
    EXPECT_EQ(log.Count("enter Ball"), 1);
    EXPECT_EQ(log.Count("exit Zone"), 1);
    EXPECT_EQ(log.Count("exit Ball"), 1);

    // Items of the template fall through each other (Item-Item is off) onto the floor.
    GameObject* bean = Levels::Template("Bean");
    ASSERT_NE(bean, nullptr);
    // Both copies stand at x = 8, the first already on the floor and the second 0.4 m above it.
    // Ending at the same y of 0.1 means that they occupy the same space, which is possible only
    // with Item-Item off.
    GameObject* a = Instantiate(bean, {8, 0.1f, 0}, Quat::Identity());
    GameObject* b = Instantiate(bean, {8, 0.5f, 0}, Quat::Identity());
    EXPECT_FLOAT_EQ(b->GetComponent<BoxCollider>()->friction, 0.9f) << "copied through its fields";
    FrameLoop::Frame(1.0f);
    EXPECT_NEAR(a->transform()->Position().y, 0.1f, 0.02f);
    EXPECT_NEAR(b->transform()->Position().y, 0.1f, 0.02f);
}

TEST_F(PhysicsLevelTest, BadValuesAreReportedWithTheirPath) {
    // A component's JSON text and a piece of the message it has to produce.
    struct Case {
        const char* component;
        const char* problem;
    };
    // Each entry holds exactly one mistake, because the loop expects exactly one problem. Keep
    // that when adding a case.
    const std::vector<Case> cases = {
        {R"({"type": "SphereCollider", "radius": -1})", "SphereCollider radius needs to be >= 0"},
        {R"({"type": "CapsuleCollider", "direction": 3})", "direction 3 is not 0 (x), 1 (y) or 2 (z)"},
        {R"({"type": "CapsuleCollider", "height": -2})", "CapsuleCollider height needs to be >= 0"},
        {R"({"type": "BoxCollider", "size": [1, -1, 1]})", "BoxCollider size needs 3 values >= 0"},
        {R"({"type": "BoxCollider", "size": "big"})", "expected 3 numbers"},
        {R"({"type": "BoxCollider", "bounciness": 2})", "BoxCollider bounciness needs to be in 0..1"},
        {R"({"type": "SphereCollider", "friction": -0.5})", "SphereCollider friction needs to be >= 0"},
        {R"({"type": "Rigidbody", "mass": 0})", "Rigidbody mass needs to be > 0"},
        {R"({"type": "Rigidbody", "drag": -1})", "Rigidbody drag needs to be >= 0"},
        {R"({"type": "Rigidbody", "constraints": ["FreezeUp"]})", "expected a constraint name"},
        {R"({"type": "Rigidbody", "constraints": 3})", "a list of constraint names"},
        {R"({"type": "Collider"})", "abstract"},
        {R"({"type": "BoxCollider", "radius": 1})", "radius"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // Wraps the component in the smallest scene that holds it. The same file is overwritten on
        // each turn.
        Write("bad.json", std::string(R"({"objects": [{"name": "Thing", "components": [)") + c.component + "]}]}");
        std::vector<std::string> problems = Levels::Check((dir / "bad.json").string());
        ASSERT_EQ(problems.size(), 1u) << Joined(problems);
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find("bad.json"), std::string::npos) << problems[0];
    }
}

}  // namespace
