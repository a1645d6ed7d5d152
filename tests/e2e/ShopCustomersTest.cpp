// The people who pay, end to end on the real level and store with the automatic player on
// the scripted pointer: once the first table is bought a customer walks in, sits, is served
// the cups of its order, drinks, pays onto its seat's pile, leaves and goes back to its pool,
// and the pile's money reaches the wallet; once the drive-through is bought a car drives up
// to the window, is served from the cup shelf, pays onto the window's pile and drives on; a
// VIP's tip is picked up and paid into the wallet.
#include <algorithm>
#include <map>

#include "ShopFixture.h"
#include "customers/CarSpawner.h"
#include "customers/CashStack.h"
#include "customers/CustomerManager.h"
#include "customers/CustomerPoint.h"
#include "customers/Customer_Car.h"
#include "customers/Customer_Person.h"
#include "customers/DriveThrough.h"
#include "customers/Tip.h"

namespace {

// Adds up every rise of the wallet.
class Earnings : public Behaviour {
public:
    int last = 0;
    int earned = 0;
    void Changed() {
        const int now = UIManager::Instance ? UIManager::Instance->CoinAmount : 0;
        if (now > last) earned += now - last;
        last = now;
    }
};

// Watches the VIPs' tips from the first frame: how many were thrown, and how many were
// picked up (a tip goes back to its pool only when the player touches it).
class TipWatch : public Behaviour {
public:
    std::vector<Tip*> now, before;
    int thrown = 0, picked = 0, firstValue = 0;
    const int* earned = nullptr;  // the wallet's takings, noted when the first tip is picked up
    int earnedAtFirst = 0;
    std::map<Tip*, int> values;
    void LateUpdate() override {
        World::FindObjectsOfType(now);
        for (Tip* t : now)
            if (std::find(before.begin(), before.end(), t) == before.end()) ++thrown, values[t] = t->Value;
        for (Tip* t : before)
            if (std::find(now.begin(), now.end(), t) == now.end() && picked++ == 0) {
                firstValue = values[t];
                earnedAtFirst = earned ? *earned : 0;
            }
        before.swap(now);
    }
};

class ShopCustomersTest : public ShopFixture {
protected:
    Earnings* earnings = nullptr;

    void Watch() {
        earnings = GameObject::Create("Earnings")->AddComponent<Earnings>();
        earnings->last = Wallet();
        UIManager::OnCashUpdate.Add(earnings, &Earnings::Changed);
    }
    // Steps frame by frame until `done` holds, for at most `limit` seconds; the seconds taken or -1.
    template <class F>
    static float FrameUntil(F done, float limit) {
        for (int f = 0; f <= Seconds(limit); ++f) {
            if (done()) return float(f) * Engine::kHeadlessFrameTime;
            Frames(1);
        }
        return -1;
    }
};

TEST_F(ShopCustomersTest, ACustomerAndACarAreServedEndToEndAndTheirMoneyReachesTheWallet) {
    Launch(7);
    TipWatch* tips = GameObject::Create("TipWatch")->AddComponent<TipWatch>();
    CustomerManager* manager = CustomerManager::Instance.Get();
    ASSERT_NE(manager, nullptr);
    ASSERT_GE(Until([&] { return Area("Table1Area")->Closed; }, 60), 0);
    Watch();
    tips->earned = &earnings->earned;

    // The first customer to sit down.
    Ref<Customer_Person> customer;
    ASSERT_GE(FrameUntil([&] {
                  if (!manager->WaitingCustomers.empty()) customer = manager->WaitingCustomers.front();
                  return bool(customer);
              }, 60), 0)
        << "nobody sat down";
    CustomerPoint* seat = customer->CurrentSeat.Get();
    ASSERT_NE(seat, nullptr);
    CashStack* pile = seat->cashStack.Get();
    ASSERT_NE(pile, nullptr);
    EXPECT_LT(Vec3::Distance(customer->transform()->Position(), seat->SeatPos->Position()), 0.6f);
    const int price = customer->MoneyAmount;

    // Served: the order arrives cup by cup, the customer drinks, pays and walks away.
    bool paidOntoThePile = false;
    EXPECT_GE(FrameUntil([&] {
                  paidOntoThePile = paidOntoThePile || pile->NoteCount() > 0 || pile->IsDepleting();
                  return !customer->gameObject()->ActiveSelf();
              }, 120), 0)
        << "the customer never left";
    EXPECT_TRUE(paidOntoThePile);
    EXPECT_FALSE(customer->CurrentSeat);
    // Its money on the pile reaches the wallet.
    EXPECT_GE(Until([&] { return earnings->earned >= price; }, 60), 0);

    // The drive-through, once the shop can afford it.
    CashArea* dtArea = Area("DriveThroughArea");
    ASSERT_GE(FrameUntil([&] { return dtArea->Closed; }, 900), 0) << "the drive-through was never bought";
    DriveThrough* window = DriveThrough::Instance.Get();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->gameObject()->ActiveInHierarchy());
    // Bought two frames ago: the kiosk pops up out of the ground in a burst, as
    // every other unlock does, and has settled at its size a second later.
    Frames(2);
    Transform* kiosk = window->transform()->Find("Kiosk");
    Transform* burst = window->transform()->Find("Burst");
    ASSERT_TRUE(kiosk && burst);
    EXPECT_TRUE(burst->gameObject()->ActiveSelf()) << "no burst as the drive-through opened";
    EXPECT_LT(kiosk->LocalScale().x, 1.0f) << "the kiosk did not pop up";
    Frames(Seconds(1.5f));
    EXPECT_FALSE(burst->gameObject()->ActiveSelf());
    EXPECT_FLOAT_EQ(kiosk->LocalScale().x, 1.0f);
    Ref<Customer> car;
    ASSERT_GE(FrameUntil([&] {
                  if (!window->ArrivedCustomers.empty()) car = window->ArrivedCustomers.front();
                  return bool(car);
              }, 120), 0)
        << "no car came to the window";
    auto* driver = dynamic_cast<Customer_Car*>(car.Get());
    ASSERT_NE(driver, nullptr);
    const int carPrice = driver->MoneyAmount;
    const int before = earnings->earned;
    CashStack* windowPile = nullptr;
    for (CustomerPoint* p : World::FindObjectsOfType<CustomerPoint>())
        if (p->DriveThrough) windowPile = p->cashStack.Get();
    ASSERT_NE(windowPile, nullptr);
    bool carPaid = false;
    EXPECT_GE(FrameUntil([&] {
                  carPaid = carPaid || windowPile->NoteCount() > 0 || windowPile->IsDepleting();
                  return !driver->gameObject()->ActiveSelf();  // off the end of the road, back in its pool
              }, 240), 0)
        << "the car never drove on";
    EXPECT_TRUE(carPaid);
    const auto& waiting = CarSpawner::Instance->CarsInWait;
    EXPECT_EQ(std::count_if(waiting.begin(), waiting.end(), [&](const Ref<Customer_Car>& c) { return c.Get() == driver; }),
              0);
    EXPECT_GE(Until([&] { return earnings->earned - before >= carPrice; }, 120), 0);

    // A VIP leaves a tip in the air as it goes; the player picks it up and its value reaches
    // the wallet.
    ASSERT_GE(Until([&] { return tips->picked > 0; }, 900), 0)
        << (tips->thrown ? "a VIP's tip was never picked up" : "no VIP left a tip");
    EXPECT_GT(tips->firstValue, 0);
    EXPECT_GE(Until([&] { return earnings->earned - tips->earnedAtFirst >= tips->firstValue; }, 10), 0)
        << "the tip's money never reached the wallet";
}

}  // namespace
