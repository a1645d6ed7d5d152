// The tutorial's cash areas: the one that opens the shop starts the customers when it is paid
// and again whenever the level starts with it paid; as a step, an area waits hidden until the
// wallet holds what it needs (no more than is still owed) and is done once paid; an area paid
// before its turn is done at once, and one that never started then restores what it sold.
// In the sequence, the first step is asked once the wallet has been restored.
#include "../spending/SpendFixtures.h"
#include "customers/CustomerSpawner.h"
#include "tutorial/CashArea_Tutorial.h"
#include "tutorial/TutorialFixtures.h"

REGISTER_COMPONENT(StationCarrier)
void StationCarrier::Reflect(TypeBuilder<StationCarrier>&) {}

namespace {

// Counts the step's two events.
class StepLog : public Behaviour {
public:
    int started = 0;
    int completed = 0;
    void Started() { ++started; }
    void Completed() { ++completed; }
};

class CashAreaTutorialTest : public SpendTest {
protected:
    CustomerSpawner* spawner = nullptr;
    StepLog* steps = nullptr;

    void SetUp() override {
        SpendTest::SetUp();
        MakeNoteTemplate(0.05f);
        spawner = GameObject::Create("Customers")->AddComponent<CustomerSpawner>();
        spawner->SpawnRate = {8, 12};
        steps = GameObject::Create("Steps")->AddComponent<StepLog>();
    }
    void TearDown() override {
        CustomerSpawner::Instance = nullptr;
        SpendTest::TearDown();
    }
    // The shop-opening area selling `price`, placed; it starts at the next frame.
    CashArea_Tutorial* Area(int price, bool opensShop = true) {
        auto* area = MakeArea<CashArea_Tutorial>({0, 0, 0}, MakeSold(), SaveMode::None, kAreaGuid);
        area->CashAmount = price;
        area->VPCCurve = Curve::Constant(5);
        area->CashSpawnRate = 0.05f;
        area->Cash_pref = noteTmpl;
        area->CustomerSpawnStart = opensShop;
        area->Size = {2.4f, 2.4f};
        area->OnTutorialStart.Add(steps, &StepLog::Started);
        area->OnTutorialComplete.Add(steps, &StepLog::Completed);
        Place(area);
        return area;
    }
    void PayOff(CashArea* area) {
        StationCarrier* player = MakeCarrier({6, 0, 0}, 10, true);
        Walk(player, area->transform()->Position());
        player->CallDepleteCallBack(true);
        FramesUntil([&] { return area->Closed; }, 600);
        ASSERT_TRUE(area->Closed);
    }
};

TEST_F(CashAreaTutorialTest, TheAreaThatOpensTheShopStartsTheCustomersWhenPaidAndOnEveryLaterStart) {
    MakeWallet(50);
    CashArea_Tutorial* area = Area(20);
    Frames(1);
    EXPECT_FALSE(spawner->IsInvoking("CheckSpawn"));
    PayOff(area);
    EXPECT_TRUE(spawner->IsInvoking("CheckSpawn"));

    // The level started again with the area paid: the flow starts at once, quietly.
    ResetEngine();
    Prefs::SetInt(std::string(kAreaGuid) + "Cash", 0);
    spawner = GameObject::Create("Customers")->AddComponent<CustomerSpawner>();
    spawner->SpawnRate = {8, 12};
    MakeWallet(0);
    steps = GameObject::Create("Steps")->AddComponent<StepLog>();
    area = Area(20);
    Frames(1);
    EXPECT_TRUE(area->Closed);
    EXPECT_TRUE(spawner->IsInvoking("CheckSpawn"));

    // An area that does not open the shop leaves the customers alone.
    ResetEngine();
    Prefs::UseMemory();
    spawner = GameObject::Create("Customers")->AddComponent<CustomerSpawner>();
    MakeWallet(50);
    steps = GameObject::Create("Steps")->AddComponent<StepLog>();
    PayOff(Area(20, false));
    Frames(1);
    EXPECT_FALSE(spawner->IsInvoking("CheckSpawn"));
}

TEST_F(CashAreaTutorialTest, AsAStepItWaitsHiddenForTheCashAndIsDoneWhenPaid) {
    MakeWallet(30);
    CashArea_Tutorial* area = Area(50, false);
    area->TutorialPrepare();
    Frames(1);
    EXPECT_FALSE(area->gameObject()->ActiveSelf());
    area->OnTutorialTargeted();
    EXPECT_EQ(area->NeededCash, 50);
    EXPECT_EQ(steps->started, 0);
    EXPECT_FALSE(area->gameObject()->ActiveSelf());
    wallet->AddCash(10);
    EXPECT_EQ(steps->started, 0);
    wallet->AddCash(10);  // 50: the area shows itself and the pointers come up
    EXPECT_EQ(steps->started, 1);
    EXPECT_TRUE(area->gameObject()->ActiveSelf());
    wallet->AddCash(10);
    EXPECT_EQ(steps->started, 1);  // once
    Frames(1);
    PayOff(area);
    Frames(2);
    EXPECT_EQ(steps->completed, 1);
    EXPECT_EQ(wallet->CoinAmount, 10);
}

TEST_F(CashAreaTutorialTest, WhatIsStillOwedCapsTheCashNeededAndAPaidAreaIsDoneAtOnce) {
    // Half paid in an earlier visit: 12 is still owed, so 12 in the wallet begins the step.
    Prefs::SetInt(std::string(kAreaGuid) + "Cash", 12);
    MakeWallet(12);
    CashArea_Tutorial* area = Area(50, false);
    area->TutorialPrepare();
    Frames(1);
    area->OnTutorialTargeted();
    EXPECT_EQ(area->NeededCash, 12);
    EXPECT_EQ(steps->started, 1);

    // Paid off before its turn came.
    Prefs::SetInt(std::string(kAreaGuid) + "Cash", 0);
    area->OnTutorialTargeted();
    EXPECT_EQ(steps->started, 2);
    EXPECT_EQ(steps->completed, 1);
}

TEST_F(CashAreaTutorialTest, PaidInBitesBeforeItsTurnItNeedsOnlyWhatIsLeftThoughTheStoreHasNotHeardYet) {
    // Shown early (the area before it lists it), the player pays 30 of its 50 before its step;
    // no save event has come since, so the store still says 50.
    MakeWallet(30);
    CashArea_Tutorial* area = Area(50, false);
    area->TutorialPrepare();
    Frames(1);
    area->gameObject()->SetActive(true);
    Frames(1);
    StationCarrier* player = MakeCarrier({6, 0, 0}, 10, true);
    Walk(player, area->transform()->Position());
    player->CallDepleteCallBack(true);
    FramesUntil([&] { return wallet->CoinAmount == 0; }, 600);
    Frames(20);
    ASSERT_EQ(area->CurrentAmount, 20);
    EXPECT_FALSE(Prefs::HasKey(area->Key()));
    player->CallDepleteCallBack(false);

    area->OnTutorialTargeted();
    EXPECT_EQ(area->NeededCash, 20);
    EXPECT_EQ(steps->started, 0);
    wallet->AddCash(20);
    EXPECT_EQ(steps->started, 1);
    player->CallDepleteCallBack(true);
    FramesUntil([&] { return area->Closed; }, 600);
    EXPECT_EQ(steps->completed, 1);

    // Paid off entirely before its turn: begun and done as soon as it is asked.
    ResetEngine();
    Prefs::UseMemory();
    MakeWallet(30);
    steps = GameObject::Create("Steps")->AddComponent<StepLog>();
    area = Area(20, false);
    area->TutorialPrepare();
    Frames(1);
    area->gameObject()->SetActive(true);
    Frames(1);
    PayOff(area);
    EXPECT_EQ(steps->completed, 1);  // nobody listened yet
    area->OnTutorialTargeted();
    EXPECT_EQ(steps->started, 1);
    EXPECT_EQ(steps->completed, 2);
    EXPECT_FALSE(area->gameObject()->ActiveSelf());
}

TEST_F(CashAreaTutorialTest, APaidAreaThatNeverStartedIsDoneAtOnceAndStillRestoresWhatItSold) {
    // Paid in an earlier run and hidden since, as nothing before it showed it again.
    Prefs::SetInt(std::string(kAreaGuid) + "Cash", 0);
    MakeWallet(0);
    CashArea_Tutorial* area = Area(20, false);
    auto* sold = dynamic_cast<SoldLog*>(area->Target.Get());
    area->TutorialPrepare();
    Frames(2);
    EXPECT_TRUE(sold->calls.empty());
    area->OnTutorialTargeted();
    EXPECT_EQ(steps->started, 1);
    EXPECT_EQ(steps->completed, 1);
    Frames(1);
    EXPECT_EQ(sold->calls, (std::vector<std::string>{"Unlock(true)"}));
    EXPECT_TRUE(area->Closed);
    EXPECT_FALSE(area->gameObject()->ActiveSelf());
}

TEST_F(CashAreaTutorialTest, InTheSequenceItIsAskedOnlyOnceTheWalletHasBeenRestored) {
    CashArea_Tutorial* area = Area(20, false);
    area->TutorialPoint = GameObject::Create("Point")->transform();
    area->TutorialPoint->SetPosition({1, 0, 2});
    PlayerController* player = MakeTutorialPlayer({4, 0, 0});
    // The tutorial is set up before the HUD, so it starts before the wallet reads the store.
    Tutorial t = MakeTutorial({area});
    MakeWallet(50);
    EXPECT_FALSE(area->gameObject()->ActiveSelf());
    {
        Log::Capture quiet;  // no stick steers the player
        Frames(1);
    }
    EXPECT_EQ(steps->started, 1);
    EXPECT_TRUE(area->gameObject()->ActiveSelf());
    ASSERT_TRUE(t.Shown());
    EXPECT_VEC_NEAR(t.marker->transform()->Position(), Vec3(1, 0, 2));
    EXPECT_EQ(t.marker->size, Vec2(2.4f, 2.4f));
    EXPECT_VEC_NEAR(t.line->GetPosition(1), player->transform()->Position());
    ForgetTutorial();
}

}  // namespace
