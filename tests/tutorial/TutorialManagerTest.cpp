// The tutorial's sequence over steps driven by hand: which steps are prepared and which is
// targeted first for each stored progress, targeting on the first frame once everything has
// started, the pointers coming up only when a step begins and following it and the player,
// progress stored after every step and the tutorial ending for good, raises out of turn,
// steps done at once passed in one go, a step gone by its turn, and what the checker refuses.
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/data/Levels.h"
#include "platform/prefs/Prefs.h"
#include "support/EngineTest.h"
#include "support/LevelFolder.h"
#include "support/VecExpect.h"
#include "tutorial/TutorialFixtures.h"

// A step the test drives: it notes what the tutorial asks of it (and when it starts), begins
// inside OnTutorialTargeted when beginsAtOnce, is done there too when doneAtOnce, and
// otherwise begins and is done when the test says so.
class ScriptedStep : public Behaviour, public ITutorialTarget {
    COFFEE_COMPONENT(ScriptedStep, Behaviour)
    bool beginsAtOnce = false;
    bool doneAtOnce = false;
    Vec3 point;
    Vec2 size{2, 3};
    std::vector<std::string>* log = nullptr;

    Vec3 BasePoint() const override { return point; }
    Vec2 PointerAreaSize() const override { return size; }
    void TutorialPrepare() override { Note("prepare"); }
    void OnTutorialTargeted() override {
        Note("targeted");
        if (beginsAtOnce || doneAtOnce) Begin();
        if (doneAtOnce) Done();
    }
    void Start() override { Note("start"); }
    void Begin() { OnTutorialStart.Raise(); }
    void Done() { OnTutorialComplete.Raise(); }

private:
    void Note(const std::string& what) {
        if (log) log->push_back(Name() + " " + what);
    }
};
REGISTER_COMPONENT(ScriptedStep)
void ScriptedStep::Reflect(TypeBuilder<ScriptedStep>& t) { t.Field("beginsAtOnce", &ScriptedStep::beginsAtOnce); }

// Something in the level that is not a tutorial step.
class Bystander : public Behaviour {
    COFFEE_COMPONENT(Bystander, Behaviour)
};
REGISTER_COMPONENT(Bystander)
void Bystander::Reflect(TypeBuilder<Bystander>&) {}

namespace {

constexpr float kVecNearTolerance = 1e-4f;  // for EXPECT_VEC_NEAR

class TutorialManagerTest : public EngineTest {
protected:
    std::vector<std::string> log;
    PlayerController* player = nullptr;
    Log::Capture quiet;  // the player's word that no stick steers it

    void SetUp() override {
        EngineTest::SetUp();
        Prefs::UseMemory();
        ForgetTutorial();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Prefs::UseMemory();
        ForgetTutorial();
    }
    ScriptedStep* Step(const std::string& name, Vec3 at = {}, bool detached = false) {
        GameObject* go = detached ? GameObject::CreateDetached(name) : GameObject::Create(name);
        go->transform()->SetPosition(at);
        auto* step = go->AddComponent<ScriptedStep>();
        step->point = at;
        step->log = &log;
        return step;
    }
    // A, an empty entry, B and C, as most tests use them.
    struct Abc {
        ScriptedStep *a, *b, *c;
        std::vector<Behaviour*> targets() const { return {a, nullptr, b, c}; }
    };
    Abc Steps() { return {Step("A", {1, 0, 2}), Step("B", {-3, 0, 4}), Step("C", {5, 0, -1})}; }
    // The log since the last look, without the steps' own starts.
    std::vector<std::string> Asked() {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.find(" start") == std::string::npos) out.push_back(line);
        log.clear();
        return out;
    }
    static int StoredStep() { return Prefs::GetInt(TutorialManager::TUTORIALSTEPINDEX, -99); }
    static bool StoredDone() { return Prefs::GetInt(TutorialManager::TUTORIALKEY, 0) == 1; }
};

using Lines = std::vector<std::string>;

TEST_F(TutorialManagerTest, TheStoredProgressDecidesWhatIsPreparedAndWhichStepComesFirst) {
    struct Case {
        const char* what;
        bool show;
        int tutorialKey;  // -1: not stored
        int stepKey;      // -1: not stored
        Lines prepared;
        Lines firstFrame;
        bool running;
    } cases[] = {
        {"a new level", true, -1, -1, {"A prepare", "B prepare", "C prepare"}, {"A targeted"}, true},
        {"A done", true, 0, 1, {"B prepare", "C prepare"}, {"B targeted"}, true},
        {"A and B done", true, -1, 2, {"C prepare"}, {"C targeted"}, true},
        {"every step done, the flag not yet stored", true, -1, 3, {}, {}, false},
        {"more steps done than the level has", true, -1, 7, {}, {}, false},
        {"a damaged store", true, -1, -4, {"A prepare", "B prepare", "C prepare"}, {"A targeted"}, true},
        {"the tutorial done", true, 1, 1, {}, {}, false},
        {"no tutorial in this level", false, -1, -1, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEngine();
        Prefs::UseMemory();
        if (c.tutorialKey >= 0) Prefs::SetInt(TutorialManager::TUTORIALKEY, c.tutorialKey);
        if (c.stepKey != -1) Prefs::SetInt(TutorialManager::TUTORIALSTEPINDEX, c.stepKey);
        player = MakeTutorialPlayer({});
        Abc s = Steps();
        for (ScriptedStep* step : {s.a, s.b, s.c}) step->beginsAtOnce = true;
        log.clear();
        Tutorial t = MakeTutorial(s.targets(), c.show);

        // Decided when the tutorial is created, before anything starts.
        EXPECT_EQ(Asked(), c.prepared);
        EXPECT_EQ(TutorialManager::IsInTutorial, c.running);
        EXPECT_TRUE(t.Hidden());
        Frames(1);
        EXPECT_EQ(Asked(), c.firstFrame);
        EXPECT_EQ(t.Shown(), c.running);
        EXPECT_EQ(t.manager->Enabled(), c.running);
        Frames(3);
        EXPECT_EQ(Asked(), Lines{});
        EXPECT_EQ(TutorialManager::IsInTutorial, c.running);
        if (c.running) {
            EXPECT_EQ(t.manager->TutorialSteps.size(), 3u);
        }
    }
}

TEST_F(TutorialManagerTest, TheFirstStepIsTargetedOnTheFirstFrameOnceEverythingHasStarted) {
    player = MakeTutorialPlayer({});
    // The level's objects are placed together; the tutorial comes first.
    ScriptedStep* a = Step("A", {}, true);
    ScriptedStep* b = Step("B", {}, true);
    GameObject* go = GameObject::CreateDetached("Tutorial");
    auto* manager = go->AddComponent<TutorialManager>();
    manager->ShowTutorial = true;
    manager->TutorialTargets = {a, b};
    World::PlaceAll({go, a->gameObject(), b->gameObject()});
    EXPECT_EQ(log, (Lines{"A prepare", "B prepare"}));
    log.clear();
    Frames(1);
    EXPECT_EQ(log, (Lines{"A start", "B start", "A targeted"}));
}

TEST_F(TutorialManagerTest, ThePointersComeUpWhenTheStepBeginsAndFollowItAndThePlayer) {
    player = MakeTutorialPlayer({0, 0, -5});
    Abc s = Steps();
    s.a->beginsAtOnce = true;
    s.a->size = {4, 2.5f};
    Tutorial t = MakeTutorial(s.targets());
    Frames(1);
    Asked();
    // Begun inside its targeting: the pointers are up on the same frame.
    ASSERT_TRUE(t.Shown());
    EXPECT_EQ(t.manager->CurrentStep.Get(), s.a);
    EXPECT_VEC_NEAR(t.marker->transform()->Position(), s.a->point);
    EXPECT_EQ(t.marker->size, Vec2(4, 2.5f));
    EXPECT_VEC_NEAR(t.line->GetPosition(0), s.a->point);
    EXPECT_VEC_NEAR(t.line->GetPosition(1), Vec3(0, 0, -5));

    // The step moves (a customer walking in) and so does the player: both ends follow.
    s.a->point = {2, 0, 3};
    player->transform()->SetPosition({1, 0, -1});
    Frames(1);
    EXPECT_VEC_NEAR(t.marker->transform()->Position(), Vec3(2, 0, 3));
    EXPECT_VEC_NEAR(t.line->GetPosition(0), Vec3(2, 0, 3));
    EXPECT_VEC_NEAR(t.line->GetPosition(1), Vec3(1, 0, -1));
    // The marker keeps its turn: it lies on the ground wherever it goes.
    EXPECT_VEC_NEAR(t.marker->transform()->EulerAngles(), Vec3(90, 0, 0));

    // B waits (for money, say): nothing points anywhere until it begins.
    s.a->Done();
    EXPECT_EQ(Asked(), (Lines{"B targeted"}));
    EXPECT_TRUE(t.Hidden());
    EXPECT_EQ(t.manager->CurrentStep.Get(), nullptr);
    Frames(30);
    EXPECT_TRUE(t.Hidden());
    s.b->Begin();
    ASSERT_TRUE(t.Shown());
    EXPECT_VEC_NEAR(t.marker->transform()->Position(), s.b->point);
    EXPECT_EQ(t.marker->size, Vec2(2, 3));
    EXPECT_VEC_NEAR(t.line->GetPosition(0), s.b->point);
    EXPECT_VEC_NEAR(t.line->GetPosition(1), Vec3(1, 0, -1));
}

TEST_F(TutorialManagerTest, EachFinishedStepIsStoredAndARestartResumesAtTheNextUntilTheLastEndsItForGood) {
    player = MakeTutorialPlayer({});
    Abc s = Steps();
    Tutorial t = MakeTutorial(s.targets());
    Frames(1);
    EXPECT_EQ(Asked(), (Lines{"A prepare", "B prepare", "C prepare", "A targeted"}));
    EXPECT_EQ(StoredStep(), -99);
    s.a->Begin();
    s.a->Done();
    // The next step is asked inside the finished one's raise.
    EXPECT_EQ(Asked(), (Lines{"B targeted"}));
    EXPECT_EQ(StoredStep(), 1);
    EXPECT_EQ(t.manager->CurrentStepIndex, 1);
    s.b->Begin();
    Frames(2);
    s.b->Done();
    EXPECT_EQ(StoredStep(), 2);
    EXPECT_FALSE(StoredDone());
    EXPECT_EQ(Asked(), (Lines{"C targeted"}));

    // Quit while C waits: the next run prepares and targets only C.
    ResetEngine();
    player = MakeTutorialPlayer({});
    s = Steps();
    t = MakeTutorial(s.targets());
    Frames(1);
    EXPECT_EQ(Asked(), (Lines{"C prepare", "C targeted"}));
    EXPECT_TRUE(TutorialManager::IsInTutorial);
    s.c->Begin();
    EXPECT_TRUE(t.Shown());
    s.c->Done();
    EXPECT_EQ(StoredStep(), 3);
    EXPECT_TRUE(StoredDone());
    EXPECT_FALSE(TutorialManager::IsInTutorial);
    EXPECT_TRUE(t.Hidden());
    EXPECT_FALSE(t.manager->Enabled());
    Frames(3);
    EXPECT_TRUE(t.Hidden());

    // And the run after that has no tutorial at all.
    ResetEngine();
    player = MakeTutorialPlayer({});
    s = Steps();
    s.a->beginsAtOnce = true;
    t = MakeTutorial(s.targets());
    Frames(2);
    EXPECT_EQ(Asked(), Lines{});
    EXPECT_FALSE(TutorialManager::IsInTutorial);
    EXPECT_FALSE(t.manager->Enabled());
    EXPECT_TRUE(t.Hidden());
}

TEST_F(TutorialManagerTest, RaisesOutOfTurnChangeNothing) {
    player = MakeTutorialPlayer({});
    Abc s = Steps();
    Tutorial t = MakeTutorial(s.targets());
    Frames(1);
    Asked();
    // A step not yet targeted begins and finishes; the targeted one is done before it began.
    s.c->Begin();
    s.c->Done();
    s.a->Done();
    EXPECT_TRUE(t.Hidden());
    EXPECT_EQ(t.manager->CurrentStepIndex, 0);
    EXPECT_EQ(StoredStep(), -99);

    // A begins twice and is done twice: B is targeted once and stays the current one.
    s.a->Begin();
    s.a->Begin();
    EXPECT_TRUE(t.Shown());
    s.a->Done();
    s.a->Done();
    EXPECT_EQ(Asked(), (Lines{"B targeted"}));
    EXPECT_EQ(t.manager->CurrentStepIndex, 1);
    s.a->Begin();
    EXPECT_TRUE(t.Hidden());
    s.b->Begin();
    s.b->Done();
    s.c->Begin();
    s.c->Done();
    EXPECT_TRUE(StoredDone());
    // Steps going on raising after the end reach nobody.
    s.c->Begin();
    s.b->Done();
    EXPECT_TRUE(t.Hidden());
    EXPECT_EQ(StoredStep(), 3);
}

TEST_F(TutorialManagerTest, StepsDoneAtOnceArePassedInOneGoAndAStepGoneByItsTurnIsPassedOver) {
    player = MakeTutorialPlayer({});
    Abc s = Steps();
    ScriptedStep* d = Step("D");
    s.a->doneAtOnce = true;
    s.b->doneAtOnce = true;
    Tutorial t = MakeTutorial({s.a, s.b, s.c, d});
    Frames(1);
    EXPECT_EQ(Asked(), (Lines{"A prepare", "B prepare", "C prepare", "D prepare", "A targeted", "B targeted",
                              "C targeted"}));
    EXPECT_EQ(StoredStep(), 2);
    EXPECT_TRUE(t.Hidden());

    // C is done; D went away meanwhile (bad level data): it counts as done, with a word.
    GameObject::DestroyImmediate(d->gameObject());
    s.c->Begin();
    Log::Capture errors;
    s.c->Done();
    EXPECT_TRUE(errors.Contains("step 3 is gone"));
    EXPECT_EQ(StoredStep(), 4);
    EXPECT_TRUE(StoredDone());
    EXPECT_FALSE(TutorialManager::IsInTutorial);
}

class TutorialLevelTest : public EngineTest, public LevelFolder {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeLevelFolder("tutorial");
        Write("settings.json", R"({"layers": ["Default"], "scenes": ["boot.json", "shop.json"]})");
        Write("boot.json", R"({"objects": []})");
    }
    void TearDown() override {
        Levels::Close();
        RemoveLevelFolder();
        EngineTest::TearDown();
        ForgetTutorial();
    }
};

TEST_F(TutorialLevelTest, TheCheckerWantsStepsInTheListAndPointersItCanDraw) {
    const std::string pointers = R"("ArrowLine": {"ref": "line"}, "AreaObject": {"ref": "marker"})";
    Write("shop.json", R"({"objects": [
      {"name": "Line", "components": [{"type": "LineRenderer", "id": "line"}]},
      {"name": "Marker", "components": [{"type": "SpriteRenderer", "id": "marker", "sliced": true}]},
      {"name": "FlatLine", "components": [{"type": "LineRenderer", "id": "flat_line", "useWorldSpace": false}]},
      {"name": "PlainMarker", "components": [{"type": "SpriteRenderer", "id": "plain_marker"}]},
      {"name": "Pile", "id": "pile", "components": [{"type": "ScriptedStep"}]},
      {"name": "Bench", "id": "bench", "components": [{"type": "Bystander"}]},
      {"name": "Good", "components": [{"type": "TutorialManager", "ShowTutorial": true,
         "TutorialTargets": [{"ref": "pile"}, null, {"ref": "pile"}], )" + pointers + R"(}]},
      {"name": "Wrong", "components": [{"type": "TutorialManager", "ShowTutorial": true,
         "TutorialTargets": [{"ref": "pile"}, {"ref": "bench"}], )" + pointers + R"(}]},
      {"name": "Bare", "components": [{"type": "TutorialManager", "ShowTutorial": true}]},
      {"name": "Unfit", "components": [{"type": "TutorialManager", "ShowTutorial": true,
         "ArrowLine": {"ref": "flat_line"}, "AreaObject": {"ref": "plain_marker"}}]},
      {"name": "Off", "components": [{"type": "TutorialManager", "ShowTutorial": false,
         "TutorialTargets": [{"ref": "pile"}]}]}]})");
    const auto problems = Levels::Check((dir / "shop.json").string());
    const std::string all = Joined(problems);
    const char* expected[] = {
        "shop.json /objects/7/components/0: 'Wrong' (TutorialManager): TutorialTargets[1] links 'Bench' (Bystander), "
        "which is not a tutorial step",
        "shop.json /objects/8/components/0: 'Bare' (TutorialManager): needs ArrowLine",
        "shop.json /objects/8/components/0: 'Bare' (TutorialManager): needs AreaObject",
        "shop.json /objects/9/components/0: 'Unfit' (TutorialManager): its ArrowLine 'FlatLine' needs "
        "\"useWorldSpace\": true",
        "shop.json /objects/9/components/0: 'Unfit' (TutorialManager): its AreaObject 'PlainMarker' needs "
        "\"sliced\": true",
    };
    for (const char* e : expected) EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    EXPECT_EQ(problems.size(), std::size(expected)) << all;
}

}  // namespace
