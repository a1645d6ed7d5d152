// The tutorial tree: when its turn comes the player's hands are emptied of every cup, those
// still flying to them included, so the stick can swing; the next drop of beans finishes the
// step, once.
#include "production/TreeFixtures.h"
#include "tutorial/TutorialFixtures.h"
#include "tutorial/Tree_Tutorial.h"

namespace {

// What the player tells the HUD about its cups.
class CupCounter : public Behaviour {
public:
    std::vector<int> counts;
    void Inventory(ItemType type, int count) {
        if (type == ItemType::Cup) counts.push_back(count);
    }
};

class TreeTutorialTest : public TreeTest {
protected:
    Log::Capture quiet;  // the player's word that no stick steers it
    Item* cup = nullptr;

    void SetUp() override {
        TreeTest::SetUp();
        GameObject* go = GameObject::CreateDetached("Cup");
        go->SetTag("Item");
        templates.push_back(go);
        cup = go->AddComponent<Item>();
        cup->Type = ItemType::Cup;
        cup->CarryType = ItemCarryType::Hand;
        cup->MoveDuration = 0.2f;  // 12 frames
        go->AddComponent<SphereCollider>()->radius = 0.1f;
        go->AddComponent<Rigidbody>()->isKinematic = true;
    }
    void TearDown() override {
        TreeTest::TearDown();
        ForgetTutorial();
    }
    static void Pick(Carrier* carrier, Item* tmpl, int n) {
        for (int i = 0; i < n; ++i) carrier->PickItem(tmpl->Create(nullptr, carrier->transform()->Position() + Vec3{2, 0, 0}));
    }
};

TEST_F(TreeTutorialTest, ItsTurnEmptiesThePlayersHandsOfEveryCupFlyingOrHeldAndLeavesTheBeans) {
    Tree_Tutorial* tree = MakeTree<Tree_Tutorial>({"Tree", {3, 0, 3}});
    PlayerController* player = MakeTutorialPlayer({0, 0, 0});
    Frames(1);
    auto* hud = GameObject::Create("HUD")->AddComponent<CupCounter>();
    player->OnInventoryUpdate.Add(hud, &CupCounter::Inventory);
    Pick(player, bean, 2);
    Pick(player, cup, 2);
    Frames(14);
    Pick(player, cup, 1);  // still on its way when the step comes
    Frames(4);
    ASSERT_EQ(player->ItemCount(ItemType::Cup), 2);
    ASSERT_EQ(player->CarriedItems[ItemCarryType::Hand].size(), 3u);
    std::vector<Item*> cups;
    for (const Ref<Item>& held : player->CarriedItems[ItemCarryType::Hand]) cups.push_back(held.Get());
    hud->counts.clear();

    StepRecorder* steps = StepRecorder::On(*tree);
    tree->OnTutorialTargeted();
    EXPECT_EQ(steps->lines, (std::vector<std::string>{"start"}));
    EXPECT_EQ(player->ItemCount(ItemType::Cup), 0);
    EXPECT_FALSE(player->HasCarryType(ItemCarryType::Hand));
    for (Item* c : cups) EXPECT_FALSE(c->gameObject()->ActiveSelf());
    ASSERT_FALSE(hud->counts.empty());
    EXPECT_EQ(hud->counts.back(), 0);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 2);
    Frames(20);  // the cup that was flying never lands
    EXPECT_EQ(player->ItemCount(ItemType::Cup), 0);
    EXPECT_FALSE(player->HasCarryType(ItemCarryType::Hand));
    // The hands take cups again as before.
    Pick(player, cup, 1);
    Frames(14);
    EXPECT_EQ(player->ItemCount(ItemType::Cup), 1);

    EXPECT_VEC_NEAR(tree->BasePoint(), Vec3(3, 0.1f, 3));
    EXPECT_EQ(tree->PointerAreaSize(), Vec2(5, 5));
}

TEST_F(TreeTutorialTest, TheNextDropOfBeansFinishesTheStepOnce) {
    Tree_Tutorial* tree = MakeTree<Tree_Tutorial>({"Tree", {3, 0, 3}});
    PlayerController* player = MakeTutorialPlayer({0, 0, 0});
    Floor();
    tree->Activate(false);
    Frames(1);
    StepRecorder* steps = StepRecorder::On(*tree);
    tree->Drop(player, 1);  // before its turn: an ordinary shake
    FinishShake(tree);
    EXPECT_TRUE(steps->lines.empty());

    tree->OnTutorialTargeted();
    tree->Drop(player, 1);
    Frames(2);
    EXPECT_EQ(steps->lines, (std::vector<std::string>{"start"})) << "the beans fall part-way through the shake";
    FinishShake(tree);
    EXPECT_EQ(steps->lines, (std::vector<std::string>{"start", "complete"}));
    EXPECT_FALSE(tree->HasTutorial);
    tree->Drop(player, 1);
    FinishShake(tree);
    EXPECT_EQ(steps->lines.size(), 2u);
}

}  // namespace
