// The first half of the shop played end to end: the real default level headless, the real
// SQLite store in a temporary folder, physics and navigation as in play, and the automatic
// player driving the scripted pointer. It collects the start cash, buys the coffee machine
// and the first table, and with what the first customers pay the bean garden and the
// roaster; it shakes trees, roasts beans, makes cups and upgrades a machine; and a game quit
// in the middle of a payment resumes that payment where it was.
#include "ShopFixture.h"
#include "player/PlayerController.h"
#include "production/Tree.h"
#include "stations/ItemSpawner_grid.h"
#include "tutorial/StartCashStack.h"

namespace {

using ShopProductionTest = ShopFixture;

TEST_F(ShopProductionTest, TheAutomaticPlayerBuildsAndRunsTheProductionChain) {
    Launch(1);
    CashArea* machineArea = Area("CoffeeMachineArea");
    CashArea* tableArea = Area("Table1Area");
    CashArea* gardenArea = Area("GardenArea");
    CashArea* roasterArea = Area("RoasterArea");
    Factory* coffee = Machine("CoffeeMachine");
    Factory* roaster = Machine("Roaster");
    auto* startCash = World::FindObjectOfType<StartCashStack>();
    ASSERT_TRUE(machineArea && tableArea && gardenArea && roasterArea && coffee && roaster && startCash);
    // A new shop: only the start tile, its cash and the first area.
    EXPECT_FALSE(coffee->gameObject()->ActiveSelf());
    EXPECT_FALSE(gardenArea->gameObject()->ActiveSelf());
    EXPECT_EQ(startCash->Amount(), 40);
    EXPECT_EQ(Wallet(), 0);

    // The start cash reaches the wallet note by note.
    EXPECT_GE(Until([&] { return Wallet() == 40 || machineArea->Closed; }, 20), 0);
    EXPECT_TRUE(Prefs::GetBool("StartCash"));

    // Each area is paid off, shows what it sold and the next area.
    EXPECT_GE(Until([&] { return machineArea->Closed; }, 30), 0);
    EXPECT_TRUE(coffee->gameObject()->ActiveInHierarchy());
    EXPECT_TRUE(tableArea->gameObject()->ActiveInHierarchy());
    EXPECT_GE(Until([&] { return tableArea->Closed; }, 30), 0);
    EXPECT_EQ(Wallet(), 0);  // 40 = 20 + 20: the rest comes from the customers
    EXPECT_TRUE(gardenArea->gameObject()->ActiveInHierarchy());
    EXPECT_GE(Until([&] { return gardenArea->Closed; }, 240), 0);
    EXPECT_TRUE(Shown("BeanGarden1"));
    EXPECT_GE(Until([&] { return roasterArea->Closed; }, 240), 0);
    EXPECT_TRUE(roaster->gameObject()->ActiveInHierarchy());

    // Trees are shaken: the player gets red beans, the roaster takes them in and sends out
    // brown ones, the coffee machine makes cups of them and one machine gains a level.
    PlayerController* player = PlayerController::Instance.Get();
    auto* roasterOut = dynamic_cast<ItemSpawner_grid*>(roaster->Spawner.Get());
    auto* coffeeOut = dynamic_cast<ItemSpawner_grid*>(coffee->Spawner.Get());
    ASSERT_TRUE(roasterOut && coffeeOut);
    bool shook = false, roasted = false, brewed = false;
    const float took = Until(
        [&] {
            shook = shook || player->ItemCount(ItemType::Bean_red) > 0;
            roasted = roasted || roasterOut->SpaceCount() < roasterOut->MaxIndex;
            brewed = brewed || coffeeOut->SpaceCount() < coffeeOut->MaxIndex;
            return shook && roasted && brewed && (coffee->CurrentLevel > 0 || roaster->CurrentLevel > 0);
        },
        400);
    EXPECT_GE(took, 0) << "shook " << shook << " roasted " << roasted << " brewed " << brewed << " levels "
                       << coffee->CurrentLevel << "/" << roaster->CurrentLevel;
    const int coffeeLevel = coffee->CurrentLevel, roasterLevel = roaster->CurrentLevel;
    const size_t trees = Shown("BeanGarden2") ? 7 : 3;

    // A restart on the same store brings the shop back as it was.
    QuitGame();
    Engine::SetAutoplay(false);
    Launch(2);
    EXPECT_TRUE(Area("RoasterArea")->Closed);
    EXPECT_FALSE(Shown("RoasterArea"));
    EXPECT_TRUE(Machine("CoffeeMachine")->gameObject()->ActiveInHierarchy());
    EXPECT_TRUE(Machine("Roaster")->gameObject()->ActiveInHierarchy());
    EXPECT_TRUE(Shown("BeanGarden1"));
    EXPECT_EQ(Machine("CoffeeMachine")->CurrentLevel, coffeeLevel);
    EXPECT_EQ(Machine("Roaster")->CurrentLevel, roasterLevel);
    EXPECT_FALSE(Shown("StartCash"));  // collected once, never again
    EXPECT_EQ(Tree::FruitTrees.size(), trees);              // the gardens' trees, full again
}

TEST_F(ShopProductionTest, AGameQuitInTheMiddleOfAPaymentResumesItWhereItWas) {
    Launch(3);
    CashArea* area = Area("CoffeeMachineArea");
    ASSERT_NE(area, nullptr);
    // Quit the moment some, but not all, of the price has left the wallet (a small price
    // pays in half a second). The area waits hidden for its turn in the tutorial.
    auto paying = [&] { return area->gameObject()->ActiveInHierarchy() && area->CalculateAmount > 0 && area->CalculateAmount < 16; };
    for (int frame = 0; frame < Seconds(30) && !paying(); ++frame) Frames(1);
    const int owed = area->CalculateAmount;
    const int wallet = Wallet();
    ASSERT_GT(owed, 0);
    ASSERT_LT(owed, 20);
    // What left the wallet is what the area counts as paid, notes in the air included.
    EXPECT_EQ(wallet + (20 - owed), 40);
    QuitGame();

    Launch(4);
    area = Area("CoffeeMachineArea");
    EXPECT_EQ(StoredInt(PersistentIdOf(area->gameObject()) + "Cash"), owed);
    EXPECT_EQ(area->CalculateAmount, owed);
    EXPECT_EQ(area->CurrentAmount, owed);
    EXPECT_FALSE(area->Closed);
    EXPECT_EQ(Wallet(), wallet);
    // Played on, the area takes exactly what was still owed.
    ASSERT_GE(Until([&] { return area->Closed; }, 30), 0);
    EXPECT_EQ(Wallet() + 20, 40);
    EXPECT_TRUE(Machine("CoffeeMachine")->gameObject()->ActiveInHierarchy());
}

}  // namespace
