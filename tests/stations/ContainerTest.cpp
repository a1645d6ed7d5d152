// Containers: the transfer from a carrier standing in the trigger volume (start/stop
// handshake, one routine per carrier, leaving), capacity, the label and the warning, the
// saved count, layered disks and placed slots.
#include "StationFixtures.h"
#include "stations/Container_Grid.h"
#include "stations/Container_Grid_Layer.h"
#include "stations/Container_PreDefiend.h"
#include "platform/render/RenderService.h"

REGISTER_COMPONENT(StationCarrier)
void StationCarrier::Reflect(TypeBuilder<StationCarrier>&) {}

namespace {

const std::string kBeanKey = std::string(kFactoryGuid) + "_Container_Bean_red";

class ContainerTest : public StationsTest {
protected:
    // Counts OnItemContain.
    class Landings : public Behaviour {
    public:
        int count = 0;
        void Landed() { ++count; }
    };
    Landings* landings = nullptr;

    void SetUp() override {
        StationsTest::SetUp();
        landings = GameObject::Create("Landings")->AddComponent<Landings>();
    }

    // A grid intake at the origin: 10 slots in 2 x 3 x 2 cells of 0.3, 0.1 s per item.
    Container_Grid* Intake(int capacity = 10, ItemType type = ItemType::Bean_red) {
        auto* c = MakeStation<Container_Grid>({0, 0, 0}, type);
        c->DefaultMaxAmount = capacity;
        c->CellsCount = {2, 3, 2};
        c->Size = {0.3f, 0.3f, 0.3f};
        Place(c);
        c->OnItemContain.Add(landings, &Landings::Landed);
        Frames(1);  // Start: restore and label
        return c;
    }
    // Walks the carrier to `to` and gives physics a few steps to notice.
    static void Walk(Carrier* carrier, Vec3 to) {
        carrier->transform()->SetPosition(to);
        Frames(3);
    }
    static Collider* Body(Carrier* carrier) { return carrier->GetComponent<Collider>(); }
    // The world labels a frame draws now, as the renderer gets them.
    static std::vector<std::string> DrawnLabels() {
        RenderFrame frame;
        RenderService::Get().Gather(frame, 0);
        std::vector<std::string> texts;
        for (const WorldTextDraw& label : frame.labels) texts.push_back(label.text);
        return texts;
    }
    using Texts = std::vector<std::string>;
};

TEST_F(ContainerTest, AStandingCarrierUnloadsOneItemPerDepleteRateBetweenStartAndStop) {
    Container_Grid* c = Intake();
    StationCarrier* w = MakeCarrier({5, 0, 0});
    Load(w, beanTmpl, 4);
    EXPECT_FALSE(c->IsEngaged(w));

    Walk(w, {0, 0, 0});
    ASSERT_TRUE(c->IsEngaged(w));
    EXPECT_EQ(w->DepletesList.size(), 1u);
    Frames(30);
    EXPECT_EQ(c->StackSize(), 0);  // engaged, but nobody asked yet

    w->CallDepleteCallBack(true);
    Frames(5);
    EXPECT_EQ(c->StackSize(), 0);
    Frames(1);  // 0.1 s
    EXPECT_EQ(c->StackSize(), 1);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 3);
    Frames(6);
    EXPECT_EQ(c->StackSize(), 2);

    w->CallDepleteCallBack(false);
    Frames(30);
    EXPECT_EQ(c->StackSize(), 2);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 2);
    EXPECT_TRUE(c->IsEngaged(w));  // stopping is not leaving

    w->CallDepleteCallBack(true);
    Log::Capture log;
    Frames(12 + 60);  // two more, then an empty carrier: the routine idles quietly
    EXPECT_EQ(c->StackSize(), 4);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(landings->count, 4);

    // Each bean flew into its own cell of the container.
    for (int i = 0; i < 4; ++i) {
        Item* bean = c->ContainedItems[size_t(i)].Get();
        EXPECT_EQ(bean->transform()->Parent(), c->transform());
        EXPECT_VEC_NEAR(bean->transform()->LocalPosition(), c->Space.GetPos(i));
        EXPECT_FALSE(bean->Col->Enabled());
    }

    // More beans later: the idle routine goes on by itself.
    Load(w, beanTmpl, 1);
    Frames(1);
    EXPECT_EQ(c->StackSize(), 5);
}

TEST_F(ContainerTest, ARepeatedStartKeepsTheRunningRoutineAndItsWait) {
    Container_Grid* c = Intake();
    StationCarrier* w = MakeCarrier({0, 0, 0});
    Load(w, beanTmpl, 6);
    ASSERT_TRUE(c->IsEngaged(w));

    w->CallDepleteCallBack(true);
    const RoutineHandle first = c->CurrentCarriers.at(0).routine;
    ASSERT_TRUE(first.IsRunning());
    Frames(3);
    const size_t running = Routines::RunningCount();
    w->CallDepleteCallBack(true);  // a worker asks again while standing there
    EXPECT_EQ(Routines::RunningCount(), running);
    EXPECT_EQ(c->CurrentCarriers.at(0).routine, first);
    Frames(3);
    EXPECT_EQ(c->StackSize(), 1);  // 0.1 s after the first request, not after the second

    // A worker that keeps repeating its request while it stands there unloads at the plain rate.
    for (int again = 0; again < 2; ++again) {
        w->CallDepleteCallBack(true);
        Frames(6);
    }
    EXPECT_EQ(c->StackSize(), 3);

    // One stop ends everything: no routine was left behind untracked.
    w->CallDepleteCallBack(false);
    Frames(60);
    EXPECT_EQ(c->StackSize(), 3);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 3);
}

TEST_F(ContainerTest, LeavingTheVolumeDisengagesAndStopsTheTransfer) {
    Container_Grid* c = Intake();
    StationCarrier* w = MakeCarrier({0, 0, 0});
    Load(w, beanTmpl, 5);
    w->CallDepleteCallBack(true);
    Frames(6);
    ASSERT_EQ(c->StackSize(), 1);

    Walk(w, {5, 0, 0});
    EXPECT_FALSE(c->IsEngaged(w));
    EXPECT_TRUE(w->DepletesList.empty());
    Frames(60);
    EXPECT_EQ(c->StackSize(), 1);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 4);

    // Coming back engages afresh, without a transfer until the next start.
    Walk(w, {0, 0, 0});
    EXPECT_TRUE(c->IsEngaged(w));
    EXPECT_EQ(w->DepletesList.size(), 1u);
    Frames(30);
    EXPECT_EQ(c->StackSize(), 1);
}

TEST_F(ContainerTest, AWorkerWithoutAutoDepleteWalksThroughWithoutUnloading) {
    Container_Grid* c = Intake();
    StationCarrier* w = MakeCarrier({5, 0, 0});
    w->autoDeplete = false;
    Load(w, beanTmpl, 3);
    Walk(w, {0, 0, 0});
    EXPECT_FALSE(c->IsEngaged(w));
    EXPECT_TRUE(w->DepletesList.empty());
    w->CallDepleteCallBack(true);
    Frames(60);
    EXPECT_EQ(c->StackSize(), 0);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 3);
}

TEST_F(ContainerTest, OnlyItsOwnTypeIsTakenAndAFullContainerWaitsForRoom) {
    Container_Grid* c = Intake(2);
    StationCarrier* w = MakeCarrier({0, 0, 0});
    Load(w, beanTmpl, 4);
    Load(w, brownTmpl, 2);
    w->CallDepleteCallBack(true);
    Frames(120);
    EXPECT_EQ(c->StackSize(), 2);
    EXPECT_FALSE(c->HasSpace());
    EXPECT_FLOAT_EQ(c->FillPortion(), 1.0f);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 2);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_brown), 2);

    // A consumer takes the top bean: the waiting routine fills the gap within the frame.
    Item* top = c->ContainedItems.back().Get();
    EXPECT_EQ(c->GetItem(), top);
    EXPECT_EQ(c->StackSize(), 1);
    Frames(1);
    EXPECT_EQ(c->StackSize(), 2);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 1);
}

TEST_F(ContainerTest, AsAHolderItAnswersForItsOwnTypeOnly) {
    Container_Grid* c = Intake(5, ItemType::Cup);
    c->PutItem(cupTmpl->Create(c->transform(), {3, 0, 0}));
    IItemContainer* holder = c;
    EXPECT_EQ(holder->ItemCount(ItemType::Cup), 1);
    EXPECT_EQ(holder->ItemCount(ItemType::Bean_red), 0);
    EXPECT_TRUE(holder->HasItemType(ItemType::Cup));
    EXPECT_FALSE(holder->HasItemType(ItemType::Bean_brown));
    EXPECT_EQ(holder->GetItem(ItemType::Bean_brown), nullptr);
    EXPECT_FALSE(holder->IsPlayer());
    EXPECT_TRUE(holder->AutoDeplete());
    holder->SetIsdepleting(true);
    EXPECT_FALSE(holder->Isdepleting());
    EXPECT_VEC_NEAR(holder->BasePos(), c->transform()->Position());
    EXPECT_NE(holder->GetItem(ItemType::Cup), nullptr);
    EXPECT_FALSE(c->HasItem());

    Log::Capture log;
    EXPECT_EQ(c->GetItem(), nullptr);  // callers check HasItem; a slip is one error, no crash
    EXPECT_EQ(log.Count("empty container"), 1);
}

TEST_F(ContainerTest, LabelAndWarningFollowTheCountAndThePlayer) {
    Container_Grid* c = Intake(10);
    EXPECT_EQ(c->CounterText(), "0/10");
    EXPECT_TRUE(c->EmptyWarning->ActiveSelf());
    EXPECT_EQ(DrawnLabels(), Texts{});

    // Far from the volume: the trigger callbacks below are the only ones it gets.
    StationCarrier* player = MakeCarrier({50, 0, 0}, 10, true);
    Load(player, beanTmpl, 1);
    c->OnTriggerEnter(Body(player));
    EXPECT_TRUE(c->HasPlayer);
    EXPECT_EQ(DrawnLabels(), Texts{});  // nothing to count yet

    player->CallDepleteCallBack(true);
    Frames(6);
    EXPECT_EQ(c->StackSize(), 1);
    EXPECT_EQ(DrawnLabels(), Texts{});  // the label comes up when the bean lands
    Frames(13);
    EXPECT_EQ(DrawnLabels(), Texts{"1/10"});
    EXPECT_FALSE(c->EmptyWarning->ActiveSelf());

    // Leaving keeps the label up for one more second.
    c->OnTriggerExit(Body(player));
    EXPECT_FALSE(c->HasPlayer);
    EXPECT_TRUE(c->IsInvoking("DeactiveCounter"));
    Frames(59);
    EXPECT_EQ(DrawnLabels(), Texts{"1/10"});
    Frames(1);
    EXPECT_EQ(DrawnLabels(), Texts{});

    // Coming back within that second cancels the hiding.
    c->OnTriggerEnter(Body(player));
    EXPECT_EQ(DrawnLabels(), Texts{"1/10"});
    c->OnTriggerExit(Body(player));
    Frames(30);
    c->OnTriggerEnter(Body(player));
    EXPECT_FALSE(c->IsInvoking("DeactiveCounter"));
    Frames(60);
    EXPECT_EQ(DrawnLabels(), Texts{"1/10"});

    // A worker never brings the label up.
    c->OnTriggerExit(Body(player));
    Frames(60);
    StationCarrier* worker = MakeCarrier({-50, 0, 0});
    c->OnTriggerEnter(Body(worker));
    EXPECT_EQ(DrawnLabels(), Texts{});

    // Emptied by a consumer: the warning is back, and the player sees the new count.
    c->GetItem();
    EXPECT_TRUE(c->EmptyWarning->ActiveSelf());
    c->OnTriggerEnter(Body(player));
    c->PutItem(beanTmpl->Create(nullptr, Vec3::Zero()));
    Frames(14);
    EXPECT_EQ(DrawnLabels(), Texts{"1/10"});
    c->GetItem();
    c->PutItem(beanTmpl->Create(nullptr, Vec3::Zero()));
    c->PutItem(beanTmpl->Create(nullptr, Vec3::Zero()));
    Frames(14);
    EXPECT_EQ(DrawnLabels(), Texts{"2/10"});
}

TEST_F(ContainerTest, ACarrierWithTwoVolumesLeavesWhenTheLastOneDoes) {
    Container_Grid* c = Intake();
    StationCarrier* player = MakeCarrier({50, 0, 0}, 10, true);
    auto* reach = player->gameObject()->AddComponent<SphereCollider>();
    reach->isTrigger = true;
    c->OnTriggerEnter(Body(player));
    c->OnTriggerEnter(reach);
    EXPECT_EQ(player->DepletesList.size(), 1u);
    c->OnTriggerExit(reach);
    EXPECT_TRUE(c->IsEngaged(player));
    EXPECT_TRUE(c->HasPlayer);
    c->OnTriggerExit(Body(player));
    EXPECT_FALSE(c->IsEngaged(player));
    EXPECT_TRUE(player->DepletesList.empty());
}

TEST_F(ContainerTest, ACarrierThatVanishesInsideOrAContainerSwitchedOffLetsGo) {
    Container_Grid* c = Intake();
    StationCarrier* player = MakeCarrier({0, 0, 0}, 10, true);
    Frames(3);
    ASSERT_TRUE(c->IsEngaged(player));
    ASSERT_TRUE(c->HasPlayer);
    player->CallDepleteCallBack(true);
    GameObject::Destroy(player->gameObject());
    Frames(3);
    EXPECT_TRUE(c->CurrentCarriers.empty());
    EXPECT_FALSE(c->HasPlayer);

    // Switched off, the container hears no exits: it lets go of everyone itself.
    StationCarrier* w = MakeCarrier({0, 0, 0});
    Frames(3);
    ASSERT_TRUE(c->IsEngaged(w));
    c->gameObject()->SetActive(false);
    EXPECT_TRUE(c->CurrentCarriers.empty());
    EXPECT_TRUE(w->DepletesList.empty());
    Log::Capture log;
    w->CallDepleteCallBack(true);  // reaches nobody
    c->gameObject()->SetActive(true);
    Frames(3);
    EXPECT_TRUE(c->IsEngaged(w));  // still standing there: engaged again
    EXPECT_TRUE(log.Lines().empty());
}

// ---- saved count -----------------------------------------------------------------------

TEST_F(ContainerTest, TheCountIsSavedUnderTheOwnersGuidAndTypeWithFlightsIncluded) {
    Container_Grid* beans = Intake();
    auto* cups = MakeStation<Container_Grid>({8, 0, 0}, ItemType::Cup);  // same owner guid
    cups->DefaultMaxAmount = 4;
    cups->CellsCount = {2, 2, 1};
    Place(cups);
    Frames(1);
    for (int i = 0; i < 3; ++i) beans->PutItem(beanTmpl->Create(beans->transform(), {3, 0, 0}));
    cups->PutItem(cupTmpl->Create(cups->transform(), {3, 0, 0}));
    LevelLoad::OnSaveData.Raise();  // the beans are still in the air
    EXPECT_EQ(Prefs::All(), (std::vector<std::pair<std::string, int>>{
                                {kBeanKey, 3}, {std::string(kFactoryGuid) + "_Container_Cup", 1}}));
}

TEST_F(ContainerTest, ASavedCountComesBackAtOnceInTheFirstCells) {
    Prefs::SetInt(kBeanKey, 5);
    Container_Grid* c = Intake();
    ASSERT_EQ(c->StackSize(), 5);
    for (int i = 0; i < 5; ++i) {
        Item* bean = c->ContainedItems[size_t(i)].Get();
        EXPECT_EQ(bean->Type, ItemType::Bean_red);
        EXPECT_EQ(bean->transform()->Parent(), c->transform());
        EXPECT_VEC_NEAR(bean->transform()->LocalPosition(), c->Space.GetPos(i));
        EXPECT_FALSE(bean->Col->Enabled());
        EXPECT_TRUE(bean->rb->isKinematic);
        EXPECT_FALSE(bean->CurrentGo.IsRunning());
    }
    EXPECT_EQ(landings->count, 0);  // restored, not delivered
    EXPECT_EQ(c->CounterText(), "5/10");
    EXPECT_FALSE(c->EmptyWarning->ActiveSelf());
}

TEST_F(ContainerTest, WithoutAGuidOnItsOwnerItSaysSoOnceAndKeepsNothing) {
    Prefs::SetInt("_Container_Bean_red", 4);
    Log::Capture log;
    auto* c = MakeStation<Container_Grid>({0, 0, 0}, ItemType::Bean_red, 0.1f, "");
    c->DefaultMaxAmount = 10;
    c->CellsCount = {2, 3, 2};
    Place(c);
    Frames(1);
    EXPECT_EQ(log.Count("'Factory' has no guid"), 1);
    EXPECT_EQ(c->StackSize(), 0);
    c->PutItem(beanTmpl->Create(c->transform(), {}));
    LevelLoad::OnSaveData.Raise();
    EXPECT_EQ(Prefs::All().size(), 1u);  // only the key this test wrote itself
}

// ---- slot layouts ----------------------------------------------------------------------

TEST_F(ContainerTest, GridCellsTurnWithTheContainersRotation) {
    auto* c = MakeStation<Container_Grid>({0, 0, 0});
    c->DefaultMaxAmount = 4;
    c->CellsCount = {2, 1, 2};
    c->Size = {1, 1, 1};
    c->RotationEuler = {0, 90, 0};
    Place(c);
    EXPECT_EQ(c->MaxAmount, 4);
    EXPECT_VEC_NEAR(c->Getpos(), Vec3(-0.5f, 0, -0.5f));  // cell (0.5, 0, -0.5) turned a quarter right
    c->PutItem(beanTmpl->Create(c->transform(), {}));
    EXPECT_VEC_NEAR(c->Getpos(), Vec3(-0.5f, 0, -1.5f));  // cell (1.5, 0, -0.5)
}

TEST_F(ContainerTest, LayerDisksShowFromTheItemPlacedAtEachLayersFirstIndex) {
    auto* c = MakeStation<Container_Grid_Layer>({0, 0, 0});
    c->DefaultMaxAmount = 12;
    c->CellsCount = {2, 3, 2};
    c->ColumnCount = 4;
    for (int i = 0; i < 3; ++i) {
        GameObject* disk = GameObject::CreateDetached("Disk" + std::to_string(i));
        disk->transform()->SetParent(c->transform(), false);
        disk->SetActive(false);
        c->TotalDisks.push_back(disk);
    }
    Place(c);
    auto shown = [&] {
        std::string s;
        for (auto& d : c->TotalDisks) s += d->ActiveSelf() ? '#' : '.';
        return s;
    };
    struct Step {
        int placed;  // items placed so far, the last one at index placed - 1
        const char* disks;
    } steps[] = {{1, "..."}, {2, "#.."}, {4, "#.."}, {5, "##."}, {8, "##."}, {9, "###"}};
    int placed = 0;
    for (const auto& s : steps) {
        while (placed < s.placed) {
            c->PutItem(beanTmpl->Create(c->transform(), {}));
            ++placed;
        }
        EXPECT_EQ(shown(), s.disks) << "after placing " << s.placed;
    }
    // Taking out counts the new size.
    struct Take {
        int left;
        const char* disks;
    } takes[] = {{8, "###"}, {7, "##."}, {4, "##."}, {3, "#.."}, {0, "..."}};
    for (const auto& t : takes) {
        while (c->StackSize() > t.left) c->GetItem();
        EXPECT_EQ(shown(), t.disks) << "with " << t.left << " left";
    }
}

class PlacedSlotsTest : public ContainerTest {
protected:
    Container_PreDefiend* Shelf(int defaultMax, int places) {
        auto* c = MakeStation<Container_PreDefiend>({0, 0, 0}, ItemType::Cup);
        c->DefaultMax = defaultMax;
        for (int i = 0; i < places; ++i) {
            GameObject* p = GameObject::CreateDetached("Place" + std::to_string(i));
            p->transform()->SetParent(c->transform(), false);
            p->transform()->SetLocalPosition({0.5f * float(i), 1, 0});
            c->CupPlaces.push_back(p->transform());
        }
        Place(c);
        Frames(1);
        return c;
    }
    static Vec3 Slot(int i) { return {0.5f * float(i), 1, 0}; }
};

TEST_F(PlacedSlotsTest, SlotsAreTakenOldestFirstAndTakingAnItemOutFreesItsSlot) {
    Container_PreDefiend* c = Shelf(3, 4);
    EXPECT_EQ(c->FreeSpaces.size(), 3u);
    EXPECT_EQ(c->CounterText(), "0/3");
    auto put = [&] {
        Item* cup = cupTmpl->Create(c->transform(), {5, 0, 0});
        c->PutItem(cup);
        return cup;
    };
    std::vector<Item*> cups;
    for (int i = 0; i < 3; ++i) cups.push_back(put());
    EXPECT_FALSE(c->HasSpace());
    Frames(13);
    for (int i = 0; i < 3; ++i) EXPECT_VEC_NEAR(cups[size_t(i)]->transform()->LocalPosition(), Slot(i));
    EXPECT_EQ(c->CounterText(), "3/3");
    EXPECT_TRUE(c->EmptyWarning->ActiveSelf());  // this layout only writes its label text

    // The top cup was the last one in: its slot is the one that comes free, and the next cup
    // lands there.
    EXPECT_EQ(c->GetItem(), cups[2]);
    EXPECT_TRUE(c->HasSpace());
    EXPECT_EQ(c->CounterText(), "2/3");
    Item* refill = put();
    Frames(13);
    EXPECT_VEC_NEAR(refill->transform()->LocalPosition(), Slot(2));
    EXPECT_EQ(c->CounterText(), "3/3");

    // Emptied and filled again, many times over its size: the shelf never runs out of room.
    for (int round = 0; round < 3; ++round) {
        while (c->HasItem()) c->GetItem()->gameObject()->SetActive(false);
        EXPECT_EQ(c->FreeSpaces.size(), 3u) << "round " << round;
        for (int i = 0; i < 3; ++i) put();
        EXPECT_FALSE(c->HasSpace());
    }
    Frames(13);
    EXPECT_EQ(c->CounterText(), "3/3");

    c->GetItem();
    c->SetMaxAmount(4);  // the fourth place opens, after the slot that came free
    ASSERT_EQ(c->FreeSpaces.size(), 2u);
    EXPECT_VEC_NEAR(c->FreeSpaces.back(), Slot(3));
    EXPECT_EQ(c->CounterText(), "2/4");
    c->SetMaxAmount(2);  // lowering removes nothing
    EXPECT_EQ(c->FreeSpaces.size(), 2u);
}

TEST_F(PlacedSlotsTest, TheTransferStopsWhenThePlacesRunOut) {
    Container_PreDefiend* c = Shelf(3, 3);
    StationCarrier* w = MakeCarrier({0, 0, 0});
    Load(w, cupTmpl, 4);
    ASSERT_EQ(w->ItemCount(ItemType::Cup), 4);
    Log::Capture log;
    w->CallDepleteCallBack(true);
    Frames(120);
    EXPECT_EQ(c->StackSize(), 3);
    EXPECT_EQ(w->ItemCount(ItemType::Cup), 1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PlacedSlotsTest, ASavedCountLargerThanThePlacesRestoresWhatFits) {
    Prefs::SetInt(std::string(kFactoryGuid) + "_Container_Cup", 5);
    Log::Capture log;
    Container_PreDefiend* c = Shelf(3, 3);
    EXPECT_EQ(c->StackSize(), 3);
    EXPECT_EQ(log.Count("only 3 of 5 saved items fit"), 1);
    EXPECT_EQ(c->CounterText(), "3/3");
}

}  // namespace
