// The level number, the save events and the level advance, on the in-memory store.
#include "frame/LevelLoad.h"
#include "platform/core/Behaviour.h"
#include "platform/prefs/Prefs.h"
#include "support/EngineTest.h"

namespace {

class Saver : public Behaviour {
public:
    std::string key;
    int value = 0;
    bool permanent = false;
    void Save() { Prefs::SetInt(key, value); }
    void Subscribe() {
        if (permanent) LevelLoad::OnPermanantSaveData.Add(this, &Saver::Save);
        else LevelLoad::OnSaveData.Add(this, &Saver::Save);
    }
};

class LevelLoadTest : public EngineTest {
protected:
    std::vector<int> loaded;
    void SetUp() override {
        EngineTest::SetUp();
        Prefs::UseMemory();
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
        LevelLoad::OnSceneChange.Clear();
        LevelLoad::CurrentLevel = 0;
        SceneManager::SetLoader([this](int index) {
            loaded.push_back(index);
            if (index == 0) GameObject::Create("Boot")->AddComponent<LevelLoad>();
            return true;
        });
    }
    void TearDown() override {
        EngineTest::TearDown();
        Prefs::UseMemory();
    }
    Saver* AddSaver(const std::string& key, int value, bool permanent) {
        auto* s = GameObject::Create(key)->AddComponent<Saver>();
        s->key = key;
        s->value = value;
        s->permanent = permanent;
        s->Subscribe();
        return s;
    }
};

TEST_F(LevelLoadTest, NewPlayerBootsIntoTheGameplaySceneAtLevelZero) {
    ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    EXPECT_EQ(LevelLoad::CurrentLevel, 0);
    EXPECT_EQ(LevelLoad::SceneKey, "_0");
    Frames(1);  // Start asks for scene 1, which loads at the end of the frame
    EXPECT_EQ(loaded, (std::vector<int>{0, 1}));
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);
    EXPECT_NE(World::Find("Boot"), nullptr);  // kept across the load
}

TEST_F(LevelLoadTest, StoredLevelIsReadWhenCreated) {
    Prefs::SetInt("Level_", 4);
    ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    EXPECT_EQ(LevelLoad::CurrentLevel, 4);
    EXPECT_EQ(LevelLoad::SceneKey, "_4");
}

TEST_F(LevelLoadTest, OutsideTheBootSceneItLoadsNothingAndIsNotKept) {
    SceneManager::SetLoader([this](int index) {
        loaded.push_back(index);
        if (index == 1) GameObject::Create("Stray")->AddComponent<LevelLoad>();
        return true;
    });
    ASSERT_TRUE(SceneManager::LoadSceneNow(1));
    Frames(2);
    EXPECT_EQ(loaded, (std::vector<int>{1}));
    SceneManager::LoadScene(1);
    Frames(1);
    EXPECT_EQ(World::FindObjectsOfType<LevelLoad>().size(), 1u);  // the old one went with its scene
}

TEST_F(LevelLoadTest, FocusLossAndQuitSaveTemporaryThenPermanentRegainingWritesNothing) {
    ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    Frames(2);
    std::vector<std::string> order;
    LevelLoad::OnPermanantSaveData.Add(Delegate<>::Bind(nullptr, [&] { order.push_back("permanent"); }));
    LevelLoad::OnSaveData.Add(Delegate<>::Bind(nullptr, [&] { order.push_back("temporary"); }));
    World::BroadcastFocus(true);
    EXPECT_TRUE(order.empty());
    World::BroadcastFocus(false);
    World::BroadcastFocus(false);  // twice: the same values twice
    World::BroadcastQuit();
    EXPECT_EQ(order, (std::vector<std::string>{"temporary", "permanent", "temporary", "permanent",
                                               "temporary", "permanent"}));
}

TEST_F(LevelLoadTest, LevelAdvanceKeepsOnlyPermanentStateAndCapsAtSeven) {
    ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    Frames(2);
    AddSaver("PlayerCashAmount", 120, true);
    AddSaver("SomeContainer", 5, false);
    Prefs::SetInt("StepKey", 3);
    Prefs::SetBool("sfx", true);
    int sceneChanges = 0;
    LevelLoad::OnSceneChange.Add(Delegate<>::Bind(nullptr, [&] { ++sceneChanges; }));

    LevelLoad::LoadNextLevel();
    EXPECT_EQ(sceneChanges, 1);
    auto all = Prefs::All();
    EXPECT_EQ(all, (std::vector<std::pair<std::string, int>>{{"Level_", 1}, {"PlayerCashAmount", 120}}));
    EXPECT_TRUE(LevelLoad::OnSaveData.Empty());
    EXPECT_TRUE(LevelLoad::OnPermanantSaveData.Empty());
    EXPECT_TRUE(LevelLoad::OnSceneChange.Empty());
    EXPECT_EQ(LevelLoad::SceneKey, "_0");  // not recomputed by the advance
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);

    LevelLoad::CurrentLevel = 6;
    LevelLoad::LoadNextLevel();
    EXPECT_EQ(LevelLoad::CurrentLevel, 7);
    LevelLoad::LoadNextLevel();
    EXPECT_EQ(LevelLoad::CurrentLevel, 7);
    EXPECT_EQ(Prefs::GetInt("Level_"), 7);
}

}  // namespace

#include "frame/GameEvent.h"
#include "platform/core/Log.h"

namespace {
TEST(GameEventTest, RaiseLogsItsNameAndCallsListenersWithTheParameters) {
    GameEvent e;
    e.SetName("DoorOpened");
    std::vector<size_t> sizes;
    auto l = GameEvent::Listener::Bind(nullptr, [&](const Value& v) { sizes.push_back(v.Size()); });
    e.Raise(Value::MakeArray({Value(1), Value("x")}));  // nobody listens yet: nothing happens
    e.RegisterListener(l);
    Log::Capture log;
    e.Raise();
    e.Raise(Value::MakeArray({Value(1), Value("x")}));
    EXPECT_EQ(log.Count(">>> GameEvent Name: DoorOpened"), 1);
    EXPECT_EQ(sizes, (std::vector<size_t>{0, 2}));
    e.UnRegisterListener(l);
    e.Raise();
    EXPECT_EQ(sizes.size(), 2u);
}
}  // namespace
