// Carriers: capacity counted on flights, layouts per carry slot, taking items out with
// and without re-packing, emptying a type, the deplete callback list, and complaints about
// what level data got wrong.
#include "ItemFixtures.h"
#include "platform/core/Log.h"

// The fixtures header is shared by several test files, so the type is registered in this one only.
// Level data in ItemCatalogueTest.cpp refers to it by this name.
REGISTER_COMPONENT(TestCarrier)
void TestCarrier::Reflect(TypeBuilder<TestCarrier>&) {}

namespace {

// A layout that counts what the carrier asks of it.
class CountingLayout : public CarryData {
    COFFEE_COMPONENT(CountingLayout, CarryData)
    int inits = 0;
    // Mutable because GetPos is const and still has to count.
    mutable int positions = 0;
    Vec3 GetPos(int index) const override {
        ++positions;
        return {float(index), 0, 0};
    }
    void Init() override { ++inits; }
};
REGISTER_COMPONENT(CountingLayout)
void CountingLayout::Reflect(TypeBuilder<CountingLayout>&) {}

// Stands in for a container or spend area: logs every start/stop it receives.
class Area : public Behaviour {
    COFFEE_COMPONENT(Area, Behaviour)
    std::vector<std::string>* log = nullptr;
    bool removeSelf = false;
    // Logs the object's name with "+" for a start and "-" for a stop. The entry is written before
    // the optional removal, so an area that takes itself off the list still shows up for that
    // call.
    void StartDepletion(IItemContainer* holder, bool Deplete) {
        log->push_back(Name() + (Deplete ? "+" : "-"));
        if (removeSelf) holder->RemoveFromDepleteCallBack(DepleteCallBack(this, &Area::StartDepletion));
    }
    // Builds a new value on each call. Removal still finds the entry, because callbacks are
    // matched by their object and method and not by identity.
    DepleteCallBack Callback() { return DepleteCallBack(this, &Area::StartDepletion); }
};
REGISTER_COMPONENT(Area)
void Area::Reflect(TypeBuilder<Area>&) {}

// Fixture with three templates: two kinds of bean that share the back slot and a cup for the hand
// slot. This lets tests mix kinds within one slot as well as fill the slots independently.
class CarrierTest : public ItemsTest {
protected:
    Item* beanTmpl = nullptr;
    Item* brownTmpl = nullptr;
    Item* cupTmpl = nullptr;
    // Parent of every fresh item. An item that a carrier refused is recognised by still hanging
    // here.
    GameObject* ground = nullptr;
    void SetUp() override {
        ItemsTest::SetUp();
        beanTmpl = MakeTemplate(TemplateSpec{});
        TemplateSpec brown;
        brown.name = "Bean_brown";
        brown.type = ItemType::Bean_brown;
        brownTmpl = MakeTemplate(brown);
        TemplateSpec cup;
        cup.name = "Cup";
        cup.type = ItemType::Cup;
        cup.carry = ItemCarryType::Hand;
        cupTmpl = MakeTemplate(cup);
        ground = GameObject::Create("Ground");
    }
    Item* Bean() { return beanTmpl->Create(ground->transform(), {3, 0, 0}); }
    Item* Brown() { return brownTmpl->Create(ground->transform(), {3, 0, 0}); }
    Item* Cup() { return cupTmpl->Create(ground->transform(), {3, 0, 0}); }
};

// Stacks and lists exist before anything is picked, so HasItemType is true for an empty stack
// while HasItem is false. The sizes are one stack for each of the four kinds and one list for each
// of the two slots.
TEST_F(CarrierTest, InitiationMakesAStackForEveryTypeAndAListForEverySlot) {
    TestCarrier* c = MakeCarrier();
    EXPECT_EQ(c->Items.size(), 4u);
    EXPECT_EQ(c->CarriedItems.size(), 2u);
    for (ItemType t : EnumValues<ItemType>()) {
        EXPECT_TRUE(c->HasItemType(t));
        EXPECT_FALSE(c->HasItem(t));
    }
    EXPECT_EQ(Layout(c, ItemCarryType::Back)->capacity, 5);
    EXPECT_EQ(Layout(c, ItemCarryType::Hand)->capacity, 4);
    // Until now level 0 applied, with 5 on the back; level 1 raises the back slot to 8.
    c->SetCapacityLevel(ItemCarryType::Back, 1);
    EXPECT_EQ(Layout(c, ItemCarryType::Back)->capacity, 8);
    EXPECT_EQ(c->BasePos(), c->transform()->Position());
}

// An item enters its slot's list when it is picked but its type's stack only when it lands.
// Capacity is checked against the list, otherwise a carrier could overfill while items are in the
// air.
TEST_F(CarrierTest, CapacityCountsItemsStillInFlight) {
    TestCarrier* c = MakeCarrier({5});
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(c->PickItem(Bean())) << i;
    EXPECT_EQ(c->ItemCount(ItemType::Bean_red), 0);  // all still flying
    EXPECT_TRUE(c->HasCarryType(ItemCarryType::Back));
    Item* sixth = Bean();
    EXPECT_FALSE(c->PickItem(sixth));
    EXPECT_EQ(sixth->transform()->Parent(), ground->transform());  // left alone
    EXPECT_FALSE(sixth->CurrentGo.IsRunning());
    // Cups go to their own slot, which still has room.
    EXPECT_TRUE(c->PickItem(Cup()));
    // Enough frames for every flight to land, after which the stacks agree with the lists.
    Frames(13);
    EXPECT_EQ(c->ItemCount(ItemType::Bean_red), 5);
    EXPECT_EQ(c->ItemCount(ItemType::Cup), 1);
}

// The same bean touched twice in one step, by one carrier's two volumes or by two carriers:
// it is counted once, by whoever touched it first, and nobody keeps a slot for it.
TEST_F(CarrierTest, AnItemAlreadyFlyingToAHolderIsNotPickedAgain) {
    TestCarrier* a = MakeCarrier();
    TestCarrier* b = MakeCarrier();
    Item* bean = Bean();
    EXPECT_TRUE(a->PickItem(bean));
    // A second attempt fails even for the carrier the bean is already flying to. If it succeeded,
    // the slot list would hold the bean twice and lose a place of its capacity.
    EXPECT_FALSE(a->PickItem(bean));
    EXPECT_FALSE(b->PickItem(bean));
    Item* cup = Cup();
    EXPECT_TRUE(b->PickItem(cup));
    EXPECT_FALSE(a->PickItem(cup));
    Frames(13);
    EXPECT_EQ(a->ItemCount(ItemType::Bean_red), 1);
    // One entry after three attempts, so the refused ones added nothing.
    EXPECT_EQ(a->CarriedItems[ItemCarryType::Back].size(), 1u);
    EXPECT_FALSE(a->HasCarryType(ItemCarryType::Hand));
    EXPECT_EQ(b->ItemCount(ItemType::Cup), 1);
    EXPECT_FALSE(b->HasCarryType(ItemCarryType::Back));
    // Handed on, the cup leaves no trace on its last holder.
    EXPECT_EQ(b->GetItem(ItemType::Cup), cup);
    EXPECT_FALSE(b->HasCarryType(ItemCarryType::Hand));
    // Landed, an item can be picked from its holder's hands by the next one.
    EXPECT_TRUE(a->PickItem(cup));
    Frames(13);
    EXPECT_EQ(a->ItemCount(ItemType::Cup), 1);
}

TEST_F(CarrierTest, PickedItemsFlyToTheNextSlotOfTheirLayout) {
    TestCarrier* c = MakeCarrier();
    CarryData* back = Layout(c, ItemCarryType::Back);
    std::vector<Item*> beans;
    for (int i = 0; i < 4; ++i) {
        beans.push_back(Bean());
        c->PickItem(beans.back());
    }
    Frames(13);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(beans[size_t(i)]->transform()->Parent(), back->transform());
        // The target index is the item's place in the slot's list at pick time: the first bean
        // gets index 0, the fourth index 3, even though all four fly at once.
        EXPECT_VEC_NEAR(beans[size_t(i)]->transform()->LocalPosition(), back->GetPos(i));
    }
    // The most recently arrived one is handed out first.
    EXPECT_EQ(c->GetItem(ItemType::Bean_red), beans[3]);
    EXPECT_EQ(c->ItemCount(ItemType::Bean_red), 3);
    EXPECT_EQ(c->CarriedItems[ItemCarryType::Back].size(), 3u);
}

TEST_F(CarrierTest, ASecondLayoutForACarryTypeIsNeverInitialisedOrUsed) {
    GameObject* go = GameObject::Create("Carrier");
    auto* c = go->AddComponent<TestCarrier>();
    auto* first = GameObject::Create("First", go->transform())->AddComponent<CountingLayout>();
    auto* second = GameObject::Create("Second", go->transform())->AddComponent<CountingLayout>();
    first->CapacityLevels = second->CapacityLevels = {3};
    c->RawCarryDatas = {first, second};
    // Called by hand because the layouts have to be linked first; initiation reads RawCarryDatas
    // to decide which layout serves which slot.
    c->ObjectInitiated();
    c->SetCapacityLevel(ItemCarryType::Back, 0);
    c->PickItem(Bean());
    c->PickItem(Bean());
    EXPECT_EQ(first->inits, 1);
    EXPECT_EQ(second->inits, 0);
    EXPECT_EQ(second->positions, 0);
    // Still 0 although its CapacityLevels hold a 3, because the capacity level was applied to the
    // first layout only.
    EXPECT_EQ(second->capacity, 0);
    EXPECT_GT(first->positions, 0);
    EXPECT_EQ(c->CarryDatas.at(ItemCarryType::Back).Get(), first);
}

// Picks red, brown, red at indices 0, 1, 2 and takes out the brown one. With sorting, the last red
// moves down from index 2 to 1; without it, it stays at 2 and leaves a gap.
TEST_F(CarrierTest, TakingTheMiddleBeanRepacksOnlyWithSort) {
    for (bool sort : {true, false}) {
        SCOPED_TRACE(sort);
        TestCarrier* c = MakeCarrier({6}, {4}, sort);
        CarryData* back = Layout(c, ItemCarryType::Back);
        Item* red1 = Bean();
        Item* brown = Brown();
        Item* red2 = Bean();
        for (Item* i : {red1, brown, red2}) c->PickItem(i);
        Frames(13);
        EXPECT_EQ(c->GetItem(ItemType::Bean_brown), brown);
        EXPECT_VEC_NEAR(red1->transform()->LocalPosition(), back->GetPos(0));
        EXPECT_VEC_NEAR(red2->transform()->LocalPosition(), back->GetPos(sort ? 1 : 2));
        // The next bean goes to index 2 either way: capacity and positions count the list.
        Item* next = Bean();
        // Two items remain in the list, so the new one gets index 2. Without sorting that is the
        // place the second red still occupies, so both end up at the same position.
        c->PickItem(next);
        Frames(13);
        EXPECT_VEC_NEAR(next->transform()->LocalPosition(), back->GetPos(2));
    }
}

TEST_F(CarrierTest, ForceEmptyReturnsEveryCupToItsPool) {
    TestCarrier* c = MakeCarrier();
    std::vector<Item*> cups;
    for (int i = 0; i < 3; ++i) {
        cups.push_back(Cup());
        c->PickItem(cups.back());
    }
    c->PickItem(Bean());
    Frames(13);
    // Empties only the requested kind; the bean in the other slot has to survive.
    c->ForceEmptyItemType(ItemType::Cup);
    EXPECT_EQ(c->ItemCount(ItemType::Cup), 0);
    EXPECT_FALSE(c->HasCarryType(ItemCarryType::Hand));
    EXPECT_EQ(c->ItemCount(ItemType::Bean_red), 1);
    for (Item* cup : cups) EXPECT_FALSE(cup->gameObject()->ActiveSelf());
    // The three cups came from this pool and are all queued again at once. Only the move under the
    // pool's object waits for the next frame.
    EXPECT_EQ(Pool::GetPool(cupTmpl)->objects.size(), 3u);
    Frames(1);
    for (Item* cup : cups) EXPECT_EQ(cup->transform()->Parent(), Pool::GetPool(cupTmpl)->transform());
}

TEST_F(CarrierTest, DisksShowOnePerStartedRing) {
    TestCarrier* c = MakeCarrier({9});
    // The cast relies on MakeCarrier building the back slot as a column layout.
    auto* back = static_cast<CarryData_Column*>(Layout(c, ItemCarryType::Back));
    auto shown = [&] {
        std::string s;
        for (auto& d : back->TotalDisks) s += d->ActiveSelf() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(shown(), "000");  // hidden from the start
    struct Case {
        int count;
        // One disk for every three items, rounded up: 4 items start a second ring and show "110",
        // 7 start a third. 12 items would need four rings, but there are only three disks, so it
        // stays at "111".
        const char* disks;
    } cases[] = {{0, "000"}, {1, "100"}, {3, "100"}, {4, "110"}, {6, "110"}, {7, "111"}, {12, "111"}};
    for (const Case& k : cases) {
        back->UpdateGraphics(k.count);
        EXPECT_EQ(shown(), k.disks) << k.count;
    }
    // Picking and handing out keep them in step with the slot's list.
    back->UpdateGraphics(0);
    for (int i = 0; i < 4; ++i) c->PickItem(Bean());
    // Checked before the beans land: the disks follow the list, which already counts four.
    EXPECT_EQ(shown(), "110");
    Frames(13);
    c->GetItem(ItemType::Bean_red);
    EXPECT_EQ(shown(), "100");
}

TEST_F(CarrierTest, DepleteCallbacksRunInOrderWithPriorityFirst) {
    TestCarrier* c = MakeCarrier();
    std::vector<std::string> log;
    // Makes a named area that writes to the common log; the name is what appears in the entries.
    auto area = [&](const char* name) {
        auto* a = GameObject::Create(name)->AddComponent<Area>();
        a->log = &log;
        return a;
    };
    Area* a = area("A");
    Area* b = area("B");
    Area* vip = area("V");
    c->AddForDepleteCallBack(a->Callback(), false);
    c->AddForDepleteCallBack(b->Callback(), false);
    c->AddForDepleteCallBack(a->Callback(), false);  // twice is allowed
    // A priority callback goes to the front of the list, so V runs first although it was added
    // last.
    c->AddForDepleteCallBack(vip->Callback(), true);
    c->CallDepleteCallBack(true);
    EXPECT_EQ(log, (std::vector<std::string>{"V+", "A+", "B+", "A+"}));

    log.clear();
    // The list was V, A, B, A. Dropping the first A and then B leaves V, A, and the order of the
    // rest is kept.
    c->RemoveFromDepleteCallBack(a->Callback());  // the first occurrence only
    c->RemoveFromDepleteCallBack(DepleteCallBack(b, &Area::StartDepletion));
    c->RemoveFromDepleteCallBack(b->Callback());  // gone already: nothing happens
    c->CallDepleteCallBack(false);
    EXPECT_EQ(log, (std::vector<std::string>{"V-", "A-"}));

    log.clear();
    // The callback stays on the list after its object is gone, so the call has to notice that and
    // pass over it.
    GameObject::DestroyImmediate(vip->gameObject());  // a destroyed area is skipped
    c->CallDepleteCallBack(true);
    EXPECT_EQ(log, (std::vector<std::string>{"A+"}));
}

TEST_F(CarrierTest, ACallbackRemovingItselfShiftsTheNextOneToTheFollowingCall) {
    TestCarrier* c = MakeCarrier();
    std::vector<std::string> log;
    std::vector<Area*> areas;
    for (const char* n : {"A", "B", "C"}) {
        areas.push_back(GameObject::Create(n)->AddComponent<Area>());
        areas.back()->log = &log;
        c->AddForDepleteCallBack(areas.back()->Callback(), false);
    }
    // A sits at index 0 and removes itself while running, so the list becomes B, C. The walk goes
    // on with index 1, which is now C. The next call starts at index 0 again and reaches B.
    areas[0]->removeSelf = true;
    c->CallDepleteCallBack(true);
    // The list is walked by index: B moved into A's place and is passed over this time.
    EXPECT_EQ(log, (std::vector<std::string>{"A+", "C+"}));
    log.clear();
    c->CallDepleteCallBack(false);
    EXPECT_EQ(log, (std::vector<std::string>{"B-", "C-"}));
}

TEST_F(CarrierTest, IsdepletingIsAPlainFlagOfTheCarrier) {
    TestCarrier* c = MakeCarrier();
    IItemContainer* holder = c;
    EXPECT_FALSE(holder->Isdepleting());
    // Set through the interface and read back from the carrier's own field, to show that both are
    // the same flag.
    holder->SetIsdepleting(true);
    EXPECT_TRUE(c->Deplete);
    EXPECT_TRUE(holder->AutoDeplete());
    EXPECT_FALSE(holder->IsPlayer());
}

TEST_F(CarrierTest, LevelDataMistakesLogOneErrorAndChangeNothing) {
    // The back slot gets a single capacity level, so level 0 is the only valid one and level 3
    // further down is out of range.
    TestCarrier* c = MakeCarrier({5});
    Log::Capture logs;
    EXPECT_EQ(c->GetItem(ItemType::Cup), nullptr);  // nothing there
    EXPECT_TRUE(logs.Contains("asked for a Cup but holds none"));
    EXPECT_TRUE(logs.Contains("Carrier"));

    logs.Clear();
    c->SetCapacityLevel(ItemCarryType::Back, 3);
    // The rejected level leaves the earlier capacity in force.
    EXPECT_EQ(Layout(c, ItemCarryType::Back)->capacity, 5);
    EXPECT_TRUE(logs.Contains("capacity level 3 is outside CapacityLevels"));

    // A carrier without a hand layout refuses cups, and says so once.
    GameObject* go = GameObject::Create("Backpacker");
    auto* onlyBack = go->AddComponent<TestCarrier>();
    // Borrows the first carrier's back layout and links nothing for the hands.
    onlyBack->RawCarryDatas = {Layout(c, ItemCarryType::Back)};
    onlyBack->ObjectInitiated();
    // Cleared after the initiation, so that only messages from the two requests below are counted.
    // PickItem and HasStoreSpace both run into the missing layout, yet one message is expected.
    logs.Clear();
    Item* cup = Cup();
    EXPECT_FALSE(onlyBack->PickItem(cup));
    EXPECT_FALSE(onlyBack->HasStoreSpace(ItemCarryType::Hand));
    EXPECT_EQ(logs.Count("no CarryData for carry type Hand"), 1);
    EXPECT_EQ(cup->transform()->Parent(), ground->transform());
}

}  // namespace
