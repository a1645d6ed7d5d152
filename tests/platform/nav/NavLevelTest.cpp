// The navigation components as a level designer writes them: every field read from a level
// file, the mesh baked when the scene loads and before anything starts, an agent sent by a
// NavGoal arriving, and misspelt layer names reported by the level check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "NavWorld.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Log.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavGoal.h"
#include "platform/nav/NavMesh.h"

#include "support/LevelFolder.h"

namespace fs = std::filesystem;

namespace {

// Records, in its Start, whether its agent already stood on a baked mesh.
class MeshAtStart : public Behaviour {
    COFFEE_COMPONENT(MeshAtStart, Behaviour)

    bool started = false, agentOnMesh = false;
    void Start() override {
        started = true;
        auto* agent = GetComponent<NavAgent>();
        agentOnMesh = agent && agent->isOnNavMesh();
    }
};
REGISTER_COMPONENT(MeshAtStart)
void MeshAtStart::Reflect(TypeBuilder<MeshAtStart>&) {}

const char* kSettings = R"({"layers": ["Default", "Ground", "Obstacle"], "physicsStep": 0.02,
                            "scenes": ["walk.json"]})";

const char* kScene = R"({"objects": [
  {"name": "Floor", "layer": "Ground", "transform": {"position": [0, -0.1, 0]},
   "components": [{"type": "BoxCollider", "size": [16, 0.2, 16]}]},
  {"name": "Annex", "layer": "Ground", "active": false, "transform": {"position": [12, -0.1, 0]},
   "components": [{"type": "BoxCollider", "size": [8, 0.2, 8]}]},
  {"name": "Wall", "layer": "Obstacle", "transform": {"position": [0, 0.5, 0]},
   "components": [{"type": "BoxCollider", "size": [8, 1, 1]}]},
  {"name": "Navigation", "components": [{"type": "NavMeshSurface", "layers": ["Ground"],
     "obstacleLayers": ["Obstacle"], "agentRadius": 0.8, "agentHeight": 1.8, "agentClimb": 0.3,
     "agentSlope": 40, "cellSize": 0.25, "cellHeight": 0.1}]},
  {"name": "Walker", "transform": {"position": [0, 0, -5]},
   "components": [{"type": "NavAgent", "speed": 4, "acceleration": 12, "angularSpeed": 360,
     "stoppingDistance": 0.4, "radius": 0.35, "height": 1.7, "updateRotation": false},
     {"type": "NavGoal", "target": [0, 0, 5]}, {"type": "MeshAtStart"}]}
]})";

class NavLevel : public EngineTest, protected LevelFolder {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeLevelFolder("nav-level");
        Write("settings.json", kSettings);
        Write("walk.json", kScene);
    }
    void TearDown() override {
        Levels::Close();
        EngineTest::TearDown();
        SceneManager::SetLoader(nullptr);
        Layers::Reset();
        RemoveLevelFolder();
    }
    void Load() {
        ASSERT_TRUE(Levels::Open(dir.string())) << Joined(Levels::Problems());
        SceneManager::SetLoader([](int index) { return Levels::LoadScene(index); });
        ASSERT_TRUE(SceneManager::LoadSceneNow(0)) << Joined(Levels::Problems());
    }
};

TEST_F(NavLevel, FieldsLoadAndTheSceneIsBakedBeforeAnythingStarts) {
    Load();
    auto* surface = World::FindObjectOfType<NavMeshSurface>();
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->layers, std::vector<std::string>{"Ground"});
    EXPECT_EQ(surface->obstacleLayers, std::vector<std::string>{"Obstacle"});
    EXPECT_FLOAT_EQ(surface->agentRadius, 0.8f);
    EXPECT_FLOAT_EQ(surface->agentHeight, 1.8f);
    EXPECT_FLOAT_EQ(surface->agentClimb, 0.3f);
    EXPECT_FLOAT_EQ(surface->agentSlope, 40.0f);
    EXPECT_FLOAT_EQ(surface->cellSize, 0.25f);
    EXPECT_FLOAT_EQ(surface->cellHeight, 0.1f);

    auto* agent = World::FindObjectOfType<NavAgent>();
    ASSERT_TRUE(agent);
    EXPECT_FLOAT_EQ(agent->speed, 4.0f);
    EXPECT_FLOAT_EQ(agent->acceleration, 12.0f);
    EXPECT_FLOAT_EQ(agent->angularSpeed, 360.0f);
    EXPECT_FLOAT_EQ(agent->stoppingDistance, 0.4f);
    EXPECT_FLOAT_EQ(agent->radius, 0.35f);
    EXPECT_FLOAT_EQ(agent->height, 1.7f);
    EXPECT_FALSE(agent->updateRotation);
    const NavAgentParams server = NavigationService::Current()->Server().AgentParams(agent->ServerId());
    EXPECT_FLOAT_EQ(server.speed, 4.0f);
    EXPECT_FLOAT_EQ(server.radius, 0.35f);
    EXPECT_FLOAT_EQ(server.stoppingDistance, 0.4f);
    auto* goal = agent->GetComponent<NavGoal>();
    ASSERT_TRUE(goal);
    EXPECT_EQ(goal->target, Vec3(0, 0, 5));

    // The scene is in place and baked, nothing has started yet.
    auto* probe = agent->GetComponent<MeshAtStart>();
    EXPECT_FALSE(probe->started);
    EXPECT_TRUE(NavMesh::HasMesh());
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(NavMesh::SamplePosition({12, 0, 0}, 0.3f)) << "the inactive annex is not floor";
    // The surface's radius, not the default, keeps the mesh off the wall.
    auto byWall = NavMesh::SamplePosition({0, 0, -0.6f}, 2.0f);
    ASSERT_TRUE(byWall);
    EXPECT_LT(byWall->position.z, -0.5f - 0.8f);

    Frames(1);
    EXPECT_TRUE(probe->started);
    EXPECT_TRUE(probe->agentOnMesh);
    for (int i = 0; i < 600 && !goal->arrived(); ++i) Frames(1);
    ASSERT_TRUE(goal->arrived());
    const Vec3 end = agent->transform()->Position();
    EXPECT_LE(navworld::Flat(end, {0, 0, 5}), agent->stoppingDistance + 1e-3f);
    EXPECT_NEAR(end.y, 0.0f, 0.005f);
    EXPECT_EQ(agent->transform()->Rotation(), Quat::Identity()) << "turned with updateRotation off";
    EXPECT_EQ(NavigationService::Current()->BakeCount(), 1);
}

// The new scene's agents join while the old scene goes: they must neither be put on the old
// floor nor complain about it, and stand on the new one before anything starts.
TEST_F(NavLevel, ReloadingTheSceneBakesItAgainQuietly) {
    Load();
    Frames(30);
    Log::Capture log;
    SceneManager::LoadScene(0);
    Frames(1);  // loaded at the end of this frame
    for (const auto& line : log.Lines()) EXPECT_NE(line.level, Log::Level::Error) << line.text;
    EXPECT_EQ(NavigationService::Current()->BakeCount(), 1);
    auto* agent = World::FindObjectOfType<NavAgent>();
    ASSERT_TRUE(agent);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_EQ(agent->transform()->Position(), Vec3(0, 0, -5));
    EXPECT_FALSE(agent->hasPath()) << "started before its Start";
}

TEST_F(NavLevel, MisspeltLayerNamesAreLevelProblems) {
    std::string scene = kScene;
    scene.replace(scene.find(R"("obstacleLayers": ["Obstacle"])"), 30, R"("obstacleLayers": ["Obstacel"])");
    scene.replace(scene.find(R"("layers": ["Ground"])"), 20, R"("layers": ["Grund"])");
    Write("walk.json", scene);
    ASSERT_TRUE(Levels::Open(dir.string())) << Joined(Levels::Problems());
    const std::string problems = Joined(Levels::Check((dir / "walk.json").string()));
    // Named by the component's own place in the file.
    EXPECT_NE(problems.find("walk.json /objects/3/components/0: NavMeshSurface.layers"), std::string::npos) << problems;
    EXPECT_NE(problems.find("\"Grund\""), std::string::npos) << problems;
    EXPECT_NE(problems.find("\"Obstacel\""), std::string::npos) << problems;
}

// The example level shipped for trying navigation alone keeps working.
TEST_F(NavLevel, TheExampleWalkerReachesTheGoalBehindTheCounter) {
    const std::string folder = std::string(COFFEE_SOURCE_LEVELS) + "/../examples/nav_agent";
    ASSERT_TRUE(Levels::Open(folder)) << Joined(Levels::Problems());
    SceneManager::SetLoader([](int index) { return Levels::LoadScene(index); });
    ASSERT_TRUE(SceneManager::LoadSceneNow(0)) << Joined(Levels::Problems());
    auto* goal = World::FindObjectOfType<NavGoal>();
    ASSERT_TRUE(goal);
    for (int i = 0; i < 8 * 60 && !goal->arrived(); ++i) Frames(1);
    ASSERT_TRUE(goal->arrived());
    auto* agent = goal->GetComponent<NavAgent>();
    EXPECT_LE(Vec3::Distance(agent->transform()->Position(), goal->target), agent->stoppingDistance);
}

}  // namespace
