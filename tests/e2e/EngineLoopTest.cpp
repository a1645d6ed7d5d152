// The game's frame loop: one preference commit per frame, and one right after the focus
// and quit handlers, so a save event reaches the store whole.
#include <map>

#include "frame/LevelLoad.h"
#include "platform/app/Engine.h"
#include "platform/data/Levels.h"

#include <cmath>
#include "platform/core/Behaviour.h"
#include "platform/prefs/IPrefsBackend.h"
#include "platform/prefs/PrefsBatch.h"
#include "platform/prefs/Prefs.h"
#include "support/EngineTest.h"

namespace {

struct RecordingBackend : IPrefsBackend {
    std::vector<PrefsBatch>* batches;
    explicit RecordingBackend(std::vector<PrefsBatch>* b) : batches(b) {}
    bool LoadAll(std::map<std::string, int>&, std::string&) override { return true; }
    bool CommitBatch(const PrefsBatch& batch, std::string&) override {
        batches->push_back(batch);
        return true;
    }
};

class Writer : public Behaviour {
public:
    int frame = 0;
    void Update() override {
        ++frame;
        Prefs::SetInt("a", frame);
        Prefs::SetInt("b", frame * 10);
    }
    void OnApplicationFocus(bool focus) override {
        if (!focus) Prefs::SetInt("saved", frame);
    }
};

class EngineLoopTest : public EngineTest {
protected:
    std::vector<PrefsBatch> batches;
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(Engine::Open(COFFEE_SOURCE_LEVELS)) << (Engine::Problems().empty() ? "" : Engine::Problems()[0]);
        Prefs::UseBackend(std::make_unique<RecordingBackend>(&batches));
    }
    void TearDown() override {
        Engine::Shutdown();
        EngineTest::TearDown();
    }
};

TEST_F(EngineLoopTest, WritesOfAFrameAreCommittedTogetherAtItsEnd) {
    GameObject::Create("w")->AddComponent<Writer>();
    for (int i = 0; i < 3; ++i) Engine::Frame(Engine::kHeadlessFrameTime);
    ASSERT_EQ(batches.size(), 3u);  // one per frame
    EXPECT_EQ(batches[2].changes.size(), 2u);
    EXPECT_EQ(batches[2].changes.at("a"), 3);
    EXPECT_EQ(batches[2].changes.at("b"), 30);

    Engine::Focus(false);
    ASSERT_EQ(batches.size(), 4u);  // the focus handler's save is committed at once
    EXPECT_EQ(batches[3].changes.at("saved"), 3);
    Engine::Focus(true);
    EXPECT_EQ(batches.size(), 4u);
}

TEST_F(EngineLoopTest, FixedStepsFollowTheLevelsPhysicsStep) {
    struct Stepper : Behaviour {
        int fixed = 0;
        void FixedUpdate() override { ++fixed; }
    };
    auto* s = GameObject::Create("s")->AddComponent<Stepper>();
    for (int i = 0; i < 61; ++i) Engine::Frame(Engine::kHeadlessFrameTime);
    // Started before the first frame, it sees every fixed step of the 61 frames' time, none
    // lost to rounding (1/60 s steps in 1/60 s frames are exactly one per frame).
    const double step = Levels::Settings().physicsStep;
    EXPECT_EQ(s->fixed, int(std::floor(61.0 * Engine::kHeadlessFrameTime / step + 1e-6)));
}

TEST_F(EngineLoopTest, TheDefaultLevelBootsIntoTheGameplayScene) {
    ASSERT_TRUE(Engine::Start(0));
    Engine::Frame(Engine::kHeadlessFrameTime);
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);
    EXPECT_EQ(World::FindObjectsOfType<LevelLoad>().size(), 1u);
}

}  // namespace
