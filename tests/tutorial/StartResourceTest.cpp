// The starter pile: filled once per level and restored after, Debug refilling it, its
// items lying still in their cells, the tutorial step pointing at the pile's middle, and
// what the checker refuses.
#include "platform/data/Levels.h"
#include "stations/StationFixtures.h"
#include "support/LevelFolder.h"
#include "tutorial/StartResource.h"

namespace {

const std::string kPileKey = std::string(kSpawnerGuid) + "_StartResource";

// Counts the step's two events.
class StepLog : public Behaviour {
public:
    int started = 0;
    int completed = 0;
    void Started() { ++started; }
    void Completed() { ++completed; }
};

class StartResourceTest : public StationsTest {
protected:
    // Eight brown beans on a 4 x 1 x 2 grid beside the coffee machine (the spawner is turned;
    // the grid is not).
    StartResource* Pile(bool debug = false) {
        GameObject* go = GameObject::CreateDetached("StarterPile");
        go->transform()->SetPosition({1, 0, 2});
        go->transform()->SetEulerAngles({0, 30, 0});
        go->AddComponent<PersistentId>()->guid = kSpawnerGuid;
        auto* pile = go->AddComponent<StartResource>();
        pile->TargetItem = brownTmpl;
        pile->Cells = {4, 1, 2};
        pile->Size = {0.3f, 0.3f, 0.4f};
        pile->StartPoint = {0.5f, 0, 1};
        pile->SpawnCount = 8;
        pile->Debug = debug;
        World::Place(go);
        return pile;
    }
    static std::vector<Item*> Lying(const StartResource* pile) {
        std::vector<Item*> out;
        for (Transform* child : pile->transform()->Children())
            if (auto* item = child->gameObject()->GetComponent<Item>())
                if (child->gameObject()->ActiveSelf() && item->OnPick.Count() > 0) out.push_back(item);
        return out;
    }
    // A carrier takes one: the item leaves the pile.
    static void TakeOne(const StartResource* pile) {
        Item* item = Lying(pile).front();
        item->Picked();
        item->gameObject()->SetActive(false);
    }
};

TEST_F(StartResourceTest, ThePileIsLaidOncePerLevelAndLaterOnlyWhatIsLeftComesBack) {
    StartResource* pile = Pile();
    pile->Activate();
    std::vector<Item*> beans = Lying(pile);
    ASSERT_EQ(beans.size(), 8u);
    for (Item* bean : beans) {
        EXPECT_EQ(bean->Type, ItemType::Bean_brown);
        EXPECT_TRUE(bean->rb->isKinematic);  // lying still in its cell
        EXPECT_TRUE(bean->Col->Enabled());   // a carrier walking over it picks it up
    }
    EXPECT_TRUE(Prefs::GetBool(kPileKey));
    for (int i = 0; i < 3; ++i) TakeOne(pile);
    LevelLoad::OnSaveData.Raise();

    // The next run: the five still lying there come back, and no new pile is laid, however
    // often the machine is set up in that scene.
    GameObject::DestroyImmediate(pile->gameObject());
    LevelLoad::OnSaveData.Clear();
    pile = Pile();
    Log::Capture log;
    for (int activation = 0; activation < 2; ++activation) {
        pile->Activate();
        EXPECT_EQ(Lying(pile).size(), 5u);
        EXPECT_EQ(pile->SpaceCount(), 3);
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StartResourceTest, DebugLaysTheWholePileAtStartAndRefillsItAtEveryActivation) {
    Prefs::SetBool(kPileKey, true);  // laid in an earlier run: Debug does not care
    StartResource* pile = Pile(true);
    Log::Capture log;
    Frames(1);
    EXPECT_EQ(Lying(pile).size(), 8u);
    pile->Activate();  // the machine is set up: the pile is full, nothing more fits
    EXPECT_EQ(Lying(pile).size(), 8u);
    for (int i = 0; i < 3; ++i) TakeOne(pile);
    pile->Activate();
    EXPECT_EQ(Lying(pile).size(), 8u);
    EXPECT_TRUE(log.Lines().empty());  // only as many as there is room for: no refused spawns
}

TEST_F(StartResourceTest, AsATutorialStepItPointsAtThePilesMiddleAndCompletesOnATake) {
    StartResource* pile = Pile();
    pile->Activate();
    TakeOne(pile);  // before the step: nobody listens, nothing happens
    auto* steps = GameObject::Create("Tutorial")->AddComponent<StepLog>();
    pile->OnTutorialStart.Add(steps, &StepLog::Started);
    pile->OnTutorialComplete.Add(steps, &StepLog::Completed);

    pile->OnTutorialTargeted();
    EXPECT_EQ(steps->started, 1);
    // The marker sits in the middle of the cells the beans lie in.
    Vec3 middle;
    for (int i = 0; i < 8; ++i) middle = middle + pile->transform()->Position() + pile->GridSystem->GetPos(i);
    middle = middle * (1.0f / 8);
    EXPECT_VEC_NEAR(pile->BasePoint(), Vec3(middle.x, pile->transform()->Position().y, middle.z));
    EXPECT_VEC_NEAR(pile->BasePoint(), Vec3(2.1f, 0, 2.6f));
    const Vec2 size = pile->PointerAreaSize();
    EXPECT_NEAR(size.x, 2.2f, 1e-5f);
    EXPECT_NEAR(size.y, 1.8f, 1e-5f);

    TakeOne(pile);
    EXPECT_EQ(steps->completed, 1);
}

TEST_F(StartResourceTest, APileTakenUpBeforeItsTurnIsDoneAtOnce) {
    struct Case {
        const char* what;
        bool laidBefore;  // laid in an earlier run, with `left` items saved
        int left;         // -1: not laid before
        bool activate;    // its machine is set up in this run before the step
        int takeNow;      // items taken in this run before the step
        bool done;
    } cases[] = {
        {"all eight taken in this run", false, -1, true, 8, true},
        {"emptied in an earlier run, the machine set up again", true, 0, true, 0, true},
        {"emptied in an earlier run, the machine not set up yet", true, 0, false, 0, true},
        {"three still lying there", false, -1, true, 5, false},
        {"two left from an earlier run, not set up yet", true, 2, false, 0, false},
        {"never laid out: the machine is not bought yet", false, -1, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEngine();
        Prefs::UseMemory();
        if (c.laidBefore) {
            Prefs::SetBool(kPileKey, true);
            Prefs::SetInt(kSpawnerGuid, c.left);
        }
        StartResource* pile = Pile();
        if (c.activate) pile->Activate();
        for (int i = 0; i < c.takeNow; ++i) TakeOne(pile);
        auto* steps = GameObject::Create("Tutorial")->AddComponent<StepLog>();
        pile->OnTutorialStart.Add(steps, &StepLog::Started);
        pile->OnTutorialComplete.Add(steps, &StepLog::Completed);
        pile->OnTutorialTargeted();
        EXPECT_EQ(steps->started, 1);
        EXPECT_EQ(steps->completed, c.done ? 1 : 0);
    }
}

class StartResourceLevelTest : public EngineTest, public LevelFolder {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeLevelFolder("pile");
        Write("settings.json", R"({"layers": ["Default", "Item"], "physicsStep": 0.02,
                                   "scenes": ["boot.json", "pile.json"]})");
        Write("boot.json", R"({"objects": []})");
        Write("templates/Bean_brown.json", R"({"name": "Bean_brown", "tag": "Item",
            "components": [{"type": "Item", "Type": "Bean_brown", "CarryType": "Back", "MoveDuration": 0.2},
                           {"type": "SphereCollider", "radius": 0.15}, {"type": "Rigidbody", "isKinematic": true}]})");
    }
    void TearDown() override {
        Levels::Close();
        RemoveLevelFolder();
        EngineTest::TearDown();
    }
};

TEST_F(StartResourceLevelTest, ThePileMustFitItsGridAndHoldSomething) {
    const std::string pile = R"("type": "StartResource", "TargetItem": {"template": "Bean_brown"},
                                "Cells": [4, 1, 2], "Size": [0.3, 0.3, 0.4])";
    Write("pile.json", R"({"objects": [
      {"name": "Good", "guid": "9e4f1a2b-6c3d-4e5f-a7b8-c9d0e1f2a3b4", "components": [{)" + pile + R"(, "SpawnCount": 8}]},
      {"name": "Empty", "guid": "9e4f1a2b-6c3d-4e5f-a7b8-c9d0e1f2a3b5", "components": [{)" + pile + R"(, "SpawnCount": 0}]},
      {"name": "Heap", "guid": "9e4f1a2b-6c3d-4e5f-a7b8-c9d0e1f2a3b6", "components": [{)" + pile + R"(, "SpawnCount": 9}]},
      {"name": "Nameless", "components": [{)" + pile + R"(, "SpawnCount": 2}]}]})");
    const auto problems = Levels::Check((dir / "pile.json").string());
    const std::string all = Joined(problems);
    const char* expected[] = {
        "'Empty' (StartResource): SpawnCount must be 1 or more, is 0",
        "'Heap' (StartResource): SpawnCount is 9, more than its 8 grid cells",
        "'Nameless' needs a \"guid\" for its StartResource",
    };
    for (const char* e : expected) EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    EXPECT_EQ(problems.size(), std::size(expected)) << all;
}

}  // namespace
