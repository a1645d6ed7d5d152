#include "customers/DriveThrough.h"

#include <algorithm>

#include "customers/Customer.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"
#include "spending/UpgradeArea.h"
#include "stations/Container.h"

namespace {
// Seconds after the last cup landed (or a pull ended) before the window looks again.
constexpr float kCheckDelay = 0.5f;
}  // namespace

REGISTER_COMPONENT(DriveThrough)
void DriveThrough::Reflect(TypeBuilder<DriveThrough>& t) {
    t.Field("CupContainer", &DriveThrough::CupContainer);
    t.Method("CheckCustomer", &DriveThrough::CheckCustomer).Method("JustUnlocked", &DriveThrough::JustUnlocked);
    t.Validate([](DriveThrough& d, ReadContext& ctx) {
        const std::string who = spend_checks::Who(d);
        const Container* shelf = d.CupContainer.Get();
        if (!shelf)
            ctx.Problem(who + "needs CupContainer, the shelf the cars' cups are taken from");
        else if (shelf->Type != ItemType::Cup)
            ctx.Problem(who + "its CupContainer '" + shelf->Name() + "' holds " + EnumName(shelf->Type) + ", not Cup");
    });
}

void DriveThrough::Awake() { Instance = this; }

void DriveThrough::Start() {
    gameObject()->SetActive(true);
    if (Container* shelf = CupContainer.Get()) shelf->OnItemContain.Add(this, &DriveThrough::GotItem);
}

void DriveThrough::Unlock(bool Active) { gameObject()->SetActive(Active); }

void DriveThrough::JustUnlocked() { gameObject()->SetActive(true); }

void DriveThrough::AddCustomer(Customer* car) {
    if (!car) return;
    // A car registering again keeps its place in the line.
    if (std::find(ArrivedCustomers.begin(), ArrivedCustomers.end(), car) == ArrivedCustomers.end())
        ArrivedCustomers.push_back(car);
    if (!CurrentCustomer) CurrentCustomer = car;
    const Ref<Customer> paying(car);
    car->OnCustomerConsume.Clear();
    car->OnCustomerConsume.Add(Delegate<>::Bind(this, [this, paying] { Paid(paying.Get()); }));
    CheckCustomer();
}

void DriveThrough::CheckCustomer() {
    Customer* car = CurrentCustomer.Get();
    Container* shelf = CupContainer.Get();
    if (!car || IsDepleting || !shelf || shelf->ItemCount(ItemType::Cup) < 1) return;
    UpgradeArea* area = car->BuyArea.Get();
    // Its order is complete (it pays now) or it has none: nothing to load.
    if (!area || !area->gameObject()->ActiveInHierarchy()) return;
    IsDepleting = true;
    area->ManualDepletion(shelf, Delegate<>(this, &DriveThrough::PullEnded));
}

void DriveThrough::PullEnded() {
    IsDepleting = false;
    // Cups that landed during the pull found it running: look again.
    CancelInvoke("CheckCustomer");
    Invoke("CheckCustomer", kCheckDelay);
}

void DriveThrough::GotItem() {
    CancelInvoke("CheckCustomer");
    Invoke("CheckCustomer", kCheckDelay);
}

void DriveThrough::Paid(Customer* car) {
    ArrivedCustomers.EraseIf([car](const Ref<Customer>& c) { return !c || c.Get() == car; });
    // Only the car being served frees the window; another one leaving changes nothing here.
    if (CurrentCustomer && CurrentCustomer.Get() != car) return;
    IsDepleting = false;
    CancelInvoke("CheckCustomer");
    CurrentCustomer = ArrivedCustomers.empty() ? nullptr : ArrivedCustomers.front().Get();
    CheckCustomer();
}
