// The drive-through: cars sent to the window no closer together than the cool-down, queueing
// behind each other by their look-ahead, loaded from the cup shelf (again 0.5 s after a cup
// lands when the shelf ran dry), paying note by note, driving on and going back to their pool;
// the window serves the cars in the order they arrived; the spawner holds back while too many
// cars are unserved.
#include <algorithm>

#include "customers/ShopFixture.h"

namespace {

class DriveThroughTest : public ShopTest {
protected:
    static constexpr Vec3 kRoadStart{0, 0, -20};
    static constexpr Vec3 kWindow{0, 0, 4};  // 24 m along the road

    void SetUp() override {
        ShopTest::SetUp();
        Floor({0, 0, 0}, 30, 50);
        auto* road = GameObject::Create("Road")->AddComponent<PathingSystem::PathManager>();
        road->LevelPaths = {Road(kRoadStart, 40)};
    }
    static void Until(float t) {
        while (Time::GameTime() + 1e-4f < t) Frames(1);
    }
    static std::vector<Customer_Car*> Cars() { return World::FindObjectsOfType<Customer_Car>(); }
    static float Z(const Customer* c) { return c->transform()->Position().z; }
};

TEST_F(DriveThroughTest, CarsArrivingTogetherAreSentOneCoolDownApart) {
    Customer_Car* tmpl = MakeCarTemplate();
    Window w = MakeWindow(kWindow, 2.0f);
    Frames(1);
    const float t0 = Time::GameTime();
    std::vector<Customer_Car*> cars;
    for (int i = 0; i < 3; ++i) {
        auto* car = static_cast<Customer_Car*>(tmpl->Create(w.building->transform(), Vec3::Zero()));
        EXPECT_TRUE(car->HasOrdered) << "a new car does not watch until it is sent";
        cars.push_back(car);
    }
    for (Customer_Car* car : cars) w.queue->AddDriveThrough(car);
    std::vector<float> sent(3, -1);
    for (size_t i = 0; i < 3; ++i)
        if (!cars[i]->HasOrdered) sent[i] = 0;
    while (Time::GameTime() < t0 + 5) {
        Frames(1);
        for (size_t i = 0; i < 3; ++i)
            if (sent[i] < 0 && !cars[i]->HasOrdered) sent[i] = Time::GameTime() - t0;
    }
    EXPECT_EQ(sent[0], 0) << "the first car after the start goes at once";
    EXPECT_NEAR(sent[1], 2, 1.0f / 60);
    EXPECT_NEAR(sent[2], 4, 1.0f / 60);
    for (Customer_Car* car : cars) EXPECT_VEC_NEAR(car->TargetPos, kWindow);
}

TEST_F(DriveThroughTest, CarsQueueAreLoadedFromTheShelfPayAndDriveOn) {
    CarPlan plan;
    plan.order = {{ItemType::Cup, 2}};
    plan.money = 25;  // notes of 10, 10 and 5
    Window w = MakeWindow(kWindow, 2.0f, 4, MakeCarTemplate(plan), kRoadStart, 3, {6, 6});
    Stock(w.shelf, 1);
    Frames(1);  // the spawner starts: the first car, sent at once
    const float t0 = Time::GameTime();
    ASSERT_EQ(Cars().size(), 1u);
    Customer_Car* a = Cars()[0];
    EXPECT_EQ(w.cars->CarsInWait.size(), 1u);

    // A reaches the window, orders two and gets the one cup on the shelf.
    ASSERT_LT(FramesUntil([&] { return a->HasOrdered; }), 600);
    EXPECT_LT(Vec3::Distance(a->transform()->Position(), kWindow), plan.stop);
    EXPECT_FALSE(a->Follower->IsMoving());
    EXPECT_EQ(w.building->CurrentCustomer.Get(), a);
    ASSERT_TRUE(a->BuyArea->gameObject()->ActiveSelf());
    ASSERT_LT(FramesUntil([&] { return a->BuyArea->RequiredItems_dict[ItemType::Cup] == 1; }, 60), 60);
    EXPECT_EQ(w.shelf->StackSize(), 0);
    Frames(60);
    EXPECT_FALSE(w.building->IsDepleting) << "the pull ended with the shelf";

    // B comes along and stops behind A: A is within its look-ahead.
    Until(t0 + 6.1f);
    ASSERT_EQ(Cars().size(), 2u);
    Customer_Car* b = Cars()[0] == a ? Cars()[1] : Cars()[0];
    Until(t0 + 10.0f);
    EXPECT_FALSE(b->Follower->IsMoving());
    const float gap = Z(a) - Z(b);
    EXPECT_GT(gap, 1.5f + plan.safe - 0.15f);
    EXPECT_LT(gap, 1.5f + plan.safe + 0.15f);

    // A cup put on the shelf: 0.5 s after it lands the window looks again and it flies.
    Stock(w.shelf, 1);
    const float stocked = Time::GameTime();
    Until(stocked + 0.75f);
    EXPECT_EQ(w.shelf->StackSize(), 1) << "too early";
    Until(stocked + 0.85f);
    EXPECT_EQ(w.shelf->StackSize(), 0);
    // It lands, the order is complete; after ConsumeDuration the notes come a frame apart.
    std::vector<int> notes;
    const int before = w.pile->NoteCount();
    for (int frame = 0; frame < 60 && w.pile->NoteCount() < before + 3; ++frame) {
        const int n = w.pile->NoteCount();
        Frames(1);
        if (w.pile->NoteCount() > n) notes.push_back(frame);
    }
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[2] - notes[0], 2);
    EXPECT_EQ(w.pile->Amount(), 25);
    Frames(1);
    EXPECT_TRUE(a->Follower->IsMoving()) << "paid, it drives on";
    EXPECT_EQ(std::count(w.cars->CarsInWait.begin(), w.cars->CarsInWait.end(), a), 0);
    EXPECT_NE(w.building->CurrentCustomer.Get(), a);

    // B follows, and takes A's place at the window.
    ASSERT_LT(FramesUntil([&] { return b->HasOrdered; }, 300), 300);
    EXPECT_LT(Vec3::Distance(b->transform()->Position(), kWindow), plan.stop);
    EXPECT_EQ(w.building->CurrentCustomer.Get(), b);
    // A runs off the end of the road and goes back to its pool.
    const uint32_t returns = a->Returns;
    ASSERT_LT(FramesUntil([&] { return !a->gameObject()->ActiveSelf(); }, 300), 300);
    EXPECT_EQ(a->Returns, returns + 1);
    EXPECT_FALSE(a->HasOrdered) << "drawn again, it watches from the start";
}

TEST_F(DriveThroughTest, TheWindowServesCarsInTheOrderTheyArrived) {
    Customer_Car* tmpl = MakeCarTemplate();
    Window w = MakeWindow(kWindow, 2.0f);
    Frames(1);
    auto atWindow = [&](const char* name) {
        auto* car = static_cast<Customer_Car*>(tmpl->Create(w.building->transform(), Vec3::Zero()));
        car->gameObject()->SetName(name);
        car->Follower->Move(false);
        car->GoToPoint(w.point, w.pile);
        car->HasOrdered = true;  // stopped at the window, as a car that got there does
        car->ActivateBuyArea();
        w.building->AddCustomer(car);
        return car;
    };
    Customer_Car* first = atWindow("First");
    Customer_Car* second = atWindow("Second");
    EXPECT_EQ(w.building->CurrentCustomer.Get(), first) << "a later arrival does not push in";
    w.building->AddCustomer(first);  // told twice, it keeps its place
    EXPECT_EQ(w.building->ArrivedCustomers.size(), 2u);

    Stock(w.shelf, 4);
    Frames(90);
    EXPECT_FALSE(first->BuyArea->gameObject()->ActiveSelf()) << "served";
    EXPECT_EQ(second->BuyArea->RequiredItems_dict[ItemType::Cup], 2) << "nothing yet";
    // First pays: the window turns to second, which gets the rest.
    ASSERT_LT(FramesUntil([&] { return w.building->CurrentCustomer.Get() == second; }, 120), 120);
    ASSERT_LT(FramesUntil([&] { return !second->BuyArea->gameObject()->ActiveSelf(); }, 120), 120);
    EXPECT_EQ(w.shelf->StackSize(), 0);
    ASSERT_LT(FramesUntil([&] { return !w.building->CurrentCustomer; }, 120), 120);
    EXPECT_EQ(w.pile->Amount(), 50);
    EXPECT_TRUE(w.building->ArrivedCustomers.empty());
}

TEST_F(DriveThroughTest, TheSpawnerHoldsBackWhileMoreThanMaxCarsAreUnserved) {
    Window w = MakeWindow(kWindow, 2.0f, 4, MakeCarTemplate(), kRoadStart, 2, {6, 6});
    Frames(1);
    const float t0 = Time::GameTime();
    const struct {
        float at;
        size_t cars;
    } timeline[] = {{0, 1},
                    {6.1f, 2},
                    {12.1f, 3},   // two unserved still let a third come
                    {18.1f, 3}};  // three do not
    for (const auto& k : timeline) {
        Until(t0 + k.at);
        EXPECT_EQ(w.cars->CarsInWait.size(), k.cars) << "at +" << k.at << " s";
        EXPECT_EQ(Cars().size(), k.cars);
    }
    // The first car is served and pays: the next check, a third of an interval after the
    // last, lets the fourth come.
    Stock(w.shelf, 2);
    Until(t0 + 19.9f);
    EXPECT_EQ(w.cars->CarsInWait.size(), 2u);
    Until(t0 + 20.1f);
    EXPECT_EQ(w.cars->CarsInWait.size(), 3u);
}

}  // namespace
