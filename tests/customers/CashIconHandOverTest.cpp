// Money on a screen icon is never lost: an icon switched off or destroyed before it lands
// pays its amount into the wallet at once, and only once.
#include "customers/WalletFixture.h"
#include "platform/prefs/Prefs.h"

namespace {

class CashIconHandOverTest : public WalletTest {
protected:
    Collectible_UI* OnlyIcon() {
        auto icons = World::FindObjectsOfType<Collectible_UI>();
        return icons.size() == 1 ? icons[0] : nullptr;
    }
};

TEST_F(CashIconHandOverTest, HidingTheHudMidFlightPaysAtOnceAndShowingItAgainPaysNothingMore) {
    MakeHud();
    hud->CollectCash({0, 0, 10}, 5);
    hud->CollectCash({0, 0, 10}, 7);
    Frames(10);
    ASSERT_EQ(hud->CoinAmount, 0);
    const int pulses = Pulses();

    hud->gameObject()->SetActive(false);
    EXPECT_EQ(hud->CoinAmount, 12);
    EXPECT_EQ(hud->CashInFlight, 0);
    EXPECT_EQ(coinText->text, "12");
    EXPECT_EQ(Pulses(), pulses + 2);  // each note still buzzes as it lands
    hud->SaveData();
    EXPECT_EQ(Prefs::GetInt("PlayerCashAmount", -1), 12);

    hud->gameObject()->SetActive(true);
    Frames(60);
    EXPECT_EQ(hud->CoinAmount, 12);
    EXPECT_TRUE(World::FindObjectsOfType<Collectible_UI>().empty());
}

TEST_F(CashIconHandOverTest, AnIconDestroyedMidFlightPaysAtOnce) {
    MakeHud();
    hud->CollectCash({0, 0, 10}, 9);
    Collectible_UI* icon = OnlyIcon();
    ASSERT_NE(icon, nullptr);
    Frames(5);
    GameObject::DestroyImmediate(icon->gameObject());
    EXPECT_EQ(hud->CoinAmount, 9);
    EXPECT_EQ(hud->CashInFlight, 0);
    Frames(60);
    EXPECT_EQ(hud->CoinAmount, 9);
}

TEST_F(CashIconHandOverTest, AnIconThatLandsPaysOnceAndItsPooledCopyStartsClean) {
    MakeHud();
    hud->CollectCash({0, 0, 10}, 4);
    Collectible_UI* icon = OnlyIcon();
    ASSERT_NE(icon, nullptr);
    Frames(30);  // lands and goes back to its pool
    EXPECT_EQ(hud->CoinAmount, 4);
    EXPECT_FALSE(icon->gameObject()->ActiveSelf());
    // Taken from the pool again and switched off before it moves: only the new amount.
    hud->CollectCash({0, 0, 10}, 6);
    ASSERT_TRUE(icon->gameObject()->ActiveSelf());
    icon->gameObject()->SetActive(false);
    EXPECT_EQ(hud->CoinAmount, 10);
    Frames(60);
    EXPECT_EQ(hud->CoinAmount, 10);
}

}  // namespace
