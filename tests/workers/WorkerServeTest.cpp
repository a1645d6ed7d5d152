// A cup worker serving seated customers on a baked floor: going from one customer to the
// next with cups left, waiting while nobody waits, turns of one second, finishing on the
// first of its two events, where it stands, and the stopping distance it leaves behind.
#include <string>
#include <utility>
#include <vector>

#include "WorkerFixtures.h"

namespace {

class WorkerServeTest : public WorkerTest {
protected:
    CustomerManager* manager = nullptr;
    Item* instantCup = nullptr;
    Building machine;

    void SetUp() override {
        WorkerTest::SetUp();
        WalkableFloor();
        manager = Customers();
        machine = MakeBuilding(BuildingType::Factory_2, {10, 0, -10}, {10, 0, -8}, ItemType::Cup);
        instantCup = ItemTemplate("InstantCup", ItemType::Cup, ItemCarryType::Hand);
        instantCup->MoveDuration = 0;
    }
    // A cashier: fetch cups, serve customers (and, with `then`, one more task).
    Worker* Cashier(int cupsHeld, Vec3 at = {0, 0, -6}, std::vector<TaskPlan> extra = {}) {
        WorkerPlan plan;
        plan.item = ItemType::Cup;
        plan.capacity = {6};
        plan.canGetFruit = false;
        plan.tasks = {TaskPlan::FetchItems(1.0f), TaskPlan::ServeCustomers()};
        for (const TaskPlan& t : extra) plan.tasks.push_back(t);
        Worker* w = Hire(WorkerTemplate(plan), at);
        for (int i = 0; i < cupsHeld; ++i) w->PickItem(instantCup->Create(nullptr, at));
        return w;
    }
    static AITask_Deliver2Customer* Serving(Worker* w) {
        return dynamic_cast<AITask_Deliver2Customer*>(w->CurrentTask.Get());
    }
    static int Owed(Customer_Person* c) {
        const auto& wanted = c->BuyArea->RequiredItems_dict;
        auto it = wanted.find(ItemType::Cup);
        return it == wanted.end() ? 0 : it->second;
    }
};

TEST_F(WorkerServeTest, WithCupsLeftAfterACustomerItGoesStraightToTheNextAndWaitsWhileNobodyWaits) {
    Customer_Person* first = Seated(CustomerTemplate(1), manager, CustomerSeat({-4, 0, 4}));
    Worker* w = Cashier(3);
    Frames(1);
    ASSERT_NE(Serving(w), nullptr) << "three cups in hand: the fetch is skipped";
    EXPECT_EQ(Serving(w)->TargetCustomer.Get(), first);
    EXPECT_EQ(w->Agent()->stoppingDistance, 2.0f);

    ASSERT_TRUE(FramesUntil([&] { return !Waiting(manager, first); })) << "the first customer was never served";
    Frames(1);
    ASSERT_NE(Serving(w), nullptr) << "served, and cups left: fetch skipped, serving again";
    EXPECT_EQ(w->ItemCount(ItemType::Cup), 2);
    EXPECT_EQ(Serving(w)->TargetCustomer.Get(), nullptr);
    const Vec3 standing = w->transform()->Position();
    Frames(90);
    EXPECT_FALSE(Running(w));
    EXPECT_LE(Ground(w->transform()->Position(), standing), 0.05f) << "nobody waits: it stands still";

    Customer_Person* second = Seated(CustomerTemplate(2), manager, CustomerSeat({5, 0, 5}));
    EXPECT_EQ(Serving(w)->TargetCustomer.Get(), second) << "the next customer to sit is picked at once";
    EXPECT_TRUE(Running(w));
    ASSERT_TRUE(FramesUntil([&] { return w->CurrentTaskIndexs == 0; })) << "never ran out of cups";
    EXPECT_EQ(w->ItemCount(ItemType::Cup), 0);
    EXPECT_TRUE(FramesUntil([&] { return !Waiting(manager, second); })) << "the last cup in flight still lands";
}

TEST_F(WorkerServeTest, ItServesInTurnsOfOneSecondChoosingAgainAfterEach) {
    Customer_Person* slow = Seated(CustomerTemplate(5, 0.4f), manager, CustomerSeat({-3, 0, 4}));
    Worker* w = Cashier(5);
    std::vector<std::pair<double, bool>> requests;
    w->AddForDepleteCallBack(DepleteCallBack::Bind(nullptr, [&](IItemContainer*, bool start) {
                                 requests.push_back({Time::GameTimeExact(), start});
                             }),
                             false);
    Frames(1);
    ASSERT_TRUE(FramesUntil([&] { return requests.size() >= 6 || w->CurrentTaskIndexs == 0; }, 600));
    // start at arrival; stop when it chooses again 1 s later; start again straight away, it is
    // already there.
    ASSERT_GE(requests.size(), 5u);
    size_t i = 0;
    while (i < requests.size() && !requests[i].second) ++i;  // a stop before the first arrival
    for (; i + 1 < requests.size(); i += 2) {
        ASSERT_TRUE(requests[i].second);
        ASSERT_FALSE(requests[i + 1].second);
        EXPECT_NEAR(requests[i + 1].first - requests[i].first, 1.0, 2.5 / 60) << "turn " << i / 2;
    }
    EXPECT_LT(Owed(slow), 5) << "and it handed cups over meanwhile";
}

TEST_F(WorkerServeTest, OnlyTheCustomerChosenLastEndsTheTask) {
    MakeBuilding(BuildingType::DriveThrough, {6, 0, -6}, {6, 0, -3}, ItemType::Cup);
    Customer_Person* a = Seated(CustomerTemplate(4, 0.5f), manager, CustomerSeat({-4, 0, 4}));
    // After serving it takes what is left to the window, so a finished run shows as task 2.
    Worker* w = Cashier(5, {0, 0, -6}, {TaskPlan::DeliverTo(BuildingType::DriveThrough)});
    ASSERT_TRUE(FramesUntil([&] { return w->Agent()->isStopped() && Owed(a) < 4; }));
    Customer_Person* b = Seated(CustomerTemplate(4, 0.5f), manager, CustomerSeat({4, 0, 4}));
    manager->ForceRemoveWaitQueue(a);  // a is not to be chosen at the next turn
    ASSERT_TRUE(FramesUntil([&] { return Serving(w) && Serving(w)->TargetCustomer.Get() == b; }, 90));

    a->AutoFinish();  // somebody else completes a's order
    Frames(1);
    EXPECT_EQ(w->CurrentTaskIndexs, 1) << "a is no longer its customer: the serving goes on";
    ASSERT_NE(Serving(w), nullptr);
    EXPECT_EQ(Serving(w)->TargetCustomer.Get(), b);

    b->AutoFinish();
    Frames(1);
    EXPECT_EQ(w->CurrentTaskIndexs, 2) << "b's service ends the run";
    EXPECT_GT(w->ItemCount(ItemType::Cup), 0);
}

TEST_F(WorkerServeTest, ACustomerTheFloorDoesNotReachIsApproachedFromTwoMetresSouth) {
    Customer_Person* c = Seated(CustomerTemplate(1), manager, CustomerSeat({0, 0, 4}));
    c->transform()->SetPosition({0, 6, 4});  // lifted well away from any walkable floor
    Worker* w = Cashier(1);
    Frames(2);
    ASSERT_EQ(Serving(w)->TargetCustomer.Get(), c);
    EXPECT_LE(Ground(w->Agent()->destination(), {0, 0, 2}), 0.05f);
}

TEST_F(WorkerServeTest, ABuildingDeliveryAfterServingKeepsStoppingTwoMetresShort) {
    Seated(CustomerTemplate(1), manager, CustomerSeat({-4, 0, 4}));
    Building window = MakeBuilding(BuildingType::DriveThrough, {6, 0, 2}, {6, 0, 5}, ItemType::Cup);
    window.intake->gameObject()->SetActive(false);  // nothing takes the cups: it stays where it stopped
    Worker* w = Cashier(3, {0, 0, -6}, {TaskPlan::DeliverTo(BuildingType::DriveThrough)});
    ASSERT_TRUE(FramesUntil([&] { return w->CurrentTaskIndexs == 2 && w->Agent()->isStopped(); }));
    const float from = Ground(w->transform()->Position(), window.tag->DeliverPoint->Position());
    EXPECT_LT(from, 2.0f);
    EXPECT_GT(from, 1.0f) << "stopped at about 2 m, as the serving left it";
}

}  // namespace
