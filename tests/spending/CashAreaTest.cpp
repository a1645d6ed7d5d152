// Cash areas: bites from the wallet as the curve and the wallet allow, paying while the
// player stands still inside, finishing once on the last note, saving what is still to pay
// and resuming from it, and a player with several volumes counted once.
#include "SpendFixtures.h"
#include "frame/LevelLoad.h"
#include "spending/ShopProgress.h"
#include "ui/LevelProgress_Circle.h"

namespace {

using Calls = std::vector<std::string>;

// Every amount the wallet gave out, in order.
class WalletWatch : public Behaviour {
public:
    UIManager* wallet = nullptr;
    int last = 0;
    std::vector<int> spent;
    void Changed() {
        if (wallet->CoinAmount < last) spent.push_back(last - wallet->CoinAmount);
        last = wallet->CoinAmount;
    }
};

class CashAreaTest : public SpendTest {
protected:
    static constexpr float kRate = 0.05f;  // 3 frames between notes
    SoldLog* sold = nullptr;
    StationCarrier* player = nullptr;
    WalletWatch* watch = nullptr;

    void SetUp() override {
        SpendTest::SetUp();
        MakeNoteTemplate(0.1f);
    }

    // A wallet holding `cash` and a watch on what it pays out.
    void Wallet(int cash) {
        MakeWallet(cash);
        Frames(1);
        watch = GameObject::Create("Watch")->AddComponent<WalletWatch>();
        watch->wallet = wallet;
        watch->last = wallet->CoinAmount;
        UIManager::OnCashUpdate.Add(watch, &WalletWatch::Changed);
    }
    // A cash area at the origin selling a fresh SoldLog, placed and started.
    CashArea* Area(int price, Curve curve, const std::string& guid = kAreaGuid) {
        sold = MakeSold();
        CashArea* area = MakeArea<CashArea>({0, 0, 0}, sold, SaveMode::None, guid);
        area->CashAmount = price;
        area->VPCCurve = std::move(curve);
        area->CashSpawnRate = kRate;
        area->Cash_pref = noteTmpl;
        Place(area);
        Frames(1);
        return area;
    }
    // The player standing in the area with the finger up.
    void StandStill(Vec3 at = {0, 0, 0}) {
        if (!player) player = MakeCarrier({6, 0, 0}, 10, true);
        Walk(player, at);
        player->CallDepleteCallBack(true);
    }
    void Forget(CashArea* area) {
        UIManager::OnCashUpdate.Clear();
        for (GameObject* go : {area->gameObject(), wallet->gameObject(), watch->gameObject()})
            GameObject::DestroyImmediate(go);
        if (player) GameObject::DestroyImmediate(player->gameObject());
        player = nullptr;
        Prefs::DeleteAll();
    }
};

TEST_F(CashAreaTest, BitesGrowWithTheCurveAndShrinkToWhatIsLeftAndWhatTheWalletHolds) {
    struct Case {
        const char* name;
        int wallet;
        int curve;
        std::vector<int> bites;
        bool paid;
    };
    const Case cases[] = {
        {"a rich wallet pays in notes of the curve", 1000, 10, std::vector<int>(10, 10), true},
        {"the last note is what is left", 100, 30, {30, 30, 30, 10}, true},
        {"a thin wallet pays what it holds, then waits", 25, 10, {10, 10, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wallet(c.wallet);
        CashArea* area = Area(100, Curve::Constant(float(c.curve)));
        StandStill();
        Frames(2);
        EXPECT_TRUE(watch->spent.empty());
        Frames(1);  // one CashSpawnRate after the finger lifted
        EXPECT_EQ(watch->spent.size(), 1u);
        Frames(3 * 12);
        EXPECT_EQ(watch->spent, c.bites);
        EXPECT_EQ(area->CalculateAmount, c.paid ? 0 : 75);
        EXPECT_EQ(area->CurrentAmount, area->CalculateAmount);  // every note has landed
        EXPECT_EQ(Shown(area->UIPanel.Get(), ItemType::Cash), c.paid ? "-" : "75");
        EXPECT_EQ(sold->calls, c.paid ? (Calls{"Unlock(false)", "JustUnlocked"}) : Calls{"Unlock(false)"});
        EXPECT_EQ(area->gameObject()->ActiveSelf(), !c.paid);
        if (!c.paid) {
            // Money again: a bite of 1 first, then bites grow back to the curve.
            wallet->AddCash(100);
            watch->spent.clear();
            watch->last = wallet->CoinAmount;
            Frames(9);
            EXPECT_EQ(watch->spent, (std::vector<int>{1, 10, 10}));
        }
        Forget(area);
    }
}

TEST_F(CashAreaTest, TheAreaFinishesOnceWhenTheLastNoteLandsAndShowsWhatComesNext) {
    Wallet(1000);
    GameObject* next = GameObject::Create("NextArea");
    next->SetActive(false);
    sold = MakeSold();
    CashArea* area = MakeArea<CashArea>({0, 0, 0}, sold);
    area->CashAmount = 30;
    area->VPCCurve = Curve::Constant(10);
    area->CashSpawnRate = kRate;
    area->Cash_pref = noteTmpl;
    area->ConnectedAreas = {next};
    Place(area);
    Frames(1);
    // Workers never pay.
    StationCarrier* worker = MakeCarrier({0, 0, 0});
    Frames(3);
    EXPECT_TRUE(worker->DepletesList.empty());

    StationCarrier* payer = MakeCarrier({0, 0, 0}, 10, true);
    Frames(3);
    payer->CallDepleteCallBack(true);
    payer->CallDepleteCallBack(true);  // a second lift while paying changes nothing
    Frames(6);
    EXPECT_EQ(watch->spent, (std::vector<int>{10, 10}));
    Frames(3);
    EXPECT_EQ(watch->spent, (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(area->CalculateAmount, 0);
    EXPECT_EQ(sold->calls, Calls{"Unlock(false)"});  // the last notes are still in the air
    FramesUntil([&] { return area->CurrentAmount <= 0; }, 20);
    EXPECT_EQ(sold->calls, (Calls{"Unlock(false)", "JustUnlocked"}));
    EXPECT_FALSE(area->gameObject()->ActiveSelf());
    EXPECT_TRUE(next->ActiveSelf());
    EXPECT_TRUE(area->Closed);
    EXPECT_TRUE(payer->DepletesList.empty());
    EXPECT_EQ(Prefs::GetInt(area->Key(), -1), 0);

    // A note that lands afterwards still counts, and buys nothing a second time.
    noteTmpl->Create({3, 0, 0}, area->CollectPoint->Position(), 10, Delegate<Cash*>(area, &CashArea::GetMoney));
    Frames(10);
    EXPECT_EQ(area->CurrentAmount, -10);
    EXPECT_EQ(sold->calls, (Calls{"Unlock(false)", "JustUnlocked"}));
    EXPECT_EQ(watch->spent.size(), 3u);
}

TEST_F(CashAreaTest, WhatIsStillToPayIsSavedWithNotesInFlightCountedAndResumedAfterARestart) {
    Wallet(1000);
    CashArea* area = Area(100, Curve::Constant(10));
    StandStill();
    Frames(10);
    ASSERT_EQ(watch->spent.size(), 3u);
    ASSERT_GT(area->CurrentAmount, area->CalculateAmount);  // the last note is still flying
    LevelLoad::OnSaveData.Raise();
    EXPECT_EQ(Prefs::GetInt(area->Key()), 70);  // as the wallet counts it: already spent
    EXPECT_EQ(wallet->CoinAmount, 970);

    // The next run starts from there.
    GameObject::DestroyImmediate(area->gameObject());
    CashArea* again = Area(100, Curve::Constant(10));
    EXPECT_EQ(again->CurrentAmount, 70);
    EXPECT_EQ(again->CalculateAmount, 70);
    EXPECT_EQ(Shown(again->UIPanel.Get(), ItemType::Cash), "70");
    EXPECT_EQ(sold->calls, Calls{"Unlock(false)"});
    Walk(player, {6, 0, 0});
    StandStill();
    Frames(3 * 7 + 10);
    EXPECT_EQ(watch->spent.size(), 10u);
    EXPECT_EQ(sold->calls, (Calls{"Unlock(false)", "JustUnlocked"}));
}

TEST_F(CashAreaTest, AnAreaSavedAsPaidRestoresItsTargetQuietlyAndShowsWhatComesNext) {
    for (const int saved : {0, -5}) {
        SCOPED_TRACE(saved);
        Prefs::SetInt(std::string(kAreaGuid) + "Cash", saved);
        GameObject* next = GameObject::Create("NextArea");
        next->SetActive(false);
        sold = MakeSold();
        CashArea* area = MakeArea<CashArea>({0, 0, 0}, sold);
        area->CashAmount = 50;
        area->VPCCurve = Curve::Constant(10);
        area->ConnectedAreas = {next};
        Place(area);
        Frames(1);
        EXPECT_FALSE(area->gameObject()->ActiveSelf());
        EXPECT_EQ(sold->calls, Calls{"Unlock(true)"});
        EXPECT_TRUE(next->ActiveSelf());
        EXPECT_TRUE(area->Closed);
        GameObject::DestroyImmediate(area->gameObject());
        Prefs::DeleteAll();
    }
}

TEST_F(CashAreaTest, APlayerWithSeveralVolumesIsCountedOnceAndPaymentStopsWhenItLeaves) {
    Wallet(1000);
    CashArea* area = Area(100, Curve::Constant(5));
    player = MakeCarrier({6, 0, 0}, 10, true);
    GameObject* reach = GameObject::Create("Reach", player->transform());
    auto* sphere = reach->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 1.0f;
    StandStill();
    EXPECT_EQ(player->DepletesList.size(), 1u);
    Frames(6);
    EXPECT_EQ(watch->spent.size(), 2u);

    // The body steps out, the reach is still in: the player is still there and pays on.
    Walk(player, {1.6f, 0, 0});
    EXPECT_EQ(area->CurrentContainer.Get(), player);
    EXPECT_EQ(watch->spent.size(), 3u);
    Frames(3);
    EXPECT_EQ(watch->spent.size(), 4u);

    // Out altogether: paying stops at once.
    Walk(player, {6, 0, 0});
    EXPECT_FALSE(area->CurrentContainer);
    EXPECT_TRUE(player->DepletesList.empty());
    const size_t paid = watch->spent.size();
    Frames(30);
    EXPECT_EQ(watch->spent.size(), paid);
    EXPECT_EQ(area->CurrentAmount, 100 - 5 * int(paid));
}

TEST_F(CashAreaTest, TouchingStopsPaymentAndNotesInFlightStillLand) {
    Wallet(1000);
    CashArea* area = Area(100, Curve::Constant(10));
    StandStill();
    Frames(3);
    ASSERT_EQ(watch->spent.size(), 1u);
    player->CallDepleteCallBack(false);
    Frames(30);
    EXPECT_EQ(watch->spent.size(), 1u);
    EXPECT_EQ(area->CurrentAmount, 90);
    EXPECT_EQ(area->CurrentContainer.Get(), player);  // stopping is not leaving
}

// The level ring: this level and the next either side, filled with the share of the
// listed areas paid off, counting one restored as paid and one paid in play.
TEST_F(CashAreaTest, TheLevelRingFillsWithTheShareOfAreasPaidOff) {
    Wallet(1000);
    Prefs::SetInt(std::string(kOtherAreaGuid) + "Cash", 0);
    CashArea* paid = MakeArea<CashArea>({20, 0, 0}, MakeSold(), SaveMode::None, kOtherAreaGuid);
    paid->CashAmount = 50;
    paid->VPCCurve = Curve::Constant(10);
    Place(paid);
    CashArea* open = Area(20, Curve::Constant(10));

    GameObject* ringObject = GameObject::Create("Ring");
    auto* fill = GameObject::Create("Fill", ringObject->transform())->AddComponent<Image>();
    auto* now = GameObject::Create("Now", ringObject->transform())->AddComponent<Text>();
    auto* next = GameObject::Create("Next", ringObject->transform())->AddComponent<Text>();
    auto* ring = ringObject->AddComponent<LevelProgress_Circle>();
    ring->fillImage = fill;
    ring->num1_text = now;
    ring->num2_text = next;
    auto* progress = GameObject::Create("Progress")->AddComponent<ShopProgress>();
    progress->Areas = {paid, open};
    LevelLoad::CurrentLevel = 2;
    Frames(2);
    EXPECT_EQ(now->text, "3");
    EXPECT_EQ(next->text, "4");
    EXPECT_FLOAT_EQ(ring->perc_virtual, 0.5f);
    Frames(60);
    EXPECT_NEAR(fill->fillAmount, 0.5f, 0.01f);

    StandStill();
    FramesUntil([&] { return open->Closed; }, 40);
    Frames(1);
    EXPECT_FLOAT_EQ(ring->perc_virtual, 1.0f);
    Frames(60);
    EXPECT_NEAR(fill->fillAmount, 1.0f, 0.01f);
    LevelLoad::CurrentLevel = 0;
    GameObject::DestroyImmediate(ringObject);
    LevelProgress_Circle::instance = nullptr;
}

}  // namespace
