// A walking customer's visit, headless on a small baked floor: it walks round the furniture
// to its seat, sits and orders, each delivered cup lowers the table's panel, it drinks with the
// display running, pays note by note onto its pile, walks out and goes back to its pool; a VIP
// tips on the way out. Sent back early, it hands its seat back once; with no way to its seat,
// it says so and goes back.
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
    EXPECT_LT(Flat(c->transform()->Position(), exitPoint->Position()), 0.3f);
    EXPECT_EQ(c->Returns, returns + 1);
    EXPECT_TRUE(World::FindObjectsOfType<Tip>().empty()) << "only a VIP tips";

    // The next customer drawn is the same copy, fresh for its visit.
    spawner->SpawnCustomer();
    EXPECT_TRUE(c->gameObject()->ActiveSelf());
    EXPECT_EQ(c->CurrentSeat.Get(), t.seats[0]);
    EXPECT_VEC_NEAR(Display(c), Vec2(0, 0.1f));
}

}  // namespace
