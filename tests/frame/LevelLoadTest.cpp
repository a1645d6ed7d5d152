// The level number, the save events and the level advance, on the in-memory store; the
// autosave through the engine's frame loop on a small level.
#include <map>

#include "frame/LevelLoad.h"
#include "platform/app/Engine.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Log.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "platform/prefs/IPrefsBackend.h"
#include "platform/prefs/Prefs.h"
#include "support/EngineTest.h"
#include "support/LevelFolder.h"

// Writes the frame it saves in under one key per event, and notes the order of the events.
class SaveProbe : public Behaviour {
    COFFEE_COMPONENT(SaveProbe, Behaviour)
    static inline std::vector<std::string> order;
    // Play starts this probe in scene 1, after the boot scene has handed over, so both
    // subscriptions exist before the first autosave is due.
    void Start() override {
        LevelLoad::OnSaveData.Add(this, &SaveProbe::SaveTemporary);
        LevelLoad::OnPermanantSaveData.Add(this, &SaveProbe::SavePermanent);
    }
    void SaveTemporary() {
        order.push_back("temporary");
        // The stored number lets the autosave test compare the frame of the write with the frame
        // of the commit that carries it.
        Prefs::SetInt("temporary", int(Time::FrameCount()));
    }
    void SavePermanent() {
        order.push_back("permanent");
        Prefs::SetInt("permanent", int(Time::FrameCount()));
    }
};
// Registration lets play.json name the type "SaveProbe"; the empty Reflect below means a level
// file has no fields to set on it.
REGISTER_COMPONENT(SaveProbe)
void SaveProbe::Reflect(TypeBuilder<SaveProbe>&) {}

namespace {

// Stands in for a game object with one saved number. AddSaver fills the fields, and the chosen
// save event then writes `value` under `key`.
class Saver : public Behaviour {
public:
    std::string key;
    int value = 0;
    bool permanent = false;
    void Save() { Prefs::SetInt(key, value); }
    // `permanent` is read once, here, so it must be set before the call; `key` and `value` are
    // read at every save and may change later.
    void Subscribe() {
        if (permanent) LevelLoad::OnPermanantSaveData.Add(this, &Saver::Save);
        else LevelLoad::OnSaveData.Add(this, &Saver::Save);
    }
};

// Runs LevelLoad without level files: the loader set here notes each requested scene index in
// `loaded` and builds the boot scene by hand.
class LevelLoadTest : public EngineTest {
protected:
    std::vector<int> loaded;
    void SetUp() override {
        EngineTest::SetUp();
        Prefs::UseMemory();
        // The events and the level number are static and outlive a test, so listeners or a level
        // left by an earlier one would leak into the next.
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
        LevelLoad::OnSceneChange.Clear();
        LevelLoad::CurrentLevel = 0;
        SceneManager::SetLoader([this](int index) {
            loaded.push_back(index);
            // Only scene 0 gets a LevelLoad; any other index counts as loaded but stays empty.
            if (index == 0) GameObject::Create("Boot")->AddComponent<LevelLoad>();
            return true;
        });
    }
    void TearDown() override {
        EngineTest::TearDown();
        Prefs::UseMemory();
    }
    // Creates an object named after its key. Subscribe comes last because it picks the event from
    // `permanent`.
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
    // No frame runs before the next two checks, so the level and its key must be set when the
    // component is created, not in Start.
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
    // Replaces the fixture's loader so that LevelLoad appears in scene 1 instead of the boot
    // scene.
    SceneManager::SetLoader([this](int index) {
        loaded.push_back(index);
        if (index == 1) GameObject::Create("Stray")->AddComponent<LevelLoad>();
        return true;
    });
    ASSERT_TRUE(SceneManager::LoadSceneNow(1));
    // Two frames leave time for a Start and an end-of-frame load, so a single entry in `loaded`
    // shows that no further scene was asked for.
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
    // Subscribed in the reverse of the expected order, so the result shows the order in which the
    // events are raised, not the order of subscription.
    LevelLoad::OnPermanantSaveData.Add(Delegate<>::Bind(nullptr, [&] { order.push_back("permanent"); }));
    LevelLoad::OnSaveData.Add(Delegate<>::Bind(nullptr, [&] { order.push_back("temporary"); }));
    World::BroadcastFocus(true);
    EXPECT_TRUE(order.empty());
    World::BroadcastFocus(false);
    World::BroadcastFocus(false);  // twice: the same values twice
    World::BroadcastQuit();
    // Two focus losses and one quit give three pairs; the focus gain adds nothing.
    EXPECT_EQ(order, (std::vector<std::string>{"temporary", "permanent", "temporary", "permanent",
                                               "temporary", "permanent"}));
}

TEST_F(LevelLoadTest, LevelAdvanceKeepsOnlyPermanentStateAndCapsAtSeven) {
    ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    Frames(2);
    AddSaver("PlayerCashAmount", 120, true);
    AddSaver("SomeContainer", 5, false);
    // These two keys go straight into the store with no listener to write them again, so they show
    // whether the advance empties it.
    Prefs::SetInt("StepKey", 3);
    Prefs::SetBool("sfx", true);
    int sceneChanges = 0;
    LevelLoad::OnSceneChange.Add(Delegate<>::Bind(nullptr, [&] { ++sceneChanges; }));

    LevelLoad::LoadNextLevel();
    EXPECT_EQ(sceneChanges, 1);
    auto all = Prefs::All();
    // Of the four values set up, only the cash of 120 survives, beside the new level 1:
    // SomeContainer listens to the temporary event, and StepKey and sfx to none.
    EXPECT_EQ(all, (std::vector<std::pair<std::string, int>>{{"Level_", 1}, {"PlayerCashAmount", 120}}));
    EXPECT_TRUE(LevelLoad::OnSaveData.Empty());
    EXPECT_TRUE(LevelLoad::OnPermanantSaveData.Empty());
    EXPECT_TRUE(LevelLoad::OnSceneChange.Empty());
    EXPECT_EQ(LevelLoad::SceneKey, "_0");  // not recomputed by the advance
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);

    // Starts one below the cap: the first advance goes from 6 to 7, the second stays at 7, and 7
    // is also what the store holds.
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
    // Kept in a variable because the same delegate is needed again to unregister.
    auto l = GameEvent::Listener::Bind(nullptr, [&](const Value& v) { sizes.push_back(v.Size()); });
    e.Raise(Value::MakeArray({Value(1), Value("x")}));  // nobody listens yet: nothing happens
    e.RegisterListener(l);
    Log::Capture log;
    e.Raise();
    e.Raise(Value::MakeArray({Value(1), Value("x")}));
    EXPECT_EQ(log.Count(">>> GameEvent Name: DoorOpened"), 1);
    // A raise without parameters delivers a value of size 0, the array one of size 2. The raise
    // before registration left no entry.
    EXPECT_EQ(sizes, (std::vector<size_t>{0, 2}));
    e.UnRegisterListener(l);
    e.Raise();
    EXPECT_EQ(sizes.size(), 2u);
}
}  // namespace

namespace {

// Every commit with the frame it happened in.
struct CommitLog : IPrefsBackend {
    struct Commit {
        uint64_t frame;
        PrefsBatch batch;
    };
    // Not owned: the store takes the backend over, so the commits are kept in the fixture, where
    // the test can read them, and must outlive it.
    std::vector<Commit>* commits;
    explicit CommitLog(std::vector<Commit>* c) : commits(c) {}
    // Leaves the map untouched and reports success, so the game starts as on an empty store.
    bool LoadAll(std::map<std::string, int>&, std::string&) override { return true; }
    bool CommitBatch(const PrefsBatch& batch, std::string&) override {
        commits->push_back({Time::FrameCount(), batch});
        return true;
    }
};

// Plays a real two-scene level from a temporary folder: LevelLoad comes from boot.json and is kept
// when play.json brings in the probe.
class AutosaveTest : public EngineTest, protected LevelFolder {
protected:
    std::vector<CommitLog::Commit> commits;
    void SetUp() override {
        EngineTest::SetUp();
        MakeLevelFolder("autosave");
        Write("boot.json", R"({"objects": [{"name": "LevelLoad", "components": [{"type": "LevelLoad"}]}]})");
        Write("play.json", R"({"objects": [{"name": "Probe", "components": [{"type": "SaveProbe"}]}]})");
        SaveProbe::order.clear();
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
    }
    void TearDown() override {
        Engine::Shutdown();
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
        EngineTest::TearDown();
        RemoveLevelFolder();
    }
    // Opens the level with `settings` and plays `seconds` of 60 fps frames.
    void Play(const std::string& settings, double seconds) {
        Write("settings.json", settings);
        ASSERT_TRUE(Engine::Open(dir.string())) << Joined(Engine::Problems());
        // Swapped in after Open and before Start, so the saves made during play reach the log.
        Prefs::UseBackend(std::make_unique<CommitLog>(&commits));
        ASSERT_TRUE(Engine::Start(0));
        // Adding 0.5 rounds to the nearest frame: 11 seconds give 660.
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) Engine::Frame(Engine::kHeadlessFrameTime);
    }
};

TEST_F(AutosaveTest, SaveEventsRunOnTheGameClockAndCommitInTheirFrame) {
    struct Case {
        const char* settings;
        uint64_t everyFrames;
    } cases[] = {
        {R"({"scenes": ["boot.json", "play.json"]})", 300},  // 5 s unless the level says otherwise
        {R"({"scenes": ["boot.json", "play.json"], "autosaveInterval": 2})", 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        commits.clear();
        SaveProbe::order.clear();
        Play(c.settings, 11);
        std::vector<uint64_t> frames;
        for (const auto& commit : commits) {
            // Both events' writes, made in the frame of the commit, in one transaction.
            ASSERT_EQ(commit.batch.changes.size(), 2u);
            EXPECT_EQ(commit.batch.changes.at("temporary"), int(commit.frame));
            EXPECT_EQ(commit.batch.changes.at("permanent"), int(commit.frame));
            frames.push_back(commit.frame);
        }
        // The clock starts with LevelLoad, in the first frame.
        std::vector<uint64_t> expected;
        // An interval of 300 frames gives 301 and 601; one of 120 gives 121, 241, 361, 481 and
        // 601.
        for (uint64_t f = 1 + c.everyFrames; f <= 660; f += c.everyFrames) expected.push_back(f);
        EXPECT_EQ(frames, expected);
        for (size_t i = 0; i < SaveProbe::order.size(); ++i)
            EXPECT_EQ(SaveProbe::order[i], i % 2 == 0 ? "temporary" : "permanent") << i;
        // The next case expects its frames counted from 1 again, so the engine is closed and reset
        // between cases.
        Engine::Shutdown();
        ResetEngine();
    }
}

TEST_F(AutosaveTest, TheIntervalIsASettingWithLimits) {
    // Two numbers below the range, one above it, and a string where a number is needed; each is
    // pasted into the JSON as it stands.
    for (const char* bad : {"0", "0.5", "601", "\"5\""}) {
        Write("settings.json", std::string(R"({"scenes": ["boot.json", "play.json"], "autosaveInterval": )") + bad + "}");
        EXPECT_FALSE(Engine::Open(dir.string())) << bad;
        EXPECT_NE(Joined(Engine::Problems()).find("settings.json /autosaveInterval: expected"), std::string::npos)
            << Joined(Engine::Problems());
    }
}

TEST_F(AutosaveTest, ABootSceneWithoutAGameplaySceneFailsItsCheck) {
    Write("settings.json", R"({"scenes": ["boot.json"]})");
    // The check of a single scene file also looks at the settings beside it, and the same problem
    // makes Open fail below.
    EXPECT_EQ(Joined(Levels::Check((dir / "boot.json").string())),
              "boot.json /objects/0/components/0: 'LevelLoad' (LevelLoad) loads scene 1, the gameplay scene, but "
              "settings.json lists 1 scene\n");
    EXPECT_FALSE(Engine::Open(dir.string()));
}

// Values the game never writes are read as the nearest it could have written, and said.
TEST_F(LevelLoadTest, StoredValuesOutOfRangeAreReportedAndReadAsTheNearestValid) {
    struct Case {
        const char* key;
        int stored;
        int read;
    } cases[] = {
        {"PlayerCashAmount", -500, 0}, {"PlayerCashAmount", 500, 500}, {"Level_", 12, 7},
        {"Level_", -3, 0},             {"Level_", 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
        ResetEngine();
        Prefs::UseMemory();
        Prefs::SetInt(c.key, c.stored);
        // Covers both the load and the read below, so a bad value must be reported exactly once
        // between them.
        Log::Capture log;
        ASSERT_TRUE(SceneManager::LoadSceneNow(0));
        // The default of -1 tells a missing key from a value read as 0, as -500 is.
        EXPECT_EQ(Prefs::GetInt(c.key, -1), c.read);
        const std::string line = "prefs: \"" + std::string(c.key) + "\" holds " + std::to_string(c.stored);
        EXPECT_EQ(log.Count(line), c.read == c.stored ? 0 : 1);
    }
    // Left by the last case, which stored 7, the highest valid level.
    EXPECT_EQ(LevelLoad::CurrentLevel, 7);
    Prefs::UseMemory();
    ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    EXPECT_FALSE(Prefs::HasKey("PlayerCashAmount"));  // a new player has no wallet key yet
}

}  // namespace
