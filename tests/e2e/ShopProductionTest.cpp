// The first half of the shop played end to end: the real default level headless, the real
// SQLite store in a temporary folder, physics and navigation as in play, and the automatic
// player driving the scripted pointer. It collects the start cash, buys the coffee machine,
// the bean garden and the roaster, shakes trees, roasts beans, makes cups and upgrades a
// machine; and a game quit in the middle of a payment resumes that payment where it was.
#include <filesystem>
#include <string>

#include "customers/UIManager.h"
#include "platform/app/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "player/PlayerController.h"
#include "production/Factory.h"
#include "production/Tree.h"
#include "spending/CashArea.h"
#include "stations/Container.h"
#include "stations/ItemSpawner_grid.h"
#include "support/EngineTest.h"
#include "tutorial/StartCashStack.h"

namespace fs = std::filesystem;

namespace {

class ShopProductionTest : public EngineTest {
protected:
    fs::path dir;
    fs::path store;

    void SetUp() override {
        EngineTest::SetUp();
        char t[] = "/tmp/coffee-shop-XXXXXX";
        dir = mkdtemp(t);
        store = dir / "prefs.db";
        Audio::Start(false);
        Engine::SetAutoplay(true);
    }
    void TearDown() override {
        Engine::Shutdown();
        Engine::SetAutoplay(false);
        Audio::Shutdown();
        Input::Reset();
        Prefs::UseMemory();
        EngineTest::TearDown();
        fs::remove_all(dir);
    }
    // A run of the game on the store: the boot scene loads the shop and its objects start.
    void Launch(unsigned seed) {
        Random::Seed(seed);
        Input::Reset();
        Input::SetScreenSize(Input::kDefaultWidth, Input::kDefaultHeight);
        ASSERT_TRUE(Prefs::OpenFile(store.string()));
        ASSERT_TRUE(Engine::Open(COFFEE_SOURCE_LEVELS)) << (Engine::Problems().empty() ? "" : Engine::Problems()[0]);
        ASSERT_TRUE(Engine::Start(0));
        Frames(3);
        ASSERT_NE(UIManager::Instance.Get(), nullptr);
    }
    // Quitting as a player would: the save events run and their writes are committed.
    void QuitGame() {
        Engine::Quit();
        Engine::Shutdown();
        Prefs::UseMemory();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame(Engine::kHeadlessFrameTime);
    }
    static int Seconds(float s) { return int(s / Engine::kHeadlessFrameTime + 0.5f); }
    // Steps until `done` holds, a second at a time, for at most `limit` seconds of play;
    // the seconds it took, or -1.
    template <class F>
    static float Until(F done, float limit) {
        for (float t = 0; t <= limit; t += 1) {
            if (done()) return t;
            Frames(Seconds(1));
        }
        return -1;
    }

    // The component of that class on the object of that name, shown or hidden.
    template <class T>
    static T* Named(const std::string& name) {
        for (T* c : World::FindObjectsOfType<T>(true))
            if (c->gameObject()->Name() == name) return c;
        return nullptr;
    }
    static CashArea* Area(const char* name) { return Named<CashArea>(name); }
    static Factory* Machine(const char* name) { return Named<Factory>(name); }
    static bool Shown(const char* name) {
        Component* t = Named<Component>(name);
        return t && t->gameObject()->ActiveInHierarchy();
    }
    static int Wallet() { return UIManager::Instance ? UIManager::Instance->CoinAmount : -1; }
    static int StoredInt(const std::string& key) { return Prefs::GetInt(key, -1); }
};

TEST_F(ShopProductionTest, TheAutomaticPlayerBuildsAndRunsTheProductionChain) {
    Launch(1);
    CashArea* machineArea = Area("CoffeeMachineArea");
    CashArea* gardenArea = Area("GardenArea");
    CashArea* roasterArea = Area("RoasterArea");
    Factory* coffee = Machine("CoffeeMachine");
    Factory* roaster = Machine("Roaster");
    auto* startCash = World::FindObjectOfType<StartCashStack>();
    ASSERT_TRUE(machineArea && gardenArea && roasterArea && coffee && roaster && startCash);
    // A new shop: only the start tile, its cash and the first area.
    EXPECT_FALSE(coffee->gameObject()->ActiveSelf());
    EXPECT_FALSE(gardenArea->gameObject()->ActiveSelf());
    EXPECT_EQ(startCash->Amount(), 70);
    EXPECT_EQ(Wallet(), 0);

    // The start cash reaches the wallet note by note.
    EXPECT_GE(Until([&] { return Wallet() == 70 || machineArea->CalculateAmount < 20; }, 20), 0);
    EXPECT_TRUE(Prefs::GetBool("StartCash"));

    // Each area is paid off, shows what it sold and the next area.
    EXPECT_GE(Until([&] { return machineArea->Closed; }, 30), 0);
    EXPECT_TRUE(coffee->gameObject()->ActiveInHierarchy());
    EXPECT_TRUE(gardenArea->gameObject()->ActiveInHierarchy());
    EXPECT_GE(Until([&] { return gardenArea->Closed; }, 30), 0);
    EXPECT_TRUE(Shown("BeanGarden1"));
    EXPECT_GE(Until([&] { return roasterArea->Closed; }, 30), 0);
    EXPECT_TRUE(roaster->gameObject()->ActiveInHierarchy());
    EXPECT_EQ(Wallet(), 0);  // 70 = 20 + 20 + 30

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
    EXPECT_LT(int(Tree::FruitTrees.size()), 4);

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
    EXPECT_EQ(Tree::FruitTrees.size(), 3u);                 // the garden's trees, full again
}

TEST_F(ShopProductionTest, AGameQuitInTheMiddleOfAPaymentResumesItWhereItWas) {
    Launch(3);
    CashArea* area = Area("CoffeeMachineArea");
    ASSERT_NE(area, nullptr);
    // Quit the moment some, but not all, of the price has left the wallet (a small price
    // pays in half a second).
    for (int frame = 0; frame < Seconds(30) && area->CalculateAmount >= 16; ++frame) Frames(1);
    const int owed = area->CalculateAmount;
    const int wallet = Wallet();
    ASSERT_GT(owed, 0);
    ASSERT_LT(owed, 20);
    // What left the wallet is what the area counts as paid, notes in the air included.
    EXPECT_EQ(wallet + (20 - owed), 70);
    QuitGame();

    Launch(4);
    area = Area("CoffeeMachineArea");
    EXPECT_EQ(StoredInt(PersistentIdOf(area->gameObject()) + "Cash"), owed);
    EXPECT_EQ(area->CalculateAmount, owed);
    EXPECT_EQ(area->CurrentAmount, owed);
    EXPECT_FALSE(area->Closed);
    EXPECT_TRUE(area->gameObject()->ActiveSelf());
    EXPECT_EQ(Wallet(), wallet);
    // Played on, the area takes exactly what was still owed.
    ASSERT_GE(Until([&] { return area->Closed; }, 30), 0);
    EXPECT_EQ(Wallet() + 20, 70);
    EXPECT_TRUE(Machine("CoffeeMachine")->gameObject()->ActiveInHierarchy());
}

}  // namespace
