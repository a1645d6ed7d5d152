// The shop's money on the real level and store, played by the automatic player: at every
// step the wallet, the money flying to it, the piles and the tips lying about add up to what
// the run started with plus what payers made minus what was spent, through the start pile,
// customers, cars, tips, areas and the worker shop, and again after a restart.
#include "ShopFixture.h"
#include "support/MoneyCheck.h"

namespace {

class MoneyConservationTest : public ShopFixture {
protected:
    // Plays `seconds`, checking the balance every few frames; false at the first imbalance.
    static ::testing::AssertionResult PlayBalanced(float seconds) {
        for (int f = 0; f < Seconds(seconds); ++f) {
            Frames(1);
            if (f % 7) continue;
            const MoneyCount money = CountMoney();
            if (!money.Balanced())
                return ::testing::AssertionFailure()
                       << "at " << f * Engine::kHeadlessFrameTime << " s: " << money.Describe();
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(MoneyConservationTest, NoMoneyIsMadeOrLostOnItsWayThroughTheShopNorAcrossARestart) {
    Launch(11);
    EXPECT_EQ(UIManager::MoneyAtStart, 0);
    EXPECT_TRUE(PlayBalanced(900));
    // Money really went round: made by payers and spent on areas and the shop.
    EXPECT_GT(UIManager::MoneyMade, 1000);
    EXPECT_GT(UIManager::MoneySpent, 500);

    // What a restart finds is what was held (less the piles, which are not kept), and the
    // new run balances from there.
    const MoneyCount before = CountMoney();
    QuitGame();
    Launch(12);
    EXPECT_EQ(UIManager::MoneyAtStart, before.wallet + before.flying);
    EXPECT_TRUE(PlayBalanced(120));
}

}  // namespace
