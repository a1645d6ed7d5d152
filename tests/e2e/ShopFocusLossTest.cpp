// The game sent to the background on the real level and store: the focus loss alone writes
// everything a restart needs (the game may be killed there without quitting), and a game
// killed in the middle of a payment resumes it from where it was.
#include <map>
#include <string>

#include "ShopFixture.h"
#include "items/ItemType.h"
#include "platform/data/PersistentId.h"
#include "player/PlayerController.h"
#include "spending/UpgradeArea.h"
#include "stations/Container.h"
#include "stations/ItemSpawner_grid.h"

namespace {

class ShopFocusLossTest : public ShopFixture {
protected:
    // What the store must hold for a restart to find the shop as it is now.
    static std::map<std::string, int> LiveState() {
        std::map<std::string, int> state;
        UIManager* wallet = UIManager::Instance.Get();
        state[UIManager::CashKey] = wallet->CoinAmount + int(wallet->CashInFlight);
        PlayerController* player = PlayerController::Instance.Get();
        for (ItemType type : EnumValues<ItemType>()) state["Player_Storage_" + EnumName(type)] = player->ItemCount(type);
        for (CashArea* a : World::FindObjectsOfType<CashArea>()) state[a->Key()] = a->CalculateAmount;
        for (Container* c : World::FindObjectsOfType<Container>())
            if (!c->SaveKey().empty()) state[c->SaveKey()] = c->StackSize();
        for (ItemSpawner_grid* s : World::FindObjectsOfType<ItemSpawner_grid>())
            if (!s->SaveKey().empty()) state[s->SaveKey()] = s->MaxIndex - s->SpaceCount();
        // Spend areas that save (a customer's order does not).
        for (SpendArea* a : World::FindObjectsOfType<SpendArea>())
            if (a->saveMode != SaveMode::None && !a->SaveKey().empty())
                for (const auto& [type, left] : a->RequiredItems_dict) state[a->SaveKey() + EnumName(type)] = left;
        return state;
    }
    // A copy of the store files as a killed process leaves them.
    fs::path Kill() {
        const fs::path copy = dir / "killed.db";
        for (const char* side : {"", "-wal"})
            if (fs::exists(store.string() + side))
                fs::copy_file(store.string() + side, copy.string() + side, fs::copy_options::overwrite_existing);
        return copy;
    }
};

TEST_F(ShopFocusLossTest, LosingFocusMidPaymentWritesEveryKeyAndAGameKilledThereResumesThePayment) {
    Launch(5);
    // Far enough for machines, containers, an upgrade area and a worker; then stop in the
    // middle of paying for the second table.
    ASSERT_GE(Until([&] { return Area("RoasterArea")->Closed; }, 300), 0);
    CashArea* area = Area("Table2Area");
    ASSERT_NE(area, nullptr);
    auto paying = [&] {
        return area->gameObject()->ActiveInHierarchy() && area->CalculateAmount > 0 &&
               area->CalculateAmount < area->CashAmount;
    };
    int frames = 0;
    for (; frames < Seconds(600) && !paying(); ++frames) Frames(1);
    ASSERT_TRUE(paying()) << "the second table was never being paid for";

    const std::map<std::string, int> live = LiveState();
    Engine::Focus(false);
    const fs::path killed = Kill();
    for (const auto& [key, value] : live) EXPECT_EQ(StoredInt(key), value) << key;
    // Regaining focus writes nothing new and loses nothing.
    Engine::Focus(true);
    Frames(1);

    // Killed there, the game starts from what the focus loss wrote.
    Engine::Shutdown();
    Prefs::UseMemory();
    store = killed;
    Launch(6);
    area = Area("Table2Area");
    const int owed = live.at(area->Key());
    EXPECT_TRUE(area->gameObject()->ActiveInHierarchy());
    EXPECT_FALSE(area->Closed);
    EXPECT_EQ(area->CalculateAmount, owed);
    EXPECT_EQ(area->CurrentAmount, owed);
    EXPECT_EQ(Wallet(), live.at(UIManager::CashKey));
    // The intakes hold what they held, less the one a machine may have taken in at once.
    for (Container* c : World::FindObjectsOfType<Container>()) {
        if (!live.count(c->SaveKey())) continue;
        EXPECT_LE(c->StackSize(), live.at(c->SaveKey())) << c->SaveKey();
        EXPECT_GE(c->StackSize(), live.at(c->SaveKey()) - 1) << c->SaveKey();
    }
    // Played on, the rest is paid and the table is bought.
    ASSERT_GE(Until([&] { return area->Closed; }, 300), 0);
    EXPECT_TRUE(Shown("Table2"));
}

}  // namespace
