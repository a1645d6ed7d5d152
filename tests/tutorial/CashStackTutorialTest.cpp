// The pile that teaches collecting: shut until its turn even with the player standing on it,
// its step beginning only once 20 lies on it (when its volume comes on), done when the
// player has emptied it; where it points; and what the checker refuses.
#include "customers/CashStackFixture.h"
#include "platform/data/Levels.h"
#include "support/LevelFolder.h"
#include "tutorial/CashStack_Tutorial.h"
#include "tutorial/TutorialFixtures.h"

namespace {

class CashStackTutorialTest : public PileTest {
protected:
    // A 2 x 2 footprint of 0.5 x 0.3 m cells at `at`, its volume over the footprint.
    CashStack_Tutorial* TutorialPile(Vec3 at = {}) {
        PileShape shape;
        shape.name = "FirstCustomerPile";
        shape.position = at;
        auto* pile = MakePile<CashStack_Tutorial>(shape);
        pile->CollectCol = pile->GetComponent<Collider>();
        return pile;
    }
};

TEST_F(CashStackTutorialTest, ItStaysShutUntilTwentyLieOnItThenTheStandingPlayerEmptiesIt) {
    struct Case {
        const char* what;
        int before;               // on the pile when targeted
        std::vector<int> thrown;  // paid onto it afterwards
        int beginsAfter;          // notes thrown before the step begins (0: at once)
    } cases[] = {
        {"15, then a note of 5", 15, {5, 5}, 1},
        {"exactly 20 already", 20, {5}, 0},
        {"25 already", 25, {}, 0},
        {"10, then notes of 5, 4 and 2", 10, {5, 4, 2}, 3},
    };
    MakeHud();
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CashStack_Tutorial* pile = TutorialPile({x += 10, 0, 0});
        StepRecorder* steps = StepRecorder::On(*pile);
        pile->TutorialPrepare();
        Frames(1);
        for (int left = c.before; left > 0; left -= 5) Throw(pile, std::min(5, left));
        // The player stands on the pile all along; shut, it gives nothing.
        GameObject* player = Walker(pile->transform()->Position() + Vec3{0.5f, 0.9f, -0.3f});
        Frames(20);
        EXPECT_FALSE(pile->IsDepleting());
        EXPECT_EQ(pile->Amount(), c.before);

        pile->OnTutorialTargeted();
        for (size_t i = 0; i < c.thrown.size(); ++i) {
            EXPECT_EQ(steps->lines.size(), size_t(int(i) >= c.beginsAfter)) << "before note " << i;
            EXPECT_EQ(pile->CollectCol->Enabled(), int(i) >= c.beginsAfter);
            Throw(pile, c.thrown[i]);
        }
        ASSERT_EQ(steps->lines, (std::vector<std::string>{"start"}));
        EXPECT_TRUE(pile->CollectCol->Enabled());
        EXPECT_FALSE(pile->CheckCash);

        const int total = pile->Amount();
        const int walletBefore = hud->CoinAmount;
        Frames(60);
        EXPECT_EQ(steps->lines, (std::vector<std::string>{"start", "complete"}));
        EXPECT_EQ(pile->NoteCount(), 0);
        Frames(60);
        EXPECT_EQ(hud->CoinAmount - walletBefore, total);
        // From now on it is an ordinary pile: the next payment is collected as well.
        Throw(pile, 5);
        Frames(60);
        EXPECT_EQ(pile->NoteCount(), 0);
        GameObject::DestroyImmediate(player);
        Frames(2);
    }
}

TEST_F(CashStackTutorialTest, ItPointsAtTheMiddleOfItsFootprintOnTheFloor) {
    CashStack_Tutorial* pile = TutorialPile({2, 0.5f, 3});
    Frames(1);
    pile->OnTutorialTargeted();
    EXPECT_VEC_NEAR(pile->BasePoint(), Vec3(2.5f, 0, 2.7f));
    EXPECT_EQ(pile->PointerAreaSize(), Vec2(2.0f, 1.6f));
}

class CashStackTutorialLevelTest : public PileTest, protected LevelFolder {
protected:
    void SetUp() override {
        PileTest::SetUp();
        MakeLevelFolder("firstpile");
    }
    void TearDown() override {
        Levels::Close();
        PileTest::TearDown();
        RemoveLevelFolder();
    }
};

TEST_F(CashStackTutorialLevelTest, TheCheckerWantsThePilesOwnTriggerVolume) {
    Write("settings.json", R"({"layers": ["Default"], "scenes": ["boot.json", "shop.json"]})");
    Write("boot.json", R"({"objects": []})");
    Write("templates/MoneyPopUp.json", R"({"components": [{"type": "MoneyPopUp", "Amount_txt": {"ref": "label"}}],
        "children": [{"name": "Label", "components": [{"type": "TextLabel3D", "id": "label"}]}]})");
    const std::string pile = R"("type": "CashStack_Tutorial", "CellsCount": [2, 4, 2], "Size": [0.5, 0.06, 0.3],
                                "DepleteRate": 0.05, "PopUp": {"template": "MoneyPopUp"})";
    Write("shop.json", R"({"objects": [
      {"name": "Good", "components": [{"type": "BoxCollider", "id": "good_volume", "isTrigger": true},
         {)" + pile + R"(, "CollectCol": {"ref": "good_volume"}}]},
      {"name": "Unlinked", "components": [{"type": "BoxCollider", "isTrigger": true}, {)" + pile + R"(}]},
      {"name": "Solid", "components": [{"type": "BoxCollider", "isTrigger": true},
         {"type": "BoxCollider", "id": "solid_body"}, {)" + pile + R"(, "CollectCol": {"ref": "solid_body"}}]},
      {"name": "Elsewhere", "components": [{"type": "BoxCollider", "isTrigger": true},
         {)" + pile + R"(, "CollectCol": {"ref": "good_volume"}}]}]})");
    const auto problems = Levels::Check((dir / "shop.json").string());
    const std::string all = Joined(problems);
    const char* expected[] = {
        "shop.json /objects/1/components/1: 'Unlinked' (CashStack_Tutorial): needs CollectCol",
        "shop.json /objects/2/components/2: 'Solid' (CashStack_Tutorial): its CollectCol 'Solid' (BoxCollider) must be "
        "a trigger Collider on the pile's own object",
        "shop.json /objects/3/components/1: 'Elsewhere' (CashStack_Tutorial): its CollectCol 'Good' (BoxCollider) must "
        "be a trigger Collider on the pile's own object",
    };
    for (const char* e : expected) EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    EXPECT_EQ(problems.size(), std::size(expected)) << all;
}

}  // namespace
