// The worker station: the bar that fills while the player stands on it and drains when they
// step off, opening and closing the shop, and the station as a tutorial step.
#include <string>
#include <vector>

#include "WorkerFixtures.h"

namespace {

// Moves a player body between the shop's own spot at the origin and a point 6 m away, runs frames,
// and reads the bar, the panel and the recorded open and close events. A move only sets the
// position, so frames must follow before the station can react to it. The tutorial fixture further
// down builds on the same shop, adds a camera rig and counters for the step's start and
// completion, and prepares the station as a step before each test.
class WorkerStationTest : public WorkerTest {
protected:
    static constexpr int kOpenFrames = 72;  // 1.2 s at 60 frames a second

    Shop shop;
    GameObject* player = nullptr;
    std::vector<bool> panelEvents;

    void SetUp() override {
        WorkerTest::SetUp();
        Worker* tmpl = WorkerTemplate();
        // The 1.2 s here is what kOpenFrames counts out, so the two must change together. The 60
        // is the opening wallet that the tutorial tests reckon from.
        shop = MakeShop({0, 0, 0}, {tmpl, tmpl, tmpl, tmpl}, 1.2f, 60);
        Open(shop);
        Frames(1);
        // Subscribed after the shop has been opened and has run a frame, so panelEvents holds only
        // what a test itself causes.
        shop.hud->OnOpenPanel.Add(Delegate<bool>::Bind(nullptr, [this](bool open) { panelEvents.push_back(open); }));
        player = PlayerBody({6, 0, 0});
        Frames(1);
    }
    void StepOn() { Move({0, 0, 0}); }
    void StepOff() { Move({6, 0, 0}); }
    void Move(Vec3 at) { player->transform()->SetPosition(at); }
    bool ShopShown() const { return shop.panel->gameObject()->ActiveSelf(); }
    float Fill() const { return shop.bar->fillAmount; }
};

TEST_F(WorkerStationTest, TheBarFillsWhileStandingDrainsWhenSteppingOffAndContinuesOnReentry) {
    StepOn();
    Frames(kOpenFrames / 2);
    EXPECT_NEAR(Fill(), 0.5f, 0.02f);
    StepOff();
    Frames(kOpenFrames / 4);
    EXPECT_NEAR(Fill(), 0.25f, 0.02f) << "drains at the pace it fills";
    StepOn();
    // The bar stands at about 0.25, so 54 of the 72 frames are still to go. Running 52 must leave
    // the shop shut, and the 3 after that carry it past the end.
    Frames(kOpenFrames * 3 / 4 - 2);
    EXPECT_FALSE(ShopShown());
    EXPECT_TRUE(panelEvents.empty());
    Frames(3);
    EXPECT_TRUE(ShopShown()) << "another three quarters of OpenDuration open the shop";
    EXPECT_EQ(Fill(), 1.0f);
    EXPECT_EQ(panelEvents, std::vector<bool>{true});
    EXPECT_TRUE(shop.panel->Anim->IsPlaying("WorkerPanel_open"));
    Frames(60);
    EXPECT_EQ(panelEvents.size(), 1u) << "an open shop is opened once";
}

TEST_F(WorkerStationTest, AfterClosingTheBarStaysEmptyUntilThePlayerStepsOffAndOnAgain) {
    StepOn();
    ASSERT_TRUE(FramesUntil([&] { return ShopShown(); }, kOpenFrames + 2));
    shop.hud->OpenWorkerMenu(false);
    EXPECT_EQ(panelEvents, (std::vector<bool>{true, false}));
    EXPECT_EQ(Fill(), 0.0f);
    EXPECT_TRUE(shop.panel->Anim->IsPlaying("WorkerPanel_close"));
    Frames(kOpenFrames * 2);
    EXPECT_EQ(Fill(), 0.0f) << "still standing there, the bar stays empty";
    EXPECT_FALSE(ShopShown()) << "the close clip hides the panel when it ends";

    StepOff();
    // The station has to see the player gone for the next step to count as a new entry; moving
    // away and back with no frame between would go unnoticed.
    Frames(2);
    StepOn();
    Frames(kOpenFrames / 2);
    EXPECT_NEAR(Fill(), 0.5f, 0.02f) << "a fresh fill starts from 0";
    ASSERT_TRUE(FramesUntil([&] { return ShopShown(); }, kOpenFrames));
    EXPECT_EQ(panelEvents, (std::vector<bool>{true, false, true}));
}

TEST_F(WorkerStationTest, OnlyThePlayerFillsTheBar) {
    GameObject* other = PlayerBody({6, 0, 0});
    // Only the tag sets this body apart from the player's, so the tag alone can explain an empty
    // bar.
    other->SetTag("Untagged");
    other->transform()->SetPosition({0, 0, 0});
    Frames(kOpenFrames + 10);
    EXPECT_EQ(Fill(), 0.0f);
    EXPECT_FALSE(ShopShown());
}

// ---------------------------------------------------------------- the tutorial step

class WorkerStationStepTest : public WorkerStationTest {
protected:
    int starts = 0, completes = 0;
    CameraFocusManager* focus = nullptr;

    void SetUp() override {
        WorkerStationTest::SetUp();
        GameObject* rig = GameObject::Create("CameraRig");
        rig->AddComponent<CameraController>();
        focus = rig->AddComponent<CameraFocusManager>();
        focus->FocusDuration = 2;
        shop.station->OnTutorialStart.Add(Delegate<>::Bind(nullptr, [this] { ++starts; }));
        shop.station->OnTutorialComplete.Add(Delegate<>::Bind(nullptr, [this] { ++completes; }));
        // Called after the listeners are in place. It switches off the glow and the collider,
        // which is the state each test below starts from.
        shop.station->TutorialPrepare();
    }
};

TEST_F(WorkerStationStepTest, BeforeItsTurnTheStationIsDarkAndStandingOnItOpensNothing) {
    EXPECT_FALSE(shop.glow->ActiveSelf());
    EXPECT_FALSE(shop.station->col->Enabled());
    StepOn();
    Frames(kOpenFrames + 10);
    EXPECT_EQ(Fill(), 0.0f);
    EXPECT_FALSE(ShopShown());
}

TEST_F(WorkerStationStepTest, ItBeginsWhenTheWalletHoldsTheAmountAndIsDoneWhenTheShopItOpenedIsClosed) {
    shop.station->OnTutorialTargeted();
    EXPECT_EQ(starts, 0) << "60 in the wallet, 100 needed";
    shop.hud->AddCash(30);
    EXPECT_EQ(starts, 0);
    // 60 + 30 + 10 is exactly 100, so reaching the amount is enough; it need not be exceeded.
    shop.hud->AddCash(10);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(shop.glow->ActiveSelf());
    EXPECT_TRUE(shop.station->col->Enabled());
    EXPECT_EQ(focus->Controller->Target.Get(), shop.glow->transform()) << "the camera shows the station";
    shop.hud->AddCash(50);
    EXPECT_EQ(starts, 1) << "begins once";
    EXPECT_EQ(shop.station->BasePoint(), shop.glow->transform()->Position());
    EXPECT_EQ(shop.station->PointerAreaSize(), Vec2(3, 3));

    // The focus lasts 2 s, or 120 frames; the other 10 are margin.
    Frames(130);  // the camera comes back
    StepOn();
    ASSERT_TRUE(FramesUntil([&] { return ShopShown(); }, kOpenFrames + 2));
    EXPECT_EQ(completes, 0) << "done only once the shop is closed again";
    shop.hud->OpenWorkerMenu(false);
    EXPECT_EQ(completes, 1);

    StepOff();
    Frames(2);
    StepOn();
    ASSERT_TRUE(FramesUntil([&] { return ShopShown(); }, kOpenFrames + 2));
    shop.hud->OpenWorkerMenu(false);
    EXPECT_EQ(completes, 1) << "later visits are no longer the step";
}

TEST_F(WorkerStationStepTest, TargetedWithEnoughCashItBeginsAtOnce) {
    // The wallet reaches 100 before the station is targeted, so the start has to come from the
    // targeting call and not from a change in cash.
    shop.hud->AddCash(40);
    shop.station->OnTutorialTargeted();
    EXPECT_EQ(starts, 1);
    shop.hud->AddCash(5);
    EXPECT_EQ(starts, 1);
}

}  // namespace
