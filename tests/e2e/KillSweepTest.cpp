// The busy shop killed with SIGKILL at many moments: the real executable, headless with the
// automatic player, on a store prepared by a few minutes of play, is killed after a spread of
// wall-clock delays that fall between and on its autosaves (every 5 s of game time, a few
// dozen milliseconds here). After each kill the store must pass SQLite's integrity check
// (a damaged file would be set aside on opening), hold whole save batches only, and start a
// game that plays on and keeps what was bought.
//
// The batch invariant: money reaches the wallet only by collection and leaves it only for a
// cash area's remaining price or a shop level, and one save batch writes the wallet with
// every area's remaining and every button's level. So wallet + what the areas have been paid
// + what the shop levels cost is all the money ever collected: it never falls below what
// the prepared store held. A batch torn between the wallet and an area (the wallet written
// after a payment, the area's remaining from before it) would make it fall.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <set>
#include <thread>

#include "ShopFixture.h"
#include "support/RunGame.h"
#include "workers/ShopButton.h"
#include "workers/ShopPanel.h"

namespace {

// Kills in the ordinary run; COFFEE_SWEEP_KILLS asks for more by hand.
constexpr int kDefaultKills = 20;
// Wall-clock milliseconds after the start of the first and the last kill. The first falls
// in the level load, the rest spread over the autosaves of a minute or two of play.
constexpr int kFirstKillMs = 120;
constexpr int kLastKillMs = 1500;

int Kills() {
    const char* text = std::getenv("COFFEE_SWEEP_KILLS");
    const int n = text ? std::atoi(text) : 0;
    return n > 1 ? n : kDefaultKills;
}

class KillSweepTest : public ShopFixture {
protected:
    // All money ever collected, as the store tells it (areas not yet on show have not read
    // their key: the store is asked directly).
    static int64_t Collected() {
        int64_t total = Prefs::GetInt(UIManager::CashKey, 0);
        for (CashArea* a : World::FindObjectsOfType<CashArea>(true))
            total += a->CashAmount - std::max(Prefs::GetInt(a->Key(), a->CashAmount), 0);
        if (ShopPanel* shop = ShopPanel::Instance.Get())
            for (const Ref<ShopButton>& b : shop->AllButtons)
                if (b)
                    for (int l = 0; l < Prefs::GetInt(b->SaveKey(), 0) && size_t(l) < b->Costs.size(); ++l)
                        total += b->Costs[size_t(l)];
        return total;
    }
    static std::set<std::string> ClosedAreas() {
        std::set<std::string> closed;
        for (CashArea* a : World::FindObjectsOfType<CashArea>(true))
            if (a->Closed) closed.insert(a->gameObject()->Name());
        return closed;
    }
    // Reads the store in a game of our own; what it holds and what was bought.
    void Inspect(int64_t& collected, std::set<std::string>& closed) {
        Launch(31);
        // The shop sets itself up 0.05 s after it starts: its buttons are listed only then.
        // The store may take a batch in these frames, but only a whole one.
        Frames(Seconds(0.2f));
        ASSERT_TRUE(ShopPanel::Instance && !ShopPanel::Instance->AllButtons.empty()) << "the worker shop is not set up";
        collected = Collected();
        closed = ClosedAreas();
        Engine::Shutdown();
        Prefs::UseMemory();
    }
    // The files in the store's folder: a damaged store would be moved aside under a new name.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            // SQLite's own companions come and go with every open and close.
            if (!name.ends_with("-wal") && !name.ends_with("-shm")) names.insert(name);
        }
        return names;
    }
    // Runs the executable on the store and kills it after `ms` milliseconds of wall time;
    // false when it ended by itself before that.
    bool RunAndKill(int ms, int seed) {
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string s = std::to_string(seed), path = store.string();
            execl(COFFEE_EXE, COFFEE_EXE, "--headless", "--autoplay", "--seconds", "3600", "--seed", s.c_str(), "--prefs",
                  path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

TEST_F(KillSweepTest, AGameKilledAtAnyMomentLeavesAWholeStoreThatPlaysOnAndKeepsWhatWasBought) {
    // A few minutes of play make the shop busy: areas bought, customers paying, workers about.
    const GameRun prepared = RunGame("--headless --autoplay --seconds 300 --seed 30 --prefs " + store.string());
    ASSERT_EQ(prepared.code, 0) << prepared.out;
    int64_t collected0 = 0;
    std::set<std::string> bought0;
    Inspect(collected0, bought0);
    ASSERT_FALSE(bought0.empty()) << "the preparation bought nothing";
    const std::set<std::string> files0 = Files();

    const int kills = Kills();
    int64_t collected = collected0;
    for (int i = 0; i < kills; ++i) {
        const int ms = kFirstKillMs + (kLastKillMs - kFirstKillMs) * i / (kills - 1);
        SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
        ASSERT_TRUE(RunAndKill(ms, 40 + i)) << "the game ended before it was killed";

        std::set<std::string> bought;
        int64_t now = 0;
        Inspect(now, bought);
        EXPECT_EQ(Files(), files0) << "the store was set aside as damaged";
        EXPECT_GE(now, collected) << "less money collected than before the kill: a torn save";
        collected = std::max(collected, now);
        for (const std::string& name : bought0) EXPECT_TRUE(bought.count(name)) << name << " is no longer bought";
        if (::testing::Test::HasFailure()) break;
    }
    std::cout << "Killed " << kills << " times; money collected " << collected0 << " before, " << collected << " after\n";

    // The last store starts a game that plays on and ends cleanly, still with what was bought.
    const GameRun next = RunGame("--headless --autoplay --seconds 5 --seed 50 --prefs " + store.string());
    EXPECT_EQ(next.code, 0) << next.out;
    int64_t last = 0;
    std::set<std::string> bought;
    Inspect(last, bought);
    for (const std::string& name : bought0) EXPECT_TRUE(bought.count(name)) << name;
}

}  // namespace

namespace {

// A purchase writes its bought flag at once; the wallet that paid for it must reach the
// store in the same frame, or a game killed before the next autosave keeps both the thing
// bought and the money. Watched frame by frame over the first purchases of a new shop.
TEST_F(KillSweepTest, APurchaseReachesTheStoreTogetherWithTheWalletThatPaidForIt) {
    Launch(3);
    CashArea* table = Area("Table1Area");
    ShopPanel* shop = nullptr;
    ShopButton* firstHire = nullptr;
    bool tableSeen = false, hireSeen = false;
    for (int f = 0; f < Seconds(120) && !(tableSeen && hireSeen); ++f) {
        Frames(1);
        if (!shop && (shop = ShopPanel::Instance.Get()))
            for (const Ref<ShopButton>& b : shop->AllButtons)
                if (b && b->Costs.size() == 1 && !firstHire) firstHire = b.Get();
        const bool tableStored = StoredInt(table->Key()) == 0;
        const bool hireStored = firstHire && StoredInt(firstHire->SaveKey()) >= 1;
        if ((tableStored && !tableSeen) || (hireStored && !hireSeen)) {
            SCOPED_TRACE(tableStored && !tableSeen ? "the table's area" : firstHire->Name());
            const int64_t wallet = int64_t(Wallet()) + UIManager::Instance->CashInFlight;
            EXPECT_EQ(StoredInt(UIManager::CashKey), wallet) << "bought, but the store holds another wallet";
        }
        tableSeen = tableSeen || tableStored;
        hireSeen = hireSeen || hireStored;
    }
    EXPECT_TRUE(tableSeen) << "the first table was never bought";
    EXPECT_TRUE(hireSeen) << "nobody was hired";
}

}  // namespace
