// A walking customer's visit, headless on a small baked floor: it walks round the furniture
// to its seat, sits and orders, each delivered cup lowers the table's panel, it drinks with the
// display running, pays note by note onto its pile, walks out and goes back to its pool; a VIP
// tips on the way out. Sent back early, it hands its seat back once; with no way to its seat,
// it says so and goes back.
#include <algorithm>
#include "customers/ShopFixture.h"

namespace {

class CustomerCycleTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        Floor({0, 0, 0}, 24, 24);
    }
    static Vec2 Display(Customer_Person* c) { return c->Renderer->material()->GetTextureOffset("_EmissionTex"); }
};

TEST_F(CustomerCycleTest, AVisitFromTheDoorToThePoolOnARealNavigationMesh) {
    CustomerPlan plan;
    plan.order = {{ItemType::Cup, 2}};
    plan.money = 12;  // notes of 5, 5 and 2
    TableSet t = MakeTable({{0, 0, 4}, 1, true});
    MakeFlow({0, 0, 8}, {8, 0, 8});  // the door is north of the table: the walk goes round it
    spawner->CustomerPrefab = MakeCustomerTemplate(plan);
    Bake();
    Frames(1);
    ASSERT_EQ(manager->FreeSeats.size(), 1u);
    EXPECT_EQ(CustomerSpawner::TotalSeatCount, 1);
    EXPECT_EQ(Shown(t), "-");

    spawner->SpawnCustomer();
    auto people = World::FindObjectsOfType<Customer_Person>();
    ASSERT_EQ(people.size(), 1u);
    Customer_Person* c = people[0];
    EXPECT_TRUE(c->GoingToSeat);
    EXPECT_EQ(c->CurrentSeat.Get(), t.seats[0]);
    EXPECT_EQ(c->Pile(), t.piles[0]);
    EXPECT_TRUE(c->Anim->GetBool("IsRunning"));
    EXPECT_VEC_NEAR(Display(c), Vec2(0, 0.1f));  // the display starts at its lowest
    EXPECT_TRUE(manager->FreeSeats.empty());

    // The walk keeps clear of the table top and ends at the seat.
    const Vec3 seat = t.seats[0]->SeatPos->Position();
    float closest = 100;
    const int walked = FramesUntil([&] {
        const Vec3 p = c->transform()->Position();
        closest = std::min(closest, std::max(std::fabs(p.x) - 1.5f, std::fabs(p.z - 4) - 0.6f));
        return Seated(c);
    });
    ASSERT_TRUE(Seated(c)) << "still walking after " << walked << " frames";
    EXPECT_GT(closest, 0.2f) << "walked through the table";
    EXPECT_LT(Flat(c->transform()->Position(), seat), 0.2f);
    EXPECT_VEC_NEAR(c->Graphic->LocalPosition(), Vec3(0, 0.34f, 0));
    EXPECT_TRUE(c->Agent->isStopped());
    EXPECT_TRUE(c->BuyArea->gameObject()->ActiveSelf());
    EXPECT_EQ(c->BuyArea->RequiredItems_dict[ItemType::Cup], 2);
    EXPECT_EQ(Shown(t), "2");
    ASSERT_EQ(manager->WaitingCustomers.size(), 1u);
    EXPECT_EQ(manager->WaitingCustomers[0].Get(), c);
    EXPECT_EQ(hungry, 1);
    Frames(40);
    EXPECT_LT(Quat::Angle(c->transform()->Rotation(), t.seats[0]->SeatPos->Rotation()), 2.0f) << "faces the table";

    // Served one cup after the other.
    int served = 0;
    c->OnCustomerServiced.Add(Delegate<>::Bind(c, [&] { ++served; }));
    Server* server = MakeServer(c->transform()->Position() + Vec3{0.8f, 0, 0});
    GiveCups(server, 2);
    server->CallDepleteCallBack(true);
    ASSERT_LT(FramesUntil([&] { return Shown(t) == "1"; }, 120), 120);
    EXPECT_TRUE(c->BuyArea->gameObject()->ActiveSelf());
    ASSERT_LT(FramesUntil([&] { return !c->BuyArea->gameObject()->ActiveSelf(); }, 120), 120);
    EXPECT_EQ(Shown(t), "-");
    EXPECT_EQ(served, 1);
    EXPECT_TRUE(manager->WaitingCustomers.empty());
    ASSERT_NE(c->CurrentItem.Get(), nullptr);
    Item* drink = c->CurrentItem.Get();
    EXPECT_EQ(drink->Type, ItemType::Cup);
    EXPECT_EQ(drink->transform()->Parent(), c->BuyArea->ResourceCollectPoint.Get());
    EXPECT_TRUE(drink->gameObject()->ActiveSelf());

    // Drinking: the clip calls StartFill, and the display climbs toward its top.
    Frames(2);
    EXPECT_TRUE(c->Anim->IsInState(0, "Drink"));
    const float early = Display(c).y;
    Frames(30);
    const float later = Display(c).y;
    EXPECT_GT(later, early);
    EXPECT_GT(later, 0.1f);
    EXPECT_LT(later, 0.6f);

    // Notes of at most 5, one every 0.1 s, from ConsumeDuration on.
    CountingPile* pile = t.piles[0];
    std::vector<int> landed;
    int frame = 0, firstNote = -1;
    while (pile->NoteCount() < 3 && frame < 120) {
        const int before = pile->NoteCount();
        Frames(1);
        ++frame;
        if (pile->NoteCount() > before) {
            landed.push_back(frame);
            if (firstNote < 0) firstNote = frame;
        }
    }
    ASSERT_EQ(landed.size(), 3u);
    EXPECT_EQ(landed[1] - landed[0], 6);
    EXPECT_EQ(landed[2] - landed[1], 6);
    EXPECT_EQ(pile->Amount(), 12);
    EXPECT_EQ(pile->Cashes[0]->Value, 5);
    EXPECT_EQ(pile->Cashes[2]->Value, 2);
    EXPECT_NEAR(Display(c).y, 0.6f, 0.05f);  // just short of the top as the first note flies

    // 0.1 s after the last note the seat is free again and the customer heads out.
    EXPECT_TRUE(manager->FreeSeats.empty());
    Frames(6);
    EXPECT_EQ(manager->FreeSeats.size(), 1u);
    EXPECT_EQ(c->CurrentSeat.Get(), nullptr);
    EXPECT_TRUE(c->Walking());
    EXPECT_FALSE(c->GoingToSeat);
    EXPECT_VEC_NEAR(c->Graphic->LocalPosition(), Vec3::Zero());
    EXPECT_FALSE(drink->gameObject()->ActiveSelf()) << "the drink went back to its pool";
    EXPECT_EQ(c->CurrentItem.Get(), nullptr);

    const uint32_t returns = c->Returns;
    ASSERT_LT(FramesUntil([&] { return !c->gameObject()->ActiveSelf(); }), 1200);
    EXPECT_LT(Flat(c->transform()->Position(), exitPoint->Position()), 1.6f);  // gone within reach of the door
    EXPECT_EQ(c->Returns, returns + 1);
    EXPECT_TRUE(World::FindObjectsOfType<Tip>().empty()) << "only a VIP tips";

    // The next customer drawn is the same copy, fresh for its visit.
    spawner->SpawnCustomer();
    EXPECT_TRUE(c->gameObject()->ActiveSelf());
    EXPECT_EQ(c->CurrentSeat.Get(), t.seats[0]);
    EXPECT_VEC_NEAR(Display(c), Vec2(0, 0.1f));
}

TEST_F(CustomerCycleTest, AVipIsServedFirstSitsLowerAndTipsUnlessItIsOutOfTheDoorFirst) {
    const struct {
        const char* name;
        Vec3 exit;
        bool tips;
    } cases[] = {{"a long way out", {10, 0, -8}, true}, {"the door beside its seat", {1, 0, 2.5f}, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ResetEngine();
        ForgetSingletons();
        Pool::InitPool();
        surface = nullptr;
        Floor({0, 0, 0}, 24, 24);
        TableSet t = MakeTable({{0, 0, 4}, 1, false});
        MakeFlow({0, 0, -4}, k.exit);
        CustomerPlan plan;
        plan.vip = true;
        plan.order = {{ItemType::Cup, 3}};
        plan.money = 30;
        plan.consume = 0.5f;
        spawner->VIPPrefab = MakeCustomerTemplate(plan);
        spawner->VIPChanceCurve = Curve::Linear(0, 100, 1, 100);
        Bake();
        Frames(1);
        Log::Capture log;
        spawner->SpawnCustomer();
        EXPECT_EQ(log.Count("VIP Incoming"), 1);
        auto people = World::FindObjectsOfType<Customer_Person>();
        ASSERT_EQ(people.size(), 1u);
        Customer_Person* vip = people[0];
        EXPECT_TRUE(vip->BuyArea->Priority) << "servers take its order before others";
        ASSERT_LT(FramesUntil([&] { return Seated(vip); }), 1200);
        EXPECT_VEC_NEAR(vip->Graphic->LocalPosition(), Vec3(0, 0.18f, 0));
        EXPECT_EQ(Shown(t), "3");

        vip->AutoFinish();  // as if the three cups had arrived
        EXPECT_EQ(Shown(t), "-");
        ASSERT_LT(FramesUntil([&] { return !vip->CurrentSeat; }), 300);
        EXPECT_EQ(t.piles[0]->Amount(), 30);
        const Vec3 leftFrom = vip->transform()->Position();
        const uint32_t returns = vip->Returns;
        Frames(150);  // past the longest tip delay
        const auto tips = World::FindObjectsOfType<Tip>();
        if (k.tips) {
            ASSERT_EQ(tips.size(), 1u);
            EXPECT_EQ(tips[0]->Value, 50);
            EXPECT_LT(Flat(tips[0]->transform()->Position(), leftFrom), 4.0f);
            EXPECT_TRUE(vip->gameObject()->ActiveSelf()) << "still on its way out";
        } else {
            EXPECT_TRUE(tips.empty()) << "its tip was still pending when it reached the door";
            EXPECT_EQ(vip->Returns, returns + 1);
        }
    }
}

// A whole table leaving at once walks to the same door; the crowd keeps them apart there,
// and every one of them is gone all the same.
TEST_F(CustomerCycleTest, ATableLeavingTogetherIsAllGoneThroughTheOneDoor) {
    MakeTable({{0, 0, 4}, 4, false});
    MakeFlow({0, 0, -4}, {8, 0, -8});
    Customer_Person* tmpl = MakeCustomerTemplate(CustomerPlan{});
    Bake();
    Frames(1);
    std::vector<Customer_Person*> guests;
    for (int i = 0; i < 4; ++i) {
        auto* c = static_cast<Customer_Person*>(tmpl->Create(spawnPoint, Vec3::Zero()));
        manager->AddCustomer(c);
        guests.push_back(c);
    }
    ASSERT_LT(FramesUntil([&] { return std::all_of(guests.begin(), guests.end(), [&](auto* c) { return Seated(c); }); }),
              1800);
    for (Customer_Person* c : guests) c->AutoFinish();
    ASSERT_LT(FramesUntil([&] { return std::all_of(guests.begin(), guests.end(), [](auto* c) { return c->Walking(); }); },
                          600),
              600);
    const int gone = FramesUntil(
        [&] { return std::none_of(guests.begin(), guests.end(), [](auto* c) { return c->gameObject()->ActiveSelf(); }); },
        1800);
    EXPECT_LT(gone, 1800) << "someone is still standing at the door";

    // The jam itself: eight leaving from all round the door at once.
    guests.clear();
    for (int i = 0; i < 8; ++i) {
        auto* c = static_cast<Customer_Person*>(tmpl->Create(spawnPoint, Vec3::Zero()));
        const float a = float(i) * 6.2831853f / 8;
        c->Agent->Warp(exitPoint->Position() + Vec3{std::cos(a), 0, std::sin(a)} * 1.2f);
        c->Finished();
        guests.push_back(c);
    }
    const int out = FramesUntil(
        [&] { return std::none_of(guests.begin(), guests.end(), [](auto* c) { return c->gameObject()->ActiveSelf(); }); },
        1800);
    EXPECT_LT(out, 1800) << "someone is still standing at the door";
}

TEST_F(CustomerCycleTest, SentBackEarlyACustomerHandsItsSeatBackOnceAndLeavesEveryList) {
    TableSet t = MakeTable({{0, 0, 4}, 2, false});
    MakeFlow({0, 0, -4}, {8, 0, -8});
    CustomerPlan two;
    CustomerPlan three;
    three.name = "Thirsty";
    three.order = {{ItemType::Cup, 3}};
    Customer_Person* twoTmpl = MakeCustomerTemplate(two);
    Customer_Person* threeTmpl = MakeCustomerTemplate(three);
    Bake();
    Frames(1);
    auto arrive = [&](Customer_Person* tmpl) {
        auto* c = static_cast<Customer_Person*>(tmpl->Create(spawnPoint, Vec3::Zero()));
        manager->AddCustomer(c);
        return c;
    };
    Customer_Person* a = arrive(twoTmpl);
    Customer_Person* b = arrive(threeTmpl);
    ASSERT_LT(FramesUntil([&] { return Seated(a) && Seated(b); }), 1200);
    EXPECT_EQ(Shown(t), "5");
    // West of A, out of reach of B's area.
    Server* server = MakeServer(a->transform()->Position() + Vec3{-1.0f, 0, 0}, 1);
    GiveCups(server, 1);
    server->CallDepleteCallBack(true);
    ASSERT_LT(FramesUntil([&] { return Shown(t) == "4"; }, 120), 120);
    GameObject::DestroyImmediate(server->gameObject());

    Customer_Person* waiting = arrive(twoTmpl);
    Customer_Person* queued = arrive(twoTmpl);
    EXPECT_EQ(manager->PeopleInWait(), 2);
    CustomerPoint* seatA = a->CurrentSeat.Get();

    // A still owes one cup: the table forgets it, the seat goes to the longest waiting.
    a->Recycle();
    EXPECT_FALSE(a->gameObject()->ActiveSelf());
    EXPECT_FALSE(a->BuyArea->gameObject()->ActiveSelf());
    EXPECT_EQ(Shown(t), "3");
    EXPECT_EQ(waiting->CurrentSeat.Get(), seatA);
    EXPECT_TRUE(waiting->GoingToSeat);
    EXPECT_TRUE(manager->FreeSeats.empty());
    ASSERT_EQ(manager->WaitingCustomers.size(), 1u);
    EXPECT_EQ(manager->WaitingCustomers[0].Get(), b);
    EXPECT_TRUE(a->OnCustomerConsume.Empty());

    // One still waiting for a seat just leaves the queue.
    queued->Recycle();
    EXPECT_EQ(manager->PeopleInWait(), 0);

    // B drinking: its drink goes, its seat comes back once, and its paying never ends it
    // again.
    b->AutoFinish();
    Frames(2);
    Item* drink = b->CurrentItem.Get();
    ASSERT_NE(drink, nullptr);
    b->Recycle();
    EXPECT_FALSE(drink->gameObject()->ActiveSelf());
    EXPECT_EQ(b->CurrentItem.Get(), nullptr);
    EXPECT_EQ(manager->FreeSeats.size(), 1u);
    Frames(180);
    EXPECT_EQ(manager->FreeSeats.size(), 1u);
    EXPECT_EQ(t.piles[1]->NoteCount(), 0) << "a customer sent back pays nothing more";
    EXPECT_EQ(Shown(t), "2") << "the one now at A's seat ordered two";
}

TEST_F(CustomerCycleTest, ACustomerWithNoWayToItsSeatSaysSoOnceAndGoesBackToItsPool) {
    Floor({0, 0, 22}, 5, 5);  // an island across a gap
    TableSet t = MakeTable({{0, 0, 23}, 1, false});
    MakeFlow({0, 0, -4}, {8, 0, -8});
    spawner->CustomerPrefab = MakeCustomerTemplate();
    Bake();
    Frames(1);
    Log::Capture log;
    spawner->SpawnCustomer();
    Customer_Person* c = World::FindObjectOfType<Customer_Person>();
    ASSERT_NE(c, nullptr);
    Frames(30);
    EXPECT_EQ(log.Count("no way to its seat"), 1) << (log.Lines().empty() ? "" : log.Lines().back().text);
    EXPECT_FALSE(c->gameObject()->ActiveSelf());
    EXPECT_EQ(manager->FreeSeats.size(), 1u) << "the seat is free again";
    EXPECT_EQ(manager->PeopleInWait(), 0);
    EXPECT_EQ(Shown(t), "-");
}

TEST_F(CustomerCycleTest, ADrinkThatWentBackToItsPoolIsNotTakenFromItsNewOwner) {
    TableSet t = MakeTable({{0, 0, 4}, 1, false});
    MakeFlow({0, 0, -4}, {8, 0, -8});
    spawner->CustomerPrefab = MakeCustomerTemplate();
    Bake();
    Frames(1);
    spawner->SpawnCustomer();
    Customer_Person* c = World::FindObjectOfType<Customer_Person>();
    ASSERT_LT(FramesUntil([&] { return Seated(c); }), 1200);
    c->AutoFinish();
    Item* drink = c->CurrentItem.Get();
    ASSERT_NE(drink, nullptr);
    // The drink is put away early (swept up with the other cups) and drawn again as a cup
    // for someone else.
    drink->gameObject()->SetActive(false);
    Frames(1);
    std::vector<Item*> drawn;
    for (int i = 0; i < 8 && std::find(drawn.begin(), drawn.end(), drink) == drawn.end(); ++i)
        drawn.push_back(cupTmpl->Create(exitPoint, Vec3::Zero()));
    ASSERT_NE(std::find(drawn.begin(), drawn.end(), drink), drawn.end());
    ASSERT_LT(FramesUntil([&] { return !c->CurrentSeat; }, 300), 300);  // paid and off
    EXPECT_TRUE(drink->gameObject()->ActiveSelf()) << "the cup now belongs to someone else";
    EXPECT_EQ(drink->transform()->Parent(), exitPoint);
    EXPECT_EQ(c->CurrentItem.Get(), nullptr);
    EXPECT_EQ(t.piles[0]->Amount(), 12);
}

}  // namespace
