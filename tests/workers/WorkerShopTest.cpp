// The worker shop: buying and what a bought level does, re-applying stored levels when the
// scene is set up, the wallet tracking of shown buttons, the tabs, and the workers' levels
// across a change of level.
#include <functional>
#include <string>
#include <vector>

#include "WorkerFixtures.h"

namespace {

// Builds a shop in code, buys from it and reads the outcome in the wallet, in Prefs, in the
// station's worker lists and on the workers themselves. The order matters: Build makes a new shop,
// Hire and Upgrade add buttons to it, and Start then opens it and runs the frames its delayed
// set-up needs. ShowShop comes after that, for tests that look at prices or at whether a button
// can be pressed. NextSetUp goes through the same steps again after clearing the world and the
// static state, so that purchases, levels and cash can come back only through Prefs.
class WorkerShopTest : public WorkerTest {
protected:
    Worker* tmpl = nullptr;
    Shop shop;

    void SetUp() override {
        WorkerTest::SetUp();
        WalkableFloor();
        WorkerPlan plan;
        // A level is an index into these lists: level 0 carries 3 at speed 2.8, level 1 carries 5
        // at 3.4 and level 2 carries 7 at 4.0. The numbers expected in the tests come from here.
        plan.capacity = {3, 5, 7};
        plan.speeds = {2.8f, 3.4f, 4.0f};
        tmpl = WorkerTemplate(plan);
    }
    // The shop with `cash` in the store; the caller adds buttons, then SetUp() runs the
    // HUD's start and its delayed shop set-up.
    void Build(int cash) { shop = MakeShop({0, 0, 0}, {tmpl, tmpl, tmpl, tmpl}, 1.2f, cash); }
    // The set-up is done by the fourth frame, so five leave one to spare. A test that watches the
    // delay itself calls Open and counts its own frames.
    void Start() {
        Open(shop);
        Frames(5);  // Start, then the 0.05 s "LateStart"
    }
    void ShowShop() {
        shop.panel->Open(true);
        Frames(1);
    }
    // One price and a MaxLevel of 1, since a button hires one worker. Type and index together form
    // the stored key, such as "Bought_Cashier0", so two buttons in a test need different pairs.
    ShopButton_WorkerSpawn* Hire(WorkerType type, int index, int cost) {
        auto* b = ShopItem<ShopButton_WorkerSpawn>(shop.pages[0], "Hire" + EnumName(type) + std::to_string(index),
                                                   {cost}, 1);
        b->Type = type;
        b->WorkerIndex = index;
        shop.buttons.push_back(b);
        return b;
    }
    template <class T>
    T* Upgrade(const std::string& name, std::vector<int> costs) {
        // The highest level is the number of prices: {150, 350} gives levels 0 to 2, and
        // Costs[level] is the price of the next one.
        T* b = ShopItem<T>(shop.pages[1], name, costs, int(costs.size()));
        shop.buttons.push_back(b);
        return b;
    }
    // Goes through the button's own event, so the link from button to purchase is tested as well.
    // Tests that call Buy() directly skip that link.
    static void Click(ShopButton* b) { b->BuyBtn->onClick.Invoke(b->BuyBtn.Get(), "onClick"); }
    static bool Pressable(ShopButton* b) { return b->BuyBtn->interactable; }
    static std::string Price(ShopButton* b) { return b->Cash_txt->text; }
    std::vector<Worker*> Hired(WorkerType type) {
        std::vector<Worker*> out;
        for (auto& w : shop.station->Workers[type]) out.push_back(w.Get());
        return out;
    }
    // The next scene set-up with the same store: everything placed again from scratch.
    void NextSetUp(const std::function<void()>& addButtons) {
        // Pending delayed calls and routines go together with the world, or those of the old scene
        // could still run in the new one. Prefs is left alone on purpose.
        World::Clear();
        DelayedCalls::Clear();
        Routines::Clear();
        Pool::InitPool();
        ResetWorkerStatics();
        // The event is static and outlives the cleared world, so listeners of the old shop would
        // otherwise stay on it.
        UIManager::OnCashUpdate.Clear();
        WalkableFloor();
        // Build writes the cash it is given into the store, so the stored amount is passed back in
        // to keep the wallet as it was.
        Build(Prefs::GetInt(UIManager::CashKey, 0));
        // Must come after Build, which replaces the shop and its button list, and before Start,
        // which sets the buttons up.
        addButtons();
        Start();
    }
};

TEST_F(WorkerShopTest, AHireButtonFollowsTheWalletBuysOnceAndHiresOneWorkerByTheSpawnPoint) {
    // One short of the price of 500, so that adding a single coin below crosses the limit exactly.
    Build(499);
    ShopButton* hire = Hire(WorkerType::Cashier, 0, 500);
    Start();
    ShowShop();
    EXPECT_FALSE(Pressable(hire));
    EXPECT_EQ(Price(hire), "500");
    Click(hire);
    EXPECT_TRUE(Hired(WorkerType::Cashier).empty()) << "too little cash buys nothing";
    EXPECT_FALSE(Prefs::HasKey("Bought_Cashier0"));

    shop.hud->AddCash(1);
    EXPECT_TRUE(Pressable(hire)) << "the shown button hears the wallet";
    Click(hire);
    EXPECT_EQ(shop.hud->CashAmount(), 0);
    EXPECT_TRUE(hire->IsMaxed);
    EXPECT_FALSE(hire->BuyBtn->gameObject()->ActiveSelf());
    EXPECT_TRUE(hire->Tick->ActiveSelf());
    EXPECT_EQ(Prefs::GetInt("Bought_Cashier0", 0), 1);
    const std::vector<Worker*> hired = Hired(WorkerType::Cashier);
    ASSERT_EQ(hired.size(), 1u);
    EXPECT_LE(Vec3::Distance(hired[0]->transform()->Position(), shop.spawn->Position()), 1.0f + 1e-4f);

    // Now cash is no obstacle, so only the reached maximum can stop a second purchase.
    shop.hud->AddCash(1000);
    hire->Buy();
    EXPECT_EQ(shop.hud->CashAmount(), 1000) << "a maxed button takes nothing";
    EXPECT_EQ(Hired(WorkerType::Cashier).size(), 1u);
}

TEST_F(WorkerShopTest, AtTheNextSetUpBoughtWorkersAreHiredAgainAtTheSpawnPointAndLevelsApplyAgain) {
    Build(2000);
    Hire(WorkerType::FruitBearer, 0, 100);
    Hire(WorkerType::FruitBearer, 1, 300);
    Hire(WorkerType::CoffeeShop, 0, 150);
    auto* capacity = Upgrade<ShopButton_WorkerCapacity>("Capacity", {150, 350});
    Start();
    for (ShopButton* b : shop.buttons) b->Buy();
    // The loop bought each button once, capacity at 150. This second purchase costs 350 and
    // reaches level 2, leaving 950 of the 2000.
    capacity->Buy();
    EXPECT_EQ(shop.hud->CashAmount(), 2000 - 100 - 300 - 150 - 150 - 350);
    // Five seconds of work take the workers away from the spawn point, so finding them there with
    // empty backs afterwards shows they were hired anew.
    Frames(300);  // they walk off to work

    NextSetUp([&] {
        Hire(WorkerType::FruitBearer, 0, 100);
        Hire(WorkerType::FruitBearer, 1, 300);
        Hire(WorkerType::CoffeeShop, 0, 150);
        Upgrade<ShopButton_WorkerCapacity>("Capacity", {150, 350});
    });
    ASSERT_EQ(Hired(WorkerType::FruitBearer).size(), 2u);
    ASSERT_EQ(Hired(WorkerType::CoffeeShop).size(), 1u);
    EXPECT_TRUE(Hired(WorkerType::Cashier).empty());
    for (WorkerType type : {WorkerType::FruitBearer, WorkerType::CoffeeShop})
        for (Worker* w : Hired(type)) {
            EXPECT_LE(Ground(w->transform()->Position(), shop.spawn->Position()), 1.0f + 1e-3f);
            EXPECT_EQ(w->CarryDatas[ItemCarryType::Back]->capacity, 7) << "capacity level 2 again";
            EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 0);
        }
    EXPECT_EQ(WorkerStation::WorkerCapacityLevel, 2);
}

TEST_F(WorkerShopTest, TheShopIsSetUpAFractionOfASecondAfterTheHudStarts) {
    Prefs::SetInt("Bought_Cashier0", 1);
    Build(0);
    Hire(WorkerType::Cashier, 0, 100);
    Open(shop);
    EXPECT_EQ(WorkerStation::Instance.Get(), shop.station) << "set up when the HUD is created";
    // Three frames are exactly 0.05 s and the delayed call has not run yet; it runs in the fourth.
    Frames(3);  // 0.05 s
    EXPECT_TRUE(Hired(WorkerType::Cashier).empty());
    EXPECT_EQ(ShopPanel::Instance.Get(), nullptr);
    Frames(1);
    EXPECT_EQ(Hired(WorkerType::Cashier).size(), 1u);
    EXPECT_EQ(ShopPanel::Instance.Get(), shop.panel);
}

TEST_F(WorkerShopTest, LevelsReachEveryWorkerHiredBeforeAndAfterAndOnlyEverRise) {
    Build(5000);
    Hire(WorkerType::FruitBearer, 0, 100);
    Hire(WorkerType::FruitBearer, 1, 100);
    // Kept unbought until the levels have risen, to cover a worker hired after the upgrades as
    // well as two hired before.
    ShopButton* third = Hire(WorkerType::FruitBearer, 2, 100);
    auto* capacity = Upgrade<ShopButton_WorkerCapacity>("Capacity", {150, 350});
    auto* speed = Upgrade<ShopButton_WorkerSpeed>("Speed", {150, 350});
    Start();
    shop.buttons[0]->Buy();
    shop.buttons[1]->Buy();
    capacity->Buy();
    capacity->Buy();
    speed->Buy();
    third->Buy();
    for (Worker* w : Hired(WorkerType::FruitBearer)) {
        EXPECT_EQ(w->CarryDatas[ItemCarryType::Back]->capacity, 7);
        EXPECT_EQ(w->Agent()->speed, 3.4f);
    }
    EXPECT_EQ(Prefs::GetInt("WorkerCapacityLevel", 0), 2);
    EXPECT_EQ(Prefs::GetInt("WorkerSpeedLevel", 0), 1);

    // Buying the first capacity level may have logged the same text, so the log is emptied to make
    // the match below belong to the next call.
    log.Clear();
    // Lower than the current level 2: the call is logged, but neither the stored level nor the
    // workers go down.
    WorkerStation::SetCapacityLevel(1);
    EXPECT_TRUE(log.Contains("Set Capacity level at: 1"));
    EXPECT_EQ(WorkerStation::WorkerCapacityLevel, 2);
    EXPECT_EQ(Hired(WorkerType::FruitBearer)[0]->CarryDatas[ItemCarryType::Back]->capacity, 7);
    WorkerStation::SetSpeedLevel(2);
    EXPECT_TRUE(log.Contains("Set Speed level at: 2"));
    EXPECT_EQ(Hired(WorkerType::FruitBearer)[2]->Agent()->speed, 4.0f);
}

TEST_F(WorkerShopTest, ANewLevelStartsTheWorkersLevelsFromZeroAndForgetsTheOldWorkers) {
    Build(5000);
    Hire(WorkerType::FruitBearer, 0, 100);
    auto* capacity = Upgrade<ShopButton_WorkerCapacity>("Capacity", {150, 350});
    Start();
    shop.buttons[0]->Buy();
    capacity->Buy();
    Worker* old = Hired(WorkerType::FruitBearer)[0];
    ASSERT_EQ(old->CarryDatas[ItemCarryType::Back]->capacity, 5);

    // Only the event is raised and no scene is loaded, so the old worker still exists and can be
    // examined afterwards.
    LevelLoad::OnSceneChange.Raise();
    EXPECT_EQ(WorkerStation::WorkerCapacityLevel, 0);
    EXPECT_EQ(WorkerStation::WorkerSpeedLevel, 0);
    EXPECT_TRUE(WorkerStation::OnWorkerCapacityUpgrade.Empty());
    // A worker still listening would go from 5 to 7 here.
    WorkerStation::SetCapacityLevel(2);
    EXPECT_EQ(old->CarryDatas[ItemCarryType::Back]->capacity, 5) << "a worker of the replaced scene is not called";
}

TEST_F(WorkerShopTest, AStoredLevelIsTakenWithinTheButtonsLevels) {
    struct Case {
        int stored;
        int level;
        bool maxed;
        int playerBack;  // the player's back capacity afterwards
    };
    // Three prices allow levels 0 to 3: -3 is raised to 0 and 7 lowered to 3. The last column is
    // the entry of {6, 9, 12, 16} at that level.
    const Case cases[] = {{-3, 0, false, 6}, {1, 1, false, 9}, {3, 3, true, 16}, {7, 3, true, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        NextSetUp([&] {
            Prefs::SetInt("PlayerCapacity", c.stored);
            GameObject* body = GameObject::Create("Player");
            // The body stays inactive while its parts are added, so PlayerController becomes
            // active only once RawCarryDatas is filled.
            body->SetActive(false);
            body->AddComponent<Rigidbody>()->isKinematic = true;
            auto* backLayout = GameObject::Create("Back", body->transform())->AddComponent<CarryData_Column>();
            backLayout->CarryType = ItemCarryType::Back;
            backLayout->ColumnCount = 3;
            backLayout->CapacityLevels = {6, 9, 12, 16};
            auto* handLayout = GameObject::Create("Hand", body->transform())->AddComponent<CarryData_Line>();
            handLayout->CarryType = ItemCarryType::Hand;
            handLayout->ColumnMax = 10;
            handLayout->CapacityLevels = {4, 6, 8, 10};
            body->AddComponent<PlayerController>()->RawCarryDatas = {backLayout, handLayout};
            body->SetActive(true);
            Upgrade<ShopButton_PlayerCapacity>("PlayerCapacity", {150, 350, 700});
        });
        ShopButton* button = shop.buttons[0];
        EXPECT_EQ(button->Level(), c.level);
        EXPECT_EQ(button->IsMaxed, c.maxed);
        PlayerController* player = PlayerController::Instance.Get();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->CarryDatas[ItemCarryType::Back]->capacity, c.playerBack);
        // At level 3 there is no next price, and Costs[3] would be past the end of the three
        // entries.
        if (!c.maxed) {
            ShowShop();
            EXPECT_EQ(Price(button), std::to_string(button->Costs[size_t(c.level)]));
        }
    }
}

TEST_F(WorkerShopTest, OnlyTheShownTabsButtonsFollowTheWallet) {
    Build(100);
    ShopButton* hire = Hire(WorkerType::Cashier, 0, 200);
    ShopButton* capacity = Upgrade<ShopButton_WorkerCapacity>("Capacity", {150, 350});
    Start();
    ShowShop();
    EXPECT_EQ(shop.panel->CurrentPanel, 0);
    EXPECT_TRUE(shop.pages[0]->ActiveSelf());
    EXPECT_FALSE(shop.pages[1]->ActiveSelf());
    EXPECT_EQ(shop.panel->Tabs[0].TabButton->sprite.name, "tab_on");
    EXPECT_EQ(shop.panel->Tabs[1].TabButton->sprite.name, "tab_off");

    // 200 in the wallet now covers both prices, 200 and 150, so a button that stays unpressable
    // has simply not been told.
    shop.hud->AddCash(100);
    EXPECT_TRUE(Pressable(hire));
    EXPECT_FALSE(Pressable(capacity)) << "its tab is hidden: it has not heard of the cash";

    shop.panel->SelectTab(1);
    EXPECT_TRUE(Pressable(capacity)) << "shown, it catches up at once";
    EXPECT_EQ(Price(capacity), "150");
    EXPECT_EQ(shop.panel->Tabs[1].TabButton->sprite.name, "tab_on");
    EXPECT_FALSE(shop.pages[0]->ActiveSelf());
    // Back to 100, too little for either button, yet only the one on the shown tab reacts.
    shop.hud->SpendCash(100);
    EXPECT_FALSE(Pressable(capacity));
    EXPECT_TRUE(Pressable(hire)) << "hidden now, it keeps what it last knew";
}

}  // namespace
