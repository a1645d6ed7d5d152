// Every kind of placed object the game knows appears in the default level: each concrete game
// component registered by the game's own code (outside the engine layer), other than the bases
// the others build on, sits on an object of the shop scene or of one of its templates.
#include <filesystem>
#include <set>
#include <string>

#include "platform/app/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/World.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "support/EngineTest.h"

namespace fs = std::filesystem;

namespace {

class LevelCoverageTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
        Prefs::UseMemory();
        Audio::Start(false);
    }
    void TearDown() override {
        Engine::Shutdown();
        Audio::Shutdown();
        Input::Reset();
        EngineTest::TearDown();
    }
    static void Collect(const GameObject* go, std::set<std::string>& found) {
        for (const auto& c : go->Components()) found.insert(c->GetTypeInfo().name);
        for (Transform* child : go->transform()->Children()) Collect(child->gameObject(), found);
    }
};

TEST_F(LevelCoverageTest, EveryGameComponentAppearsInTheDefaultLevel) {
    ASSERT_TRUE(Engine::Open(COFFEE_SOURCE_LEVELS)) << (Engine::Problems().empty() ? "" : Engine::Problems()[0]);
    ASSERT_TRUE(Engine::Start(0));
    for (int i = 0; i < 3; ++i) Engine::Frame(Engine::kHeadlessFrameTime);

    std::set<std::string> found;
    for (GameObject* root : World::Roots()) Collect(root, found);
    for (const auto& entry : fs::directory_iterator(fs::path(COFFEE_SOURCE_LEVELS) / "templates"))
        if (GameObject* t = Levels::Template(entry.path().stem().string())) Collect(t, found);

    // Concrete game components; a class others build on (the pooled base, the spend area) is
    // placed through those.
    auto gameCode = [](const TypeInfo* t) {
        const std::string& file = t->sourceFile;
        return file.find("/src/") != std::string::npos && file.find("/src/platform/") == std::string::npos;
    };
    std::set<const TypeInfo*> bases;
    for (const TypeInfo* t : TypeRegistry::All())
        if (gameCode(t) && t->base) bases.insert(t->base);
    std::set<std::string> game;
    for (const TypeInfo* t : TypeRegistry::All())
        if (t->isComponent && t->create && gameCode(t) && !bases.count(t)) game.insert(t->name);
    ASSERT_GT(game.size(), 40u);  // the registry does list the game's classes
    std::string missing;
    for (const std::string& name : game)
        if (!found.count(name)) missing += " " + name;
    EXPECT_TRUE(missing.empty()) << "not in the default level:" << missing;
}

}  // namespace
