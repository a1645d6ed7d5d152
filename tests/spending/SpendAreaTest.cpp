// Spend areas: the pull from a carrier standing in the volume (the deplete handshake, one
// item per DepleteRate, arrivals counting), stopping, saving by mode, DepleteAll, two areas
// taking turns on one carrier, build areas restored as built, upgrade areas replaying the
// saved steps.
#include "SpendFixtures.h"
#include "stations/Container_Grid.h"

REGISTER_COMPONENT(StationCarrier)
void StationCarrier::Reflect(TypeBuilder<StationCarrier>&) {}

namespace {

int Wanted(const SpendArea* area, ItemType type) {
    auto it = area->RequiredItems_dict.find(type);
    return it == area->RequiredItems_dict.end() ? 0 : it->second;
}

using Calls = std::vector<std::string>;

class SpendAreaTest : public SpendTest {};

TEST_F(SpendAreaTest, AStandingCarrierGivesOneItemPerDepleteRateAndTheLastArrivalFinishes) {
    SoldLog* sold = MakeSold();
    GameObject* next = GameObject::Create("NextArea");
    next->SetActive(false);
    BuildArea* area = MakeArea<BuildArea>({0, 0, 0}, sold);
    area->RequiredItems = {{ItemType::Bean_red, 5}};
    area->LinkedAreas = {next};
    Place(area);
    StationCarrier* player = MakeCarrier({6, 0, 0}, 10, true);
    Load(player, beanTmpl, 3);
    EXPECT_EQ(sold->calls, Calls{"Unlock(false)"});
    EXPECT_EQ(Shown(area->resourcePanel.Get(), ItemType::Bean_red), "5");

    Walk(player, {0, 0, 0});
    ASSERT_TRUE(area->IsEngaged(player));
    EXPECT_EQ(player->DepletesList.size(), 1u);
    Frames(30);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 3);  // standing, but the finger is down

    player->CallDepleteCallBack(true);
    Frames(5);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 3);
    Frames(1);  // DepleteRate after the finger lifted
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 2);
    EXPECT_TRUE(player->Isdepleting());
    Frames(6);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 1);
    Frames(6);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 0);
    Frames(30);
    EXPECT_EQ(Wanted(area, ItemType::Bean_red), 2);  // counted as they landed
    EXPECT_EQ(Shown(area->resourcePanel.Get(), ItemType::Bean_red), "2");
    EXPECT_FALSE(player->Isdepleting());  // the pull is over and let go of the carrier
    EXPECT_EQ(sold->calls, Calls{"Unlock(false)"});

    // A later visit with two more: the area finishes on the arrival of the second.
    Walk(player, {6, 0, 0});
    EXPECT_FALSE(area->IsEngaged(player));
    Load(player, beanTmpl, 2);
    Walk(player, {0, 0, 0});
    player->CallDepleteCallBack(true);
    FramesUntil([&] { return Wanted(area, ItemType::Bean_red) < 2; });
    EXPECT_EQ(Wanted(area, ItemType::Bean_red), 1);
    EXPECT_EQ(sold->calls, Calls{"Unlock(false)"});
    EXPECT_TRUE(area->gameObject()->ActiveSelf());
    FramesUntil([&] { return Wanted(area, ItemType::Bean_red) < 1; });
    EXPECT_EQ(sold->calls, (Calls{"Unlock(false)", "JustUnlocked"}));
    EXPECT_FALSE(area->gameObject()->ActiveSelf());
    EXPECT_TRUE(next->ActiveSelf());
    EXPECT_TRUE(player->DepletesList.empty());  // a finished area lets go of its carriers
}

TEST_F(SpendAreaTest, TouchingStopsThePullAtOnceAndItemsInFlightStillCount) {
    BuildArea* area = PlaceBuildArea({0, 0, 0}, MakeSold(), {{ItemType::Bean_red, 5}});
    StationCarrier* player = MakeCarrier({0, 0, 0}, 10, true);
    Load(player, beanTmpl, 5);
    ASSERT_TRUE(area->IsEngaged(player));

    player->CallDepleteCallBack(true);
    Frames(12);
    ASSERT_EQ(player->ItemCount(ItemType::Bean_red), 3);
    ASSERT_EQ(Wanted(area, ItemType::Bean_red), 5);  // both still in the air

    player->CallDepleteCallBack(false);
    EXPECT_FALSE(player->Isdepleting());
    Frames(60);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 3);
    EXPECT_EQ(Wanted(area, ItemType::Bean_red), 3);
    EXPECT_TRUE(area->IsEngaged(player));  // stopping is not leaving
}

TEST_F(SpendAreaTest, ACarrierThatStopsAndStartsAgainGivesOnlyWhatIsStillMissing) {
    SoldLog* sold = MakeSold();
    BuildArea* area = MakeArea<BuildArea>({0, 0, 0}, sold);
    area->RequiredItems = {{ItemType::Bean_red, 2}};
    Place(area);
    StationCarrier* player = MakeCarrier({0, 0, 0}, 10, true);
    Load(player, beanTmpl, 5);
    Frames(3);
    player->CallDepleteCallBack(true);
    Frames(7);  // one bean is on its way (its flight takes 12 frames)
    ASSERT_EQ(player->ItemCount(ItemType::Bean_red), 4);
    // A touch and a lift before it lands: the new pull counts the bean already flying in.
    player->CallDepleteCallBack(false);
    player->CallDepleteCallBack(true);
    Frames(60);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 3);  // the price and no more
    EXPECT_EQ(sold->calls, (Calls{"Unlock(false)", "JustUnlocked"}));
    EXPECT_EQ(Wanted(area, ItemType::Bean_red), 0);
}

TEST_F(SpendAreaTest, ARepeatedStartKeepsTheRunningPullAndItsRhythm) {
    BuildArea* area = PlaceBuildArea({0, 0, 0}, MakeSold(), {{ItemType::Bean_red, 5}});
    StationCarrier* worker = MakeCarrier({0, 0, 0});
    Load(worker, beanTmpl, 5);
    ASSERT_TRUE(area->IsEngaged(worker));

    worker->CallDepleteCallBack(true);
    Frames(3);
    const size_t running = Routines::RunningCount();
    worker->CallDepleteCallBack(true);  // a worker asking again while it stands there
    EXPECT_EQ(Routines::RunningCount(), running);
    Frames(3);
    EXPECT_EQ(worker->ItemCount(ItemType::Bean_red), 4);  // 0.1 s after the first request
    Frames(6);
    EXPECT_EQ(worker->ItemCount(ItemType::Bean_red), 3);
}

TEST_F(SpendAreaTest, ACarrierWithoutAutoDepleteIsIgnoredAndOnlyTheLastVolumeLeavingDisengages) {
    BuildArea* area = PlaceBuildArea({0, 0, 0}, MakeSold(), {{ItemType::Bean_red, 5}});
    StationCarrier* idle = MakeCarrier({0, 0, 0});
    idle->autoDeplete = false;
    Frames(3);
    EXPECT_FALSE(area->IsEngaged(idle));
    EXPECT_TRUE(idle->DepletesList.empty());

    // A body and a wider reach: one engagement, which lasts until both have left.
    StationCarrier* player = MakeCarrier({6, 0, 0}, 10, true);
    GameObject* reach = GameObject::Create("Reach", player->transform());
    auto* sphere = reach->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 1.0f;
    Walk(player, {0, 0, 0});
    EXPECT_EQ(player->DepletesList.size(), 1u);
    Walk(player, {1.6f, 0, 0});  // the body is out, the reach still in
    EXPECT_TRUE(area->IsEngaged(player));
    Walk(player, {6, 0, 0});
    EXPECT_FALSE(area->IsEngaged(player));
    EXPECT_TRUE(player->DepletesList.empty());
}

TEST_F(SpendAreaTest, AfterThePriceDepleteAllTakesEverythingElseWithoutCountingIt) {
    BuildArea* area = MakeArea<BuildArea>({0, 0, 0}, MakeSold());
    area->RequiredItems = {{ItemType::Bean_red, 5}};
    area->DepleteAll = true;
    Place(area);
    StationCarrier* player = MakeCarrier({0, 0, 0}, 10, true);
    Load(player, beanTmpl, 3);
    Load(player, brownTmpl, 1);
    Load(player, cupTmpl, 2);

    player->CallDepleteCallBack(true);
    Frames(18);  // the three red beans the price asks for come first
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 0);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_brown), 1);
    EXPECT_EQ(player->ItemCount(ItemType::Cup), 2);
    Frames(6);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_brown), 0);
    EXPECT_EQ(player->ItemCount(ItemType::Cup), 2);
    Frames(12);
    EXPECT_EQ(player->ItemCount(ItemType::Cup), 0);
    Frames(30);
    EXPECT_EQ(Wanted(area, ItemType::Bean_red), 2);
    EXPECT_EQ(area->RequiredItems_dict.size(), 1u);  // the rest vanished uncounted
    const auto& collected = area->ResourceCollectPoint->Children();
    EXPECT_TRUE(std::none_of(collected.begin(), collected.end(),
                             [](Transform* t) { return t->gameObject()->ActiveSelf(); }));
}

TEST_F(SpendAreaTest, APullTakesOnlyWhatTheCarrierStillHoldsWhenAnotherStationSharesIt) {
    BuildArea* area = PlaceBuildArea({0, 0, 0}, MakeSold(), {{ItemType::Bean_red, 5}});
    auto* intake = MakeStation<Container_Grid>({0, 0, 0});
    intake->DefaultMaxAmount = 10;
    intake->CellsCount = {2, 3, 2};
    intake->Size = {0.3f, 0.3f, 0.3f};
    Place(intake);
    StationCarrier* worker = MakeCarrier({0, 0, 0});
    Load(worker, beanTmpl, 3);
    ASSERT_TRUE(area->IsEngaged(worker));
    ASSERT_TRUE(intake->IsEngaged(worker));

    Log::Capture log;
    worker->CallDepleteCallBack(true);
    Frames(60);
    EXPECT_EQ(worker->ItemCount(ItemType::Bean_red), 0);
    EXPECT_EQ(intake->StackSize() + (5 - Wanted(area, ItemType::Bean_red)), 3);
    EXPECT_GT(intake->StackSize(), 0);
    EXPECT_FALSE(log.Contains("holds none")) << log.Lines().front().text;
}

// ---- two areas, one carrier ------------------------------------------------------------

class TurnTakingTest : public SpendAreaTest {
protected:
    BuildArea* beans = nullptr;
    BuildArea* cups = nullptr;
    StationCarrier* worker = nullptr;

    void SetUp() override {
        SpendAreaTest::SetUp();
        // The bean area engages the worker first, so it is first in the worker's list.
        beans = PlaceBuildArea({0, 0, 0}, MakeSold(), {{ItemType::Bean_red, 5}});
        worker = MakeCarrier({0.25f, 0, 0});
        Load(worker, beanTmpl, 3);
        Load(worker, cupTmpl, 2);
        cups = PlaceBuildArea({0.5f, 0, 0}, MakeSold(), {{ItemType::Cup, 3}}, SaveMode::None, kOtherAreaGuid);
        Frames(3);
    }
};

TEST_F(TurnTakingTest, TheFirstPullToWakeHoldsTheCarrierAndTheOtherWaitsItsTurn) {
    ASSERT_TRUE(beans->IsEngaged(worker));
    ASSERT_TRUE(cups->IsEngaged(worker));
    worker->CallDepleteCallBack(true);
    // The bean area was registered first, woke first and holds the carrier.
    Frames(18);
    EXPECT_EQ(worker->ItemCount(ItemType::Bean_red), 0);
    EXPECT_EQ(worker->ItemCount(ItemType::Cup), 2);
    Frames(5);
    EXPECT_EQ(worker->ItemCount(ItemType::Cup), 2);
    // Its pull ends one DepleteRate after its last item; the cup area takes over at once.
    const int waited = FramesUntil([&] { return worker->ItemCount(ItemType::Cup) < 2; }, 30);
    EXPECT_LE(waited, 2);
    Frames(6);
    EXPECT_EQ(worker->ItemCount(ItemType::Cup), 0);
    Frames(30);
    EXPECT_FALSE(worker->Isdepleting());
    EXPECT_EQ(Wanted(cups, ItemType::Cup), 1);
}

TEST_F(TurnTakingTest, StoppingAPullThatWaitsLeavesTheOtherAreasClaimAlone) {
    worker->CallDepleteCallBack(true);
    Frames(7);
    ASSERT_TRUE(worker->Isdepleting());
    ASSERT_EQ(worker->ItemCount(ItemType::Bean_red), 2);

    // Only the waiting cup pull is stopped (and started again): the bean area still holds
    // the carrier, so the cups wait for it instead of leaving alongside the beans.
    cups->StartDepletion(worker, false);
    EXPECT_TRUE(worker->Isdepleting());
    cups->StartDepletion(worker, true);
    Frames(11);
    EXPECT_EQ(worker->ItemCount(ItemType::Bean_red), 0);
    EXPECT_EQ(worker->ItemCount(ItemType::Cup), 2);
    FramesUntil([&] { return worker->ItemCount(ItemType::Cup) < 2; }, 30);
    EXPECT_EQ(worker->ItemCount(ItemType::Cup), 1);

    // Stopping the pull that holds the carrier frees it.
    cups->StartDepletion(worker, false);
    EXPECT_FALSE(worker->Isdepleting());
}

TEST_F(TurnTakingTest, AnAreaHiddenMidPullFreesTheCarrier) {
    worker->CallDepleteCallBack(true);
    Frames(7);
    ASSERT_TRUE(worker->Isdepleting());
    beans->gameObject()->SetActive(false);
    EXPECT_FALSE(beans->IsEngaged(worker));
    EXPECT_EQ(worker->DepletesList.size(), 1u);
    FramesUntil([&] { return worker->ItemCount(ItemType::Cup) < 2; }, 30);
    EXPECT_EQ(worker->ItemCount(ItemType::Cup), 1);
}

// ---- the pull from a holder that stands nowhere -----------------------------------------

TEST_F(SpendAreaTest, AManualPullCallsBackWhenItEndsAndIsNotTiedToTheVolume) {
    struct Done : Behaviour {
        int calls = 0;
        void Called() { ++calls; }
    };
    auto* done = GameObject::Create("Done")->AddComponent<Done>();
    UpgradeArea* order = MakeArea<UpgradeArea>({10, 0, 0}, MakeSold(), SaveMode::None, "", 0.1f, false);
    Place(order);
    order->Initialize({{ItemType::Cup, 2}}, 0);
    auto* shelf = MakeStation<Container_Grid>({0, 0, 0}, ItemType::Cup);
    shelf->DefaultMaxAmount = 4;
    shelf->CellsCount = {2, 1, 2};
    shelf->Size = {0.3f, 0.3f, 0.3f};
    Place(shelf);
    Frames(1);
    for (int i = 0; i < 3; ++i) shelf->PutItem(cupTmpl->Create(nullptr, Vec3::Zero()));
    Frames(14);

    order->ManualDepletion(shelf, Delegate<>(done, &Done::Called));
    EXPECT_TRUE(order->CurrentCarriers.empty());
    Frames(12);
    EXPECT_EQ(shelf->StackSize(), 1);
    EXPECT_EQ(done->calls, 0);
    Frames(6);
    EXPECT_EQ(done->calls, 1);
}

// ---- saving ----------------------------------------------------------------------------

TEST_F(SpendAreaTest, RemainingCountsAreSavedWithTheEventOfTheirModeAndComeBack) {
    const std::string key = kAreaGuid;
    struct Case {
        SaveMode mode;
        bool onTemporary;  // written by the ordinary save event
        bool onPermanent;  // written by the permanent one
    };
    const Case cases[] = {{SaveMode::None, false, false},
                          {SaveMode::Temporary, true, false},
                          {SaveMode::Permanant, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.mode));
        Prefs::DeleteAll();
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
        BuildArea* area =
            PlaceBuildArea({0, 0, 0}, MakeSold(), {{ItemType::Bean_red, 5}, {ItemType::Cup, 2}}, c.mode);
        StationCarrier* player = MakeCarrier({0, 0, 0}, 10, true);
        Load(player, beanTmpl, 2);
        Load(player, cupTmpl, 2);
        player->CallDepleteCallBack(true);
        Frames(60);
        ASSERT_EQ(Wanted(area, ItemType::Bean_red), 3);
        ASSERT_FALSE(area->RequiredItems_dict.count(ItemType::Cup) && Wanted(area, ItemType::Cup) > 0);

        LevelLoad::OnSaveData.Raise();
        EXPECT_EQ(Prefs::HasKey(key + "Bean_red"), c.onTemporary);
        LevelLoad::OnPermanantSaveData.Raise();
        EXPECT_EQ(Prefs::HasKey(key + "Bean_red"), c.onTemporary || c.onPermanent);
        if (c.mode != SaveMode::None) {
            EXPECT_EQ(Prefs::GetInt(key + "Bean_red"), 3);
            EXPECT_EQ(Prefs::GetInt(key + "Cup"), 0);
        }

        // The next run: a saved 0 drops that type, the rest is asked for as saved.
        GameObject::DestroyImmediate(area->gameObject());
        GameObject::DestroyImmediate(player->gameObject());
        BuildArea* again =
            PlaceBuildArea({0, 0, 0}, MakeSold(), {{ItemType::Bean_red, 5}, {ItemType::Cup, 2}}, c.mode);
        Frames(1);
        if (c.mode == SaveMode::None) {
            EXPECT_EQ(again->RequiredItems_dict, (std::map<ItemType, int>{{ItemType::Bean_red, 5}, {ItemType::Cup, 2}}));
        } else {
            EXPECT_EQ(again->RequiredItems_dict, (std::map<ItemType, int>{{ItemType::Bean_red, 3}}));
            EXPECT_EQ(Shown(again->resourcePanel.Get(), ItemType::Bean_red), "3");
            EXPECT_EQ(Shown(again->resourcePanel.Get(), ItemType::Cup), "-");
        }
        GameObject::DestroyImmediate(again->gameObject());
    }
}

TEST_F(SpendAreaTest, ABuildAreaSavedAsBuiltRestoresItsTargetQuietly) {
    for (const bool built : {false, true}) {
        SCOPED_TRACE(built ? "built" : "not built");
        Prefs::DeleteAll();
        if (built) Prefs::SetBool(kAreaGuid, true);
        SoldLog* sold = MakeSold();
        GameObject* next = GameObject::Create("NextArea");
        next->SetActive(false);
        BuildArea* area = MakeArea<BuildArea>({0, 0, 0}, sold, SaveMode::Temporary);
        area->RequiredItems = {{ItemType::Bean_red, 5}};
        area->LinkedAreas = {next};
        Place(area);
        Frames(1);
        EXPECT_EQ(area->gameObject()->ActiveSelf(), !built);
        EXPECT_EQ(area->resourcePanel->gameObject()->ActiveSelf(), !built);
        EXPECT_EQ(sold->calls, Calls{built ? "Unlock(true)" : "Unlock(false)"});
        EXPECT_EQ(next->ActiveSelf(), built);
        GameObject::DestroyImmediate(area->gameObject());
    }
}

TEST_F(SpendAreaTest, TwoCarriersAtOnceGiveOnlyThePriceAndTheFlagIsWrittenOnce) {
    SoldLog* sold = MakeSold();
    BuildArea* area = MakeArea<BuildArea>({0, 0, 0}, sold, SaveMode::Temporary);
    area->RequiredItems = {{ItemType::Bean_red, 2}};
    Place(area);
    // A collect point beside the area: items still flying when it hides keep flying.
    area->ResourceCollectPoint->SetParent(nullptr, true);
    // Two workers asking at once: the beans already on their way count, so the price of two
    // leaves the carriers once and the rest stay where they are, nothing vanishing as surplus.
    StationCarrier* first = MakeCarrier({-0.3f, 0, 0});
    StationCarrier* second = MakeCarrier({0.3f, 0, 0});
    Load(first, beanTmpl, 2);
    Load(second, beanTmpl, 2);
    first->CallDepleteCallBack(true);
    second->CallDepleteCallBack(true);
    Frames(12);
    ASSERT_EQ(first->ItemCount(ItemType::Bean_red) + second->ItemCount(ItemType::Bean_red), 2);
    Frames(60);
    EXPECT_EQ(first->ItemCount(ItemType::Bean_red) + second->ItemCount(ItemType::Bean_red), 2);
    EXPECT_EQ(sold->calls, (Calls{"Unlock(false)", "JustUnlocked"}));
    EXPECT_EQ(Wanted(area, ItemType::Bean_red), 0);
    EXPECT_TRUE(Prefs::GetBool(kAreaGuid));
    const auto& landed = area->ResourceCollectPoint->Children();
    EXPECT_TRUE(std::none_of(landed.begin(), landed.end(), [](Transform* t) { return t->gameObject()->ActiveSelf(); }));

    // Its save left with it: the counts of a finished area are never written again.
    LevelLoad::OnSaveData.Raise();
    EXPECT_FALSE(Prefs::HasKey(std::string(kAreaGuid) + "Bean_red"));
}

// ---- upgrade areas ---------------------------------------------------------------------

class UpgradeAreaTest : public SpendAreaTest {
protected:
    // A building of three steps (2, 3 and 4 red beans) and its saving upgrade area.
    SteppedBuilding* Building(SaveMode mode = SaveMode::Permanant) {
        GameObject* go = GameObject::Create("Building");
        auto* b = go->AddComponent<SteppedBuilding>();
        b->LevelCap = 3;
        b->UpgradeCosts = {{{{ItemType::Bean_red, 2}}}, {{{ItemType::Bean_red, 3}}}, {{{ItemType::Bean_red, 4}}}};
        UpgradeArea* area = MakeArea<UpgradeArea>({0, 0, 0}, b, mode);
        area->gameObject()->SetActive(false);
        Place(area);
        b->Area = area;
        return b;
    }
};

TEST_F(UpgradeAreaTest, ArmingLevelZeroReplaysTheSavedStepsUpToTheFirstNotDone) {
    Prefs::SetBool(std::string(kAreaGuid) + "0", true);
    Prefs::SetBool(std::string(kAreaGuid) + "1", true);
    SteppedBuilding* b = Building();
    b->InitLevelingSystem();
    UpgradeArea* area = b->Area.Get();
    EXPECT_EQ(b->levels, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(b->CurrentLevel, 2);
    EXPECT_TRUE(area->gameObject()->ActiveSelf());
    EXPECT_EQ(area->UpgradeLevel, 2);
    EXPECT_EQ(area->SaveKey(), std::string(kAreaGuid) + "2");
    EXPECT_EQ(area->RequiredItems_dict, (std::map<ItemType, int>{{ItemType::Bean_red, 4}}));
    EXPECT_EQ(Shown(area->resourcePanel.Get(), ItemType::Bean_red), "4");
    EXPECT_TRUE(LevelLoad::OnPermanantSaveData.Contains(Delegate<>(area, &SpendArea::SaveData)));
}

TEST_F(UpgradeAreaTest, PayingTheLastStepRaisesTheLevelAndHidesTheAreaAtTheCap) {
    Prefs::SetBool(std::string(kAreaGuid) + "0", true);
    Prefs::SetBool(std::string(kAreaGuid) + "1", true);
    SteppedBuilding* b = Building();
    b->InitLevelingSystem();
    UpgradeArea* area = b->Area.Get();
    struct Collected : Behaviour {
        std::vector<ItemType> types;
        void Got(ItemType t) { types.push_back(t); }
    };
    auto* collected = GameObject::Create("Collected")->AddComponent<Collected>();
    area->OnItemCollect.Add(collected, &Collected::Got);
    Frames(1);

    StationCarrier* player = MakeCarrier({0, 0, 0}, 10, true);
    Load(player, beanTmpl, 4);
    player->CallDepleteCallBack(true);
    Frames(60);
    EXPECT_EQ(b->CurrentLevel, 3);
    EXPECT_EQ(b->levels.back(), 3);
    EXPECT_FALSE(area->gameObject()->ActiveSelf());
    EXPECT_TRUE(Prefs::GetBool(std::string(kAreaGuid) + "2"));
    EXPECT_EQ(collected->types.size(), 4u);
    EXPECT_FALSE(LevelLoad::OnPermanantSaveData.Contains(Delegate<>(area, &SpendArea::SaveData)));

    // At the cap there is nothing more to buy: no level 4 is read from the level arrays.
    b->Upgrade(true);
    EXPECT_EQ(b->CurrentLevel, 3);
    EXPECT_EQ(b->levels.size(), 4u);
}

TEST_F(UpgradeAreaTest, AStepIsAskedForAgainAfterItIsPaidAndAnAreaThatDoesNotSaveNeverReplays) {
    // Saved flags mean nothing to an area that does not save.
    Prefs::SetBool(std::string(kAreaGuid) + "0", true);
    SteppedBuilding* b = Building(SaveMode::None);
    b->InitLevelingSystem();
    EXPECT_EQ(b->CurrentLevel, 0);
    UpgradeArea* area = b->Area.Get();
    Frames(1);

    StationCarrier* player = MakeCarrier({0, 0, 0}, 10, true);
    Load(player, beanTmpl, 2);
    player->CallDepleteCallBack(true);
    Frames(60);
    EXPECT_EQ(b->CurrentLevel, 1);
    EXPECT_TRUE(area->gameObject()->ActiveSelf());
    EXPECT_EQ(area->UpgradeLevel, 1);
    EXPECT_EQ(area->RequiredItems_dict, (std::map<ItemType, int>{{ItemType::Bean_red, 3}}));
    EXPECT_EQ(Shown(area->resourcePanel.Get(), ItemType::Bean_red), "3");
    // Finishing let go of the player; walking in again engages it for the next step.
    EXPECT_FALSE(area->IsEngaged(player));
    Walk(player, {6, 0, 0});
    Load(player, beanTmpl, 3);
    Walk(player, {0, 0, 0});
    player->CallDepleteCallBack(true);
    Frames(60);
    EXPECT_EQ(b->CurrentLevel, 2);
}

}  // namespace
