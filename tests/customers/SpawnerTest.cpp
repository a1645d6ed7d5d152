// The customer flow: one customer at once and then one per spawn interval, held back while
// more than MaxPeopleInQueue wait for a seat, intervals shortened by every seat, VIPs by the
// chance curve, and the tutorial's customer first while the tutorial runs.
#include <algorithm>

#include "customers/ShopFixture.h"
#include "platform/data/Levels.h"

namespace {

class SpawnerTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        Floor({0, 0, 0}, 30, 30);
        MakeFlow({0, 0, -6}, {-8, 0, -10});
        spawner->CustomerPrefab = MakeCustomerTemplate();
    }
    static int Spawned() { return int(World::FindObjectsOfType<Customer_Person>().size()); }
    // Steps to game time `t` (seconds).
    static void Until(float t) {
        while (Time::GameTime() + 1e-4f < t) Frames(1);
    }
};

TEST_F(SpawnerTest, OneAtOnceThenOnePerIntervalHeldBackWhileTheQueueIsOverItsLimit) {
    spawner->SpawnRate = {3, 3};
    spawner->RateIncreasePerSeat = 0;
    Bake();
    Frames(1);  // t = 1/60
    spawner->StartSpawn();
    EXPECT_EQ(Spawned(), 1);
    spawner->StartSpawn();  // already running: nothing more
    EXPECT_EQ(Spawned(), 1);

    // Checks at +3, +6, +9 s; the one at +9 sees 3 waiting, which is still within the limit.
    const float t0 = Time::GameTime();
    const struct {
        float at;
        int spawned;
    } timeline[] = {{2.9f, 1},
                    {3.1f, 2},
                    {6.1f, 3},
                    {9.1f, 4},
                    // 4 waiting: the checks at +12 and +13 spawn nothing.
                    {12.1f, 4},
                    {13.1f, 4}};
    for (const auto& k : timeline) {
        Until(t0 + k.at);
        EXPECT_EQ(Spawned(), k.spawned) << "at +" << k.at << " s";
    }
    EXPECT_EQ(manager->PeopleInWait(), 4);
    // A seat comes (a table is bought) and one sits down: the check a second after the last
    // one, not a whole interval, spawns again.
    Until(t0 + 13.5f);
    MakeTable({{0, 0, 4}, 1, false});
    Frames(1);
    EXPECT_EQ(manager->PeopleInWait(), 3);
    Until(t0 + 14.1f);
    EXPECT_EQ(Spawned(), 5);
    EXPECT_EQ(manager->PeopleInWait(), 4);
}

TEST_F(SpawnerTest, EverySeatShortensTheIntervalButTheWindowDoesNotCount) {
    MakeTable({{-6, 0, 4}, 4, false});
    MakeTable({{0, 0, 4}, 3, false});
    MakeTable({{6, 0, 4}, 3, false});
    MakeWindow({10, 0, 0}, 2);
    Bake();
    EXPECT_EQ(CustomerSpawner::TotalSeatCount, 0);
    Frames(1);
    EXPECT_EQ(CustomerSpawner::TotalSeatCount, 10);
    // (8, 12) seconds less 0.5 per seat: from 3 to 7.
    float low = 100, high = -100;
    for (int i = 0; i < 400; ++i) {
        const float d = spawner->SpawnDelay();
        low = std::min(low, d);
        high = std::max(high, d);
    }
    EXPECT_GE(low, 3.0f);
    EXPECT_LE(high, 7.0f);
    EXPECT_LT(low, 3.2f);
    EXPECT_GT(high, 6.8f);
}

TEST_F(SpawnerTest, TheChanceCurveDecidesTheVipsAndRestartsAfterEachOne) {
    CustomerPlan vip;
    vip.name = "VIP";
    vip.vip = true;
    spawner->VIPPrefab = MakeCustomerTemplate(vip);
    Bake();
    Frames(1);
    Curve step;  // nothing for the first three ordinary customers, certain for the fourth
    step.AddKey(0, 0);
    step.AddKey(2, 0);
    step.AddKey(3, 100);
    const struct {
        const char* name;
        Curve curve;
        const char* pattern;  // V: a VIP, N: an ordinary customer
    } cases[] = {{"never", Curve::Linear(0, 0, 1, 0), "NNNNNNNNNNNN"},
                 {"always", Curve::Linear(0, 100, 1, 100), "VVVVVVVVVVVV"},
                 {"the fourth since the last", step, "NNNVNNNVNNNV"}};
    for (const auto& k : cases) {
        spawner->VIPChanceCurve = k.curve;
        spawner->NormalCustomerCount = 0;
        Log::Capture log;
        std::string seen;
        for (int i = 0; i < 12; ++i) {
            spawner->SpawnCustomer();
            auto* last = static_cast<Customer_Person*>(manager->CustomerQueue.back().Get());
            seen += last->VIP ? 'V' : 'N';
        }
        EXPECT_EQ(seen, k.pattern) << k.name;
        EXPECT_EQ(log.Count("VIP Incoming"), int(std::count(seen.begin(), seen.end(), 'V'))) << k.name;
        for (auto& c : manager->CustomerQueue) c->gameObject()->SetActive(false);
        manager->CustomerQueue.clear();
    }
}

TEST_F(SpawnerTest, WhileTheTutorialRunsItsOwnCustomerComesFirst) {
    // The scripted customer is placed in the level, switched off until the flow starts.
    auto* scripted = MakeCustomerTemplate<Customer_Person_Tutorial>({"Scripted"});
    GameObject* placed = Instantiate(scripted->gameObject(), spawnPoint);
    placed->SetActive(false);
    spawner->TutorialCustomer = placed->GetComponent<Customer_Person_Tutorial>();
    spawner->SpawnRate = {5, 5};
    MakeTable({{0, 0, 4}, 1, false});
    Bake();
    Frames(1);
    TutorialManager::IsInTutorial = true;
    spawner->StartSpawn();
    EXPECT_TRUE(placed->ActiveSelf());
    EXPECT_NE(spawner->TutorialCustomer->CurrentSeat.Get(), nullptr) << "the first seat is its";
    EXPECT_TRUE(spawner->TutorialCustomer->GoingToSeat);
    EXPECT_EQ(Spawned(), 1);
    // The flow goes on with ordinary customers.
    Frames(int(5.1f * 60));
    EXPECT_EQ(Spawned(), 2);
}

}  // namespace
