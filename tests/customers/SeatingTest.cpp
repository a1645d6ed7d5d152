// Seats and customers pair first come first served, a freed seat goes at once to the one who
// waited longest, the waiting list is drawn from in full, and tables count their customers'
// orders and pop their seats in when bought.
#include <set>

#include "customers/ShopFixture.h"
#include "platform/render/ParticleEffect.h"

namespace {

class SeatingTest : public ShopTest {
protected:
    Customer_Person* tmpl = nullptr;

    void SetUp() override {
        ShopTest::SetUp();
        Floor({0, 0, 0}, 30, 30);
        MakeFlow({0, 0, -6}, {-8, 0, -10});
        tmpl = MakeCustomerTemplate();
    }
    Customer_Person* Arrive() {
        auto* c = static_cast<Customer_Person*>(tmpl->Create(spawnPoint, Vec3::Zero()));
        manager->AddCustomer(c);
        return c;
    }
};

TEST_F(SeatingTest, FirstComeFirstServedAndAFreedSeatGoesAtOnceToTheLongestWaiting) {
    TableSet a = MakeTable({{-4, 0, 4}, 2, false});
    TableSet b = MakeTable({{4, 0, 4}, 1, false});
    Bake();
    Frames(1);
    ASSERT_EQ(manager->FreeSeats.size(), 3u);
    EXPECT_EQ(manager->FreeSeats[0].Get(), a.seats[0]);
    EXPECT_EQ(manager->FreeSeats[2].Get(), b.seats[0]);

    Customer_Person* c1 = Arrive();
    Customer_Person* c2 = Arrive();
    Customer_Person* c3 = Arrive();
    EXPECT_EQ(c1->CurrentSeat.Get(), a.seats[0]);
    EXPECT_EQ(c2->CurrentSeat.Get(), a.seats[1]);
    EXPECT_EQ(c3->CurrentSeat.Get(), b.seats[0]);
    EXPECT_EQ(c3->Pile(), b.piles[0]);
    EXPECT_TRUE(manager->FreeSeats.empty());
    Customer_Person* c4 = Arrive();
    Customer_Person* c5 = Arrive();
    EXPECT_EQ(c4->CurrentSeat.Get(), nullptr);
    EXPECT_EQ(manager->PeopleInWait(), 2);
    ASSERT_LT(FramesUntil([&] { return Seated(c1) && Seated(c2) && Seated(c3); }), 1200);

    // c2 has paid: its seat goes to c4, the longest waiting, while c2 only starts to leave.
    c2->Finished();
    EXPECT_EQ(c4->CurrentSeat.Get(), a.seats[1]);
    EXPECT_TRUE(c4->GoingToSeat);
    EXPECT_TRUE(c2->Walking());
    EXPECT_FALSE(c2->GoingToSeat);
    EXPECT_EQ(manager->PeopleInWait(), 1);
    // Then c1: its seat goes to c5.
    c1->Finished();
    EXPECT_EQ(c5->CurrentSeat.Get(), a.seats[0]);
    EXPECT_EQ(manager->PeopleInWait(), 0);
    // With nobody waiting, a freed seat queues; it is handed out before seats freed later.
    c3->Finished();
    ASSERT_LT(FramesUntil([&] { return Seated(c4); }), 1200);
    c4->Finished();
    ASSERT_EQ(manager->FreeSeats.size(), 2u);
    EXPECT_EQ(manager->FreeSeats[0].Get(), b.seats[0]);
    EXPECT_EQ(Arrive()->CurrentSeat.Get(), b.seats[0]);
    // A seat is never handed back twice: c2's visit is over.
    c2->Finished();
    EXPECT_EQ(manager->FreeSeats.size(), 1u);
}

TEST_F(SeatingTest, ServingWorkersDrawFromEverySeatedCustomerWaitingForItsOrder) {
    MakeTable({{0, 0, 4}, 3, false});
    Bake();
    Frames(1);
    Log::Capture log;
    EXPECT_FALSE(manager->HasCustomer());
    EXPECT_EQ(manager->GetCustomer(), nullptr);
    EXPECT_EQ(log.Count("GetCustomer with nobody waiting"), 1);

    std::vector<Customer_Person*> people{Arrive(), Arrive(), Arrive()};
    ASSERT_LT(FramesUntil([&] { return Seated(people[0]) && Seated(people[1]) && Seated(people[2]); }), 1200);
    EXPECT_TRUE(manager->HasCustomer());
    EXPECT_EQ(hungry, 3);
    std::set<Customer_Person*> drawn;
    for (int i = 0; i < 200; ++i) drawn.insert(manager->GetCustomer());
    EXPECT_EQ(drawn, std::set<Customer_Person*>(people.begin(), people.end())) << "the last one is drawn too";

    // A served customer leaves the list.
    people[1]->AutoFinish();
    ASSERT_EQ(manager->WaitingCustomers.size(), 2u);
    EXPECT_EQ(manager->WaitingCustomers[0].Get(), people[0]);
    EXPECT_EQ(manager->WaitingCustomers[1].Get(), people[2]);
}

TEST_F(SeatingTest, ATableCountsWhatItsCustomersStillWaitFor) {
    TableSet t = MakeTable({{0, 0, 4}, 2, false});
    Frames(1);
    EXPECT_FALSE(t.panel->gameObject()->ActiveSelf()) << "hidden until someone orders";
    const struct {
        const char* step;
        std::function<void()> act;
        const char* shown;
    } steps[] = {
        {"a customer orders 2",
         [&] {
             t.table->AddItems({{ItemType::Cup, 2}});
         },
         "2"},
        {"another orders 3",
         [&] {
             t.table->AddItems({{ItemType::Cup, 3}});
         },
         "5"},
        {"a cup arrives", [&] { t.table->RemoveItem(ItemType::Cup); }, "4"},
        {"three more",
         [&] {
             for (int i = 0; i < 3; ++i) t.table->RemoveItem(ItemType::Cup);
         },
         "1"},
        {"the last", [&] { t.table->RemoveItem(ItemType::Cup); }, "-"},
        {"one left owing 2",
         [&] {
             t.table->AddItems({{ItemType::Cup, 2}});
             t.table->TakeBack({{ItemType::Cup, 2}});
         },
         "-"},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(Shown(t), s.shown) << s.step;
    }
    EXPECT_EQ(t.cupTab->Icon_img->sprite.name, "icon_cup");
}

TEST_F(SeatingTest, ABoughtTablePlaysItsEffectsPopsItsSeatsInAndSeatsTheWaiting) {
    Load<AnimationClip>(R"({"name": "Chair_pop", "length": 0.2,
      "tracks": [{"path": "Chair", "scale": [[0, 0, 0, 0], [0.2, 1, 1, 1]]}]})");
    Load<AnimationClip>(R"({"name": "Table_pop", "length": 0.3})");
    TableSet t = MakeTable({{0, 0, 4}, 4, false});
    t.table->gameObject()->SetActive(false);  // not bought yet
    auto* tableClip = t.table->gameObject()->AddComponent<ClipPlayer>();
    tableClip->playAutomatically = false;
    tableClip->defaultClip = static_cast<AnimationClip*>(FindAsset("Table_pop"));
    t.table->Anim = tableClip;
    auto* burst = t.table->gameObject()->AddComponent<ParticleEffect>();
    burst->playOnEnable = false;
    t.table->UnlockPS = burst;
    std::vector<ClipPlayer*> chairs;
    for (CustomerPoint* seat : t.seats) {
        GameObject* chair = GameObject::Create("Chair");
        chair->transform()->SetParent(seat->transform(), false);
        chair->transform()->SetAsFirstSibling();
        auto* clip = seat->gameObject()->AddComponent<ClipPlayer>();
        clip->playAutomatically = false;
        clip->defaultClip = static_cast<AnimationClip*>(FindAsset("Chair_pop"));
        chairs.push_back(clip);
    }
    Bake();
    Frames(1);
    EXPECT_TRUE(manager->FreeSeats.empty());
    std::vector<Customer_Person*> waiting;
    for (int i = 0; i < 5; ++i) waiting.push_back(Arrive());

    t.table->JustUnlocked();
    EXPECT_TRUE(t.table->gameObject()->ActiveSelf());
    EXPECT_TRUE(tableClip->IsPlaying());
    EXPECT_TRUE(burst->IsPlaying());
    for (CustomerPoint* seat : t.seats) EXPECT_EQ(seat->transform()->GetChild(0)->LocalScale(), Vec3::Zero());
    // The seats start at the next frame, each offered to the longest waiting in turn.
    Frames(1);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(waiting[i]->CurrentSeat.Get(), t.seats[i]) << i;
    EXPECT_EQ(waiting[4]->CurrentSeat.Get(), nullptr);
    EXPECT_EQ(CustomerSpawner::TotalSeatCount, 4);
    // The chairs grow back one after another, 0.1 s apart.
    std::vector<int> grew(4, -1);
    for (int frame = 2; frame <= 30; ++frame) {
        Frames(1);
        for (size_t i = 0; i < 4; ++i)
            if (grew[i] < 0 && chairs[i]->IsPlaying()) grew[i] = frame;
    }
    EXPECT_EQ(grew, (std::vector<int>{6, 12, 18, 24}));

    // Hidden and shown again (a reload of its state), the seats do not register twice.
    t.table->Unlock(false);
    t.table->Unlock(true);
    Frames(2);
    EXPECT_EQ(CustomerSpawner::TotalSeatCount, 4);
    EXPECT_TRUE(manager->FreeSeats.empty());
}

}  // namespace
