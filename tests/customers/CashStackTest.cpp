// Cash piles: where each note lies, the emptying when the player walks in (one pulse, one
// routine, the most recent note first, notes that land meanwhile included), the floating
// label and its reuse, and what the level checker says about piles and tips.
#include <algorithm>

#include "customers/CashStackFixture.h"
#include "platform/data/Levels.h"
#include "support/LevelFolder.h"

REGISTER_COMPONENT(CountingPile)
void CountingPile::Reflect(TypeBuilder<CountingPile>&) {}

namespace {

TEST_F(PileTest, NotesTakeSlotsAlongXThenTowardsMinusZThenUpwardsAndRepeatPastTheTop) {
    PileShape shape;
    shape.position = {10, 0, 5};
    shape.cells = {2, 2, 2};
    shape.size = {0.5f, 0.1f, 0.3f};
    CashStack* pile = MakePile(shape);
    pile->transform()->SetEulerAngles({0, 90, 0});  // piles lie along the world axes, whatever their turn
    const Vec3 expected[] = {{10.25f, 0, 4.85f},   {10.75f, 0, 4.85f},   {10.25f, 0, 4.55f},
                             {10.75f, 0, 4.55f},   {10.25f, 0.1f, 4.85f}, {10.75f, 0.1f, 4.85f},
                             {10.25f, 0.1f, 4.55f}, {10.75f, 0.1f, 4.55f}, {10.25f, 0, 4.85f}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        const Vec3 slot = pile->GetPos();
        EXPECT_VEC_NEAR(slot, expected[i]);
        pile->AddCash(noteTemplate->Create(slot, slot, 1, {}));
    }
    EXPECT_EQ(pile->Amount(), 9);
}

TEST_F(PileTest, WalkingIntoFiveNotesEmptiesThemMostRecentFirstUnderOneLabelAndOnePulse) {
    MakeHud();
    CountingPile* pile = MakePile();  // 2 x 2 footprint of 0.5 x 0.3 slots at the origin
    std::vector<Cash*> notes;
    for (int i = 0; i < 5; ++i) notes.push_back(Throw(pile, 10, pile->GetPos()));
    GameObject* player = Walker({0, 0.9f, -6});
    Frames(2);
    ASSERT_EQ(pile->Amount(), 50);
    const int pulses = PulsesOf(30);

    player->transform()->SetPosition({0.5f, 0.9f, -0.3f});
    std::vector<int> order, takenAt;
    std::vector<int> wallet{hud->CoinAmount};
    int fullAt = -1;
    MoneyPopUp* label = nullptr;
    for (int f = 1; f <= 90; ++f) {
        Frames(1);
        if (!label && !ActiveLabels().empty()) label = ActiveLabels()[0];
        for (int i = 0; i < 5; ++i)
            if (notes[size_t(i)]->gameObject()->ActiveSelf() == false &&
                std::find(order.begin(), order.end(), i) == order.end()) {
                order.push_back(i);
                takenAt.push_back(f);
            }
        if (hud->CoinAmount != wallet.back()) wallet.push_back(hud->CoinAmount);
        if (fullAt < 0 && pile->fullDepletes > 0) fullAt = f;
    }
    EXPECT_EQ(order, (std::vector<int>{4, 3, 2, 1, 0}));
    ASSERT_EQ(takenAt.size(), 5u);
    for (size_t i = 1; i < takenAt.size(); ++i) EXPECT_EQ(takenAt[i] - takenAt[i - 1], 6) << "note " << i;
    // After the fifth note it waits once more, finds the pile empty and stops.
    EXPECT_EQ(fullAt, takenAt.back() + 6);
    EXPECT_EQ(pile->fullDepletes, 1);
    EXPECT_FALSE(pile->IsDepleting());
    EXPECT_EQ(pile->Amount(), 0);
    // Standing in it the whole time buzzed once.
    EXPECT_EQ(PulsesOf(30) - pulses, 1);
    // The sum at the footprint's centre, 4 m towards +Z.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Amount_txt->text, "$50");
    EXPECT_VEC_NEAR(label->transform()->Position(), Vec3(0.5f, 0, -0.3f + 4));
    // The wallet grows by each note as its icon lands.
    EXPECT_EQ(wallet, (std::vector<int>{0, 10, 20, 30, 40, 50}));
}

TEST_F(PileTest, NotesThrownWhileItEmptiesJoinTheLabelAndTheSameRun) {
    MakeHud();
    CountingPile* pile = MakePile();
    for (int i = 0; i < 3; ++i) Throw(pile, 10, pile->GetPos());
    GameObject* player = Walker({0.5f, 0.9f, -0.3f});
    Frames(8);  // in, and the first two notes gone
    ASSERT_TRUE(pile->IsDepleting());
    ASSERT_EQ(ActiveLabels().size(), 1u);
    MoneyPopUp* label = ActiveLabels()[0];
    EXPECT_EQ(label->Amount, 30);

    // A customer pays meanwhile; the notes are still in the air when the pile reaches them.
    Cash* five = Throw(pile, 5);
    Cash* seven = Throw(pile, 7);
    EXPECT_EQ(label->Amount_txt->text, "$42");  // never counted down
    Frames(60);
    EXPECT_FALSE(five->gameObject()->ActiveSelf());
    EXPECT_FALSE(seven->gameObject()->ActiveSelf());
    EXPECT_EQ(pile->fullDepletes, 1);
    EXPECT_EQ(hud->CoinAmount, 42);
    EXPECT_EQ(ActiveLabels().size(), 1u);
    player->transform()->SetPosition({0, 0.9f, -6});
}

TEST_F(PileTest, ALabelCountsOnWhileItShowsAndANewOneComesOnceItWentBackToItsPool) {
    MakeHud();
    PileShape a;
    a.name = "A";
    CountingPile* pileA = MakePile(a);
    PileShape b;
    b.name = "B";
    b.position = {10, 0, 0};
    CountingPile* pileB = MakePile(b);
    Throw(pileA, 10, pileA->GetPos());
    GameObject* player = Walker({0.5f, 0.9f, -0.3f});
    Frames(10);  // one note: emptied at once, the label stays up for its 2 s
    ASSERT_EQ(pileA->fullDepletes, 1);
    MoneyPopUp* first = pileA->ActivePopup();
    ASSERT_NE(first, nullptr);

    // Still showing: the next emptying goes on counting on it.
    Throw(pileA, 4, pileA->GetPos());
    Frames(10);
    EXPECT_EQ(pileA->fullDepletes, 2);
    EXPECT_EQ(pileA->ActivePopup(), first);
    EXPECT_EQ(first->Amount_txt->text, "$14");
    EXPECT_EQ(ActiveLabels().size(), 1u);

    // Its clip ends and it goes back; pile B draws that very copy for its own sum.
    Frames(120);
    ASSERT_FALSE(first->gameObject()->ActiveSelf());
    EXPECT_EQ(pileA->ActivePopup(), nullptr);
    player->transform()->SetPosition({10.5f, 0.9f, -0.3f});
    for (int i = 0; i < 20; ++i) Throw(pileB, 1, pileB->GetPos());
    Frames(2);
    ASSERT_TRUE(pileB->IsDepleting());
    ASSERT_EQ(pileB->ActivePopup(), first);  // the pool's only copy, drawn again

    // A note for A must not show on B's label; A's next emptying gets a label of its own.
    Throw(pileA, 6, pileA->GetPos());
    EXPECT_EQ(first->Amount_txt->text, "$20");
    player->transform()->SetPosition({0.5f, 0.9f, -0.3f});
    Frames(3);
    MoneyPopUp* second = pileA->ActivePopup();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Amount_txt->text, "$6");
    EXPECT_EQ(first->Amount_txt->text, "$20");
}

TEST_F(PileTest, AnEmptyPileOrSomebodyElseWalkingInStartsNothing) {
    MakeHud();
    CountingPile* empty = MakePile();
    PileShape full;
    full.name = "Full";
    full.position = {10, 0, 0};
    CountingPile* pile = MakePile(full);
    Throw(pile, 10, pile->GetPos());
    const int pulses = PulsesOf(30);
    Walker({0.5f, 0.9f, -0.3f});
    Walker({10.5f, 0.9f, -0.3f}, "Worker");
    Frames(30);
    EXPECT_FALSE(empty->IsDepleting());
    EXPECT_EQ(empty->fullDepletes, 0);
    EXPECT_EQ(pile->Amount(), 10);
    EXPECT_FALSE(pile->IsDepleting());
    EXPECT_EQ(PulsesOf(30), pulses);
    EXPECT_TRUE(ActiveLabels().empty());
    EXPECT_EQ(hud->CoinAmount, 0);
}

// A levels folder in a temp directory, for what the checker says about piles and tips.
class PileCheckTest : public EngineTest, protected LevelFolder {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeLevelFolder("piles");
        Write("settings.json", R"({"layers": ["Default"], "scenes": ["boot.json", "shop.json"]})");
        Write("boot.json", R"({"objects": []})");
        Write("templates/MoneyPopUp.json", R"({"components": [{"type": "MoneyPopUp", "Amount_txt": {"ref": "label"}}],
            "children": [{"name": "Label", "components": [{"type": "TextLabel3D", "id": "label"}]}]})");
    }
    void TearDown() override {
        Levels::Close();
        EngineTest::TearDown();
        RemoveLevelFolder();
    }
};

TEST_F(PileCheckTest, PilesAndTipsAreCheckedWithTheirPlace) {
    Write("templates/Tip.json", R"({"components": [{"type": "SphereCollider"},
        {"type": "Tip", "Popup_pref": {"template": "MoneyPopUp"}, "ThrowPower": 6}]})");
    Write("shop.json", R"({"objects": [
      {"name": "Seat pile", "components": [{"type": "BoxCollider", "isTrigger": true},
         {"type": "CashStack", "CellsCount": [2, 5, 2], "Size": [0.5, 0.06, 0.3], "DepleteRate": 0.05,
          "PopUp": {"template": "MoneyPopUp"}}]},
      {"name": "Flat pile", "components": [{"type": "BoxCollider"},
         {"type": "CashStack", "CellsCount": [2, 0, 2], "DepleteRate": -1}]}]})");
    const std::string all = Joined(Levels::Check((dir / "shop.json").string()));
    const std::string flat = "shop.json /objects/1/components/1: 'Flat pile' (CashStack): ";
    const std::string tip = "Tip.json /components/1: 'Tip' (Tip): ";
    for (const std::string& e : {flat + "CellsCount needs at least 1 slot along each axis, is [2, 0, 2]",
                                 flat + "DepleteRate must be 0 or more seconds", flat + "needs PopUp",
                                 flat + "needs a trigger Collider on its own object",
                                 tip + "needs a Rigidbody on its own object",
                                 tip + "needs a trigger Collider on its own object"})
        EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    EXPECT_EQ(all.find("Seat pile"), std::string::npos) << all;
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 6) << all;
}

}  // namespace
