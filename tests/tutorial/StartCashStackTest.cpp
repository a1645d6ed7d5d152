// The start cash pile: how it splits its amount into notes, the tutorial step it makes, not
// coming back once collected, and quitting (or being killed) while it empties, on a real
// store file, neither losing nor doubling the money.
#include <filesystem>

#include "customers/CashStackFixture.h"
#include "frame/LevelLoad.h"
#include "platform/app/Engine.h"
#include "platform/data/Levels.h"
#include "platform/prefs/Prefs.h"
#include "support/LevelFolder.h"
#include "tutorial/StartCashStack.h"

// Puts one pile through engine frames and reads back its notes, its step events, its active state
// and the wallet on the HUD. The fixture builds the pile from a shared note template, commits the
// store after each frame and owns a temporary folder for store files and level JSON. The stored
// "StartCash" flag links the tests: a pile sets it as it starts to empty, and a pile that finds it
// set stays away. The restart test depends on order: open the store, play, tear the engine down,
// then open the same file again. The last test starts no pile and reads the level checker's
// messages.
REGISTER_COMPONENT(PlayCounter)
void PlayCounter::Reflect(TypeBuilder<PlayCounter>& t) { t.Method("Played", &PlayCounter::Played); }
REGISTER_COMPONENT(CountingPile)
void CountingPile::Reflect(TypeBuilder<CountingPile>&) {}

namespace {

// Lines "start" and "complete" as a tutorial step raises its events.
class StepProbe : public Behaviour {
public:
    // One list for both events, so a wrong order or a repeated event fails the comparison as well
    // as a missing one.
    std::vector<std::string> lines;
    void Listen(ITutorialTarget& step) {
        step.OnTutorialStart.Add(this, &StepProbe::Started);
        step.OnTutorialComplete.Add(this, &StepProbe::Completed);
    }
    void Started() { lines.push_back("start"); }
    void Completed() { lines.push_back("complete"); }
};

// The game commits the frame's store writes at its end; so do these tests.
struct CommitEachFrame : EngineService {
    // The "killed" cases rest on this: with no quit, the next start has only what was committed by
    // the end of the last frame.
    void AfterFrame() override { Prefs::Commit(); }
};

class StartPileTest : public PileTest, protected LevelFolder {
protected:
    CommitEachFrame commit;

    void SetUp() override {
        PileTest::SetUp();
        World::AddService(&commit);
        MakeLevelFolder("startcash");
    }
    // The service goes first because the world holds a pointer to a member of this fixture. The
    // store returns to memory before the folder is deleted, which also covers a test that stopped
    // early with its file still open.
    void TearDown() override {
        World::RemoveService(&commit);
        Levels::Close();
        PileTest::TearDown();
        Prefs::UseMemory();
        RemoveLevelFolder();
    }

    // A 2 x 2 footprint at the origin, one layer of 0.06 m per four notes.
    StartCashStack* MakeStartPile(int amount, int noteValue, Vec3 at = {}) {
        // The template is shared, so a later call with another value changes it for earlier piles
        // too; the test with several note values runs a frame before making its next pile.
        noteTemplate->Value = noteValue;
        PileShape shape;
        shape.name = "StartCash";
        shape.position = at;
        shape.cells = {2, 3, 2};
        shape.size = {0.5f, 0.06f, 0.3f};
        shape.rate = 0.1f;
        auto* pile = MakePile<StartCashStack>(shape);
        // These are set after MakePile returns but before a frame runs; the tests look for the
        // notes only after that first frame.
        pile->cash_pref = noteTemplate;
        pile->StartAmount = amount;
        return pile;
    }
    static std::vector<int> Values(const CashStack* pile) {
        std::vector<int> out;
        for (const Ref<Cash>& n : pile->Cashes) out.push_back(n->Value);
        return out;
    }
    // The argument includes inactive objects: a collected pile is switched off, and the restart
    // test must still find it.
    static StartCashStack* FindPile() { return World::FindObjectOfType<StartCashStack>(true); }
};

TEST_F(StartPileTest, ItLaysItsAmountOutInNotesOfTheTemplatesValueTheLastOneHoldingTheRest) {
    struct Case {
        int amount, note;
        // 45 in tens gives four full notes and one of 5; 40 divides evenly and gets no empty fifth
        // note; 7 is less than one note and becomes a single note of 7.
        std::vector<int> notes;
    } cases[] = {{45, 10, {10, 10, 10, 10, 5}}, {40, 10, {10, 10, 10, 10}}, {7, 10, {7}}, {30, 25, {25, 5}}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + " in notes of " + std::to_string(c.note));
        // Earlier piles stay in the world, so each case moves 10 m along x to keep them apart.
        StartCashStack* pile = MakeStartPile(c.amount, c.note, {x += 10, 0, 0});
        Frames(1);
        EXPECT_EQ(Values(pile), c.notes);
        EXPECT_EQ(pile->Amount(), c.amount);
        // Each note lies in its own slot from the start, without a flight.
        for (size_t i = 0; i < pile->Cashes.size(); ++i) {
            Cash* note = pile->Cashes[i].Get();
            // A note's index in Cashes is also its slot index, so the note holding the rest takes
            // the last slot used.
            EXPECT_VEC_NEAR(note->transform()->Position(), pile->transform()->Position() + pile->Space.GetPos(int(i)));
            EXPECT_FALSE(note->CurrentMove.IsRunning());
        }
    }
}

TEST_F(StartPileTest, AsATutorialStepItBeginsAtOnceAndIsDoneWhenThePlayerHasEmptiedIt) {
    MakeHud();
    StartCashStack* pile = MakeStartPile(45, 10, {2, 0.5f, 3});
    auto* probe = GameObject::Create("Tutorial")->AddComponent<StepProbe>();
    probe->Listen(*pile);
    Frames(1);
    pile->TutorialPrepare();  // nothing to hide: the pile is the first thing the player sees
    EXPECT_TRUE(pile->gameObject()->ActiveSelf());
    pile->OnTutorialTargeted();
    EXPECT_EQ(probe->lines, (std::vector<std::string>{"start"}));
    // Two cells of 0.5 m along x and two of 0.3 m along negative z put the centre 0.5 and -0.3
    // from the pile's position; the height is the floor's 0, not the pile's 0.5.
    EXPECT_VEC_NEAR(pile->BasePoint(), Vec3(2.5f, 0, 2.7f));  // the footprint's centre on the floor
    // 1.0 + 2 * 0.5 = 2.0 wide and 0.6 + 2 * 0.5 = 1.6 deep.
    EXPECT_EQ(pile->PointerAreaSize(), Vec2(2.0f, 1.6f));     // the footprint and half a metre round it

    GameObject* player = Walker({2.5f, 0.9f, 2.7f});
    Frames(1);
    ASSERT_TRUE(pile->IsDepleting());
    EXPECT_TRUE(Prefs::GetBool("StartCash"));  // from the moment it starts to empty
    Frames(40);
    EXPECT_EQ(probe->lines, (std::vector<std::string>{"start", "complete"}));
    EXPECT_FALSE(pile->gameObject()->ActiveSelf());
    // The step completes on the empty pile; the wallet is checked only after these further frames,
    // when no cash is in flight any more.
    Frames(40);
    EXPECT_EQ(hud->CoinAmount, 45);
    EXPECT_EQ(hud->CashInFlight, 0);
    player->transform()->SetPosition({0, 0.9f, -8});
}

TEST_F(StartPileTest, OnceCollectedItStaysAwayAndItsStepIsDoneAtOnce) {
    MakeHud();
    // Set before the pile exists, so the pile meets it on its first frame.
    Prefs::SetBool("StartCash", true);
    StartCashStack* pile = MakeStartPile(45, 10);
    auto* probe = GameObject::Create("Tutorial")->AddComponent<StepProbe>();
    probe->Listen(*pile);
    Frames(1);
    EXPECT_FALSE(pile->gameObject()->ActiveSelf());
    EXPECT_EQ(pile->NoteCount(), 0);
    EXPECT_TRUE(World::FindObjectsOfType<Cash>().empty());
    pile->OnTutorialTargeted();
    // Both events come within the one call, with no frame between, so a sequence does not wait for
    // a pile that cannot be collected.
    EXPECT_EQ(probe->lines, (std::vector<std::string>{"start", "complete"}));
    EXPECT_EQ(hud->CoinAmount, 0);
}

TEST_F(StartPileTest, QuittingOrBeingKilledWhileItEmptiesNeitherLosesNorDoublesTheMoney) {
    // In each row wallet and onPile add up to 45. Once the first note has left, the whole 45
    // belongs to the wallet, even if the process dies after that single frame with four notes
    // still lying there.
    struct Case {
        const char* when;
        int framesInside;  // -1: never walked in
        bool quit;         // false: the process dies after the frame, no save event
        int wallet;        // after starting again
        int onPile;
    } cases[] = {
        {"before walking in", -1, true, 0, 45},
        {"as the first note leaves", 1, true, 45, 0},
        {"with two notes left on the pile", 14, true, 45, 0},
        {"with every note taken and icons still flying", 26, true, 45, 0},
        {"after everything has landed", 80, true, 45, 0},
        {"killed with two notes left on the pile", 14, false, 45, 0},
        {"killed as the first note leaves", 1, false, 45, 0},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // A new file name per case, so no flag or wallet carries over from the case before.
        const std::string store = (dir / ("prefs" + std::to_string(run++) + ".db")).string();
        ASSERT_TRUE(Prefs::OpenFile(store));
        // The player starts well away from the pile and two frames pass before it is moved onto
        // the footprint's centre, so the frames inside are counted from a settled scene.
        auto session = [&](bool walkIn) {
            GameObject::Create("Boot")->AddComponent<LevelLoad>();
            MakeHud();
            MakeStartPile(45, 10);
            GameObject* player = Walker({0.5f, 0.9f, -8});
            Frames(2);
            if (walkIn) player->transform()->SetPosition({0.5f, 0.9f, -0.3f});
        };

        session(c.framesInside >= 0);
        // The case that never walks in has -1 here and still runs one frame.
        Frames(std::max(c.framesInside, 1));
        if (c.quit) Engine::Quit();

        // The process ends; the game starts again on the same file.
        ResetEngine();
        // These events and the instance pointer are static and outlive the engine's objects; left
        // alone, they would carry the ended session into the next one.
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
        UIManager::Instance = nullptr;
        Pool::InitPool();
        ASSERT_TRUE(Prefs::OpenFile(store));
        // The player stays outside this time, so the wallet and the pile show what the store
        // brought back, not a fresh collection.
        session(false);
        StartCashStack* pile = FindPile();
        ASSERT_NE(pile, nullptr);
        EXPECT_EQ(hud->CoinAmount, c.wallet);
        EXPECT_EQ(pile->Amount(), c.onPile);
        EXPECT_EQ(pile->gameObject()->ActiveSelf(), c.onPile > 0);
        ResetEngine();
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
        UIManager::Instance = nullptr;
        Pool::InitPool();
        // Closed before the next case opens its own file.
        Prefs::Close();
    }
}

TEST_F(StartPileTest, TheCheckerWantsAnAmountAndNotesWorthSomething) {
    Write("settings.json", R"({"layers": ["Default"], "scenes": ["boot.json", "shop.json"]})");
    Write("boot.json", R"({"objects": []})");
    Write("templates/MoneyPopUp.json", R"({"components": [{"type": "MoneyPopUp", "Amount_txt": {"ref": "label"}}],
        "children": [{"name": "Label", "components": [{"type": "TextLabel3D", "id": "label"}]}]})");
    Write("templates/CashNote.json", R"({"components": [{"type": "Cash", "Value": 10, "TrasnferDuration": 0.3}]})");
    // Value is left out here, and the checker reports it as 0.
    Write("templates/BlankNote.json", R"({"components": [{"type": "Cash", "TrasnferDuration": 0.3}]})");
    const std::string pile = R"("CellsCount": [2, 4, 2], "Size": [0.5, 0.06, 0.3], "DepleteRate": 0.05,
                                 "PopUp": {"template": "MoneyPopUp"})";
    // "Nothing" has two faults, a zero amount and no cash_pref, and both must be reported. The
    // pile is components/1 in the messages because the collider comes first.
    Write("shop.json", R"({"objects": [
      {"name": "Good", "components": [{"type": "BoxCollider", "isTrigger": true},
         {"type": "StartCashStack", "cash_pref": {"template": "CashNote"}, "StartAmount": 45, )" + pile + R"(}]},
      {"name": "Nothing", "components": [{"type": "BoxCollider", "isTrigger": true},
         {"type": "StartCashStack", "StartAmount": 0, )" + pile + R"(}]},
      {"name": "Blank", "components": [{"type": "BoxCollider", "isTrigger": true},
         {"type": "StartCashStack", "cash_pref": {"template": "BlankNote"}, "StartAmount": 20, )" + pile + R"(}]}]})");
    const std::string all = Joined(Levels::Check((dir / "shop.json").string()));
    for (const std::string& e :
         {std::string("shop.json /objects/1/components/1: 'Nothing' (StartCashStack): StartAmount must be 1 or more, is 0"),
          std::string("shop.json /objects/1/components/1: 'Nothing' (StartCashStack): needs cash_pref"),
          std::string("shop.json /objects/2/components/1: 'Blank' (StartCashStack): its cash_pref 'BlankNote' needs a "
                      "Value of 1 or more (the note size), is 0")})
        EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    EXPECT_EQ(all.find("Good"), std::string::npos) << all;
    // One line per problem: two for "Nothing" and one for "Blank". The count catches any extra
    // message that the searches above would miss.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3) << all;
}

}  // namespace
