// A new player's first quarter hour on the real level and store, played by the automatic
// player through the scripted pointer: the tutorial within ten minutes, six areas and a worker
// within fifteen, never a minute with nothing to buy; then a restart on the same store, and
// the level advance that keeps only the permanent state.
#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "ShopFixture.h"
#include "frame/LevelLoad.h"
#include "platform/render/SpriteRenderer.h"
#include "spending/BuildArea.h"
#include "tutorial/TutorialManager.h"
#include "workers/ShopButton.h"
#include "workers/ShopPanel.h"
#include "workers/Worker.h"
#include "workers/WorkerStation.h"
#include "platform/physics/Collider.h"

namespace {

class ShopNewPlayerTest : public ShopFixture {
protected:
    static int HiredWorkers() {
        WorkerStation* station = WorkerStation::Instance.Get();
        int n = 0;
        if (station)
            for (const auto& [type, list] : station->Workers)
                for (const auto& w : list) n += (w && w->gameObject()->ActiveInHierarchy()) ? 1 : 0;
        return n;
    }
    static std::set<std::string> ClosedAreas() {
        std::set<std::string> closed;
        for (CashArea* a : World::FindObjectsOfType<CashArea>(true))
            if (a->Closed) closed.insert(a->gameObject()->Name());
        return closed;
    }
    // Something the wallet pays for right now: an open area on show, or a shop button while
    // the worker station is open to the player.
    static bool SomethingAffordable() {
        const int cash = Wallet();
        for (CashArea* a : World::FindObjectsOfType<CashArea>())
            if (!a->Closed && a->CalculateAmount > 0 && a->CalculateAmount <= cash) return true;
        WorkerStation* station = WorkerStation::Instance.Get();
        ShopPanel* shop = ShopPanel::Instance.Get();
        // The station's volume stays off until the tutorial lets the player in.
        if (station && station->gameObject()->ActiveInHierarchy() && station->col && station->col->Enabled() && shop)
            for (const Ref<ShopButton>& b : shop->AllButtons)
                if (b && !b->IsMaxed && b->Cost() <= cash) return true;
        return false;
    }
    // Areas still to pay or buttons still to press; once all is bought there is no wait.
    static bool SomethingLeftToBuy() {
        for (CashArea* a : World::FindObjectsOfType<CashArea>(true))
            if (!a->Closed) return true;
        if (ShopPanel* shop = ShopPanel::Instance.Get())
            for (const Ref<ShopButton>& b : shop->AllButtons)
                if (b && !b->IsMaxed) return true;
        return false;
    }
};

TEST_F(ShopNewPlayerTest, ANewPlayerBuildsAShopRunByWorkersAndARestartOrALevelAdvanceKeepsWhatItShould) {
    Launch(3);
    ASSERT_TRUE(TutorialManager::IsInTutorial);

    // The first quarter hour, second by second.
    std::ostringstream timeline;
    std::set<std::string> closed = ClosedAreas();
    float tutorialDone = -1, lastAffordable = 0, longestWait = 0, waitEnds = 0;
    int hired = 0;
    std::map<ShopButton*, int> levels;
    for (float t = 0; t <= 900; t += 1) {
        if (tutorialDone < 0 && Prefs::GetBool(TutorialManager::TUTORIALKEY)) {
            tutorialDone = t;
            timeline << "  " << t << " s: tutorial done\n";
        }
        for (const std::string& name : ClosedAreas())
            if (closed.insert(name).second) timeline << "  " << t << " s: " << name << " bought\n";
        if (ShopPanel* shop = ShopPanel::Instance.Get())
            for (const Ref<ShopButton>& b : shop->AllButtons)
                if (b && levels[b.Get()] != b->Level()) {
                    levels[b.Get()] = b->Level();
                    timeline << "  " << t << " s: " << b->Name() << " level " << b->Level() << "\n";
                }
        if (const int h = HiredWorkers(); h != hired) {
            timeline << "  " << t << " s: " << h << " workers\n";
            hired = h;
        }
        // The wait between two moments with something to buy stays short, tutorial or not.
        if (SomethingAffordable() || !SomethingLeftToBuy()) {
            if (t - lastAffordable > longestWait) {
                longestWait = t - lastAffordable;
                waitEnds = t;
            }
            lastAffordable = t;
        }
        Frames(Seconds(1));
    }
    if (900 - lastAffordable > longestWait) longestWait = 900 - lastAffordable, waitEnds = 900;
    std::cout << "A new player's quarter hour (wallet " << Wallet() << ", longest wait with nothing to buy "
              << longestWait << " s, until " << waitEnds << " s):\n"
              << timeline.str();
    EXPECT_GE(tutorialDone, 0) << "the tutorial was never finished";
    EXPECT_LE(tutorialDone, 600) << "the tutorial took more than ten minutes";
    EXPECT_GE(closed.size(), 6u) << "fewer than six areas bought";
    EXPECT_GE(hired, 1) << "nobody was hired";
    EXPECT_LE(longestWait, 60) << "nothing to buy for " << longestWait << " s, until " << waitEnds << " s";

    // A restart on the same store: areas stay bought, the wallet and the workers come back,
    // the tutorial does not.
    // The wallet is saved with the money still flying to it.
    const int wallet = Wallet() + int(UIManager::Instance->CashInFlight);
    const std::set<std::string> bought = ClosedAreas();
    QuitGame();
    Launch(4);
    EXPECT_EQ(Wallet(), wallet);
    EXPECT_EQ(ClosedAreas(), bought);
    for (const std::string& name : bought) EXPECT_FALSE(Shown(name.c_str())) << name << " is on show again";
    EXPECT_FALSE(TutorialManager::IsInTutorial);
    TutorialManager* tutorial = World::FindObjectOfType<TutorialManager>(true);
    ASSERT_NE(tutorial, nullptr);
    EXPECT_FALSE(tutorial->AreaObject->gameObject()->ActiveInHierarchy());
    EXPECT_GE(Until([&] { return HiredWorkers() == hired; }, 10), 0) << "the workers were not hired again";

    // The level advance keeps the level, the wallet and what permanent areas still want.
    Frames(Seconds(5));
    std::set<std::string> permanent;
    // Every permanent area set up in this run: those on show, and those built before it.
    for (BuildArea* a : World::FindObjectsOfType<BuildArea>(true))
        if (a->saveMode == SaveMode::Permanant && (a->gameObject()->ActiveInHierarchy() || a->HasBuilt()))
            for (const auto& [type, count] : a->RequiredItems_dict) permanent.insert(a->SaveKey() + EnumName(type));
    ASSERT_FALSE(permanent.empty()) << "no permanent area to keep";
    const int before = Wallet();
    LevelLoad::LoadNextLevel();
    std::set<std::string> kept;
    for (const auto& [key, value] : Prefs::All()) kept.insert(key);
    std::set<std::string> expected = permanent;
    expected.insert(LevelLoad::LevelKey);
    expected.insert(UIManager::CashKey);
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(Prefs::GetInt(LevelLoad::LevelKey), 1);
    EXPECT_EQ(Prefs::GetInt(UIManager::CashKey), before);
    LevelLoad::CurrentLevel = 0;
}

}  // namespace
