/*
 * Keeps customers and seats in two queues and joins one of each whenever an addition makes a pair
 * possible. AddCustomer and AddSeat both lead into GiveSeatToCustomer, which takes the two heads,
 * sends the customer off and listens for its OnCustomerConsume. That event leads back into
 * AddSeat, so a seat circulates without anyone polling for it. WaitingCustomers is a separate
 * list, filled and emptied by its own calls, from which GetCustomer draws.
 */
#include "customers/CustomerManager.h"

#include <algorithm>

#include "customers/CustomerPoint.h"
#include "customers/Customer_Person.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"

REGISTER_COMPONENT(CustomerManager)
void CustomerManager::Reflect(TypeBuilder<CustomerManager>& t) {
    t.Field("CustomerExit", &CustomerManager::CustomerExit);
    t.Method("GiveSeatToCustomer", &CustomerManager::GiveSeatToCustomer);
    t.Validate([](CustomerManager& m, ReadContext& ctx) {
        if (!m.CustomerExit) ctx.Problem(spend_checks::Who(m) + "needs CustomerExit, where leaving customers walk to");
    });
}

// Empties all three lists, so anything added before this runs is lost; seats add themselves later,
// from their Start.
void CustomerManager::Awake() {
    Instance = this;
    CustomerQueue.clear();
    FreeSeats.clear();
    WaitingCustomers.clear();
}

namespace {
// Drops entries whose object is gone from the front of a queue.
template <class T>
void DropGone(RingQueue<Ref<T>>& queue) {
    while (!queue.empty() && !queue.front()) queue.pop_front();
}
}  // namespace

void CustomerManager::AddCustomer(Customer* customer) {
    if (!customer) return;
    CustomerQueue.push_back(customer);
    if (!FreeSeats.empty()) GiveSeatToCustomer();
}

void CustomerManager::AddSeat(CustomerPoint* seat) {
    if (!seat) return;
    FreeSeats.push_back(seat);
    if (!CustomerQueue.empty()) GiveSeatToCustomer();
}

void CustomerManager::GiveSeatToCustomer() {
    DropGone(CustomerQueue);
    DropGone(FreeSeats);
    if (CustomerQueue.empty() || FreeSeats.empty()) return;
    Customer* customer = CustomerQueue.front().Get();
    CustomerPoint* seat = FreeSeats.front().Get();
    // Both heads must be gone before GoToPoint: a customer that gives up at once re-enters AddSeat
    // and then this method, which would otherwise pair the same two again.
    CustomerQueue.pop_front();
    FreeSeats.pop_front();
    // Subscribed before the walk starts: a customer that cannot walk there hands the seat
    // back at once.
    const Ref<CustomerPoint> given(seat);
    // Holds a Ref rather than the raw pointer, so a seat destroyed during the visit is simply not
    // queued again.
    customer->OnCustomerConsume.Add(Delegate<>::Bind(this, [this, given] {
        if (CustomerPoint* back = given.Get()) AddSeat(back);
    }));
    customer->GoToPoint(seat, seat->cashStack.Get());
}

void CustomerManager::AddToWaitQueue(Customer_Person* customer, bool) {
    if (!customer) return;
    WaitingCustomers.push_back(customer);
    OnCustomerHungry.Raise();
}

void CustomerManager::ForceRemoveWaitQueue(Customer_Person* customer) {
    auto it = std::find(WaitingCustomers.begin(), WaitingCustomers.end(), customer);
    if (it != WaitingCustomers.end()) WaitingCustomers.erase(it);
}

Customer_Person* CustomerManager::GetCustomer() {
    // Entries whose object is gone are no one to serve.
    WaitingCustomers.erase(std::remove_if(WaitingCustomers.begin(), WaitingCustomers.end(),
                                          [](const Ref<Customer_Person>& c) { return !c; }),
                           WaitingCustomers.end());
    if (WaitingCustomers.empty()) {
        Log::Error("'" + gameObject()->Path() +
                   "' (CustomerManager): GetCustomer with nobody waiting; ask HasCustomer first");
        return nullptr;
    }
    // The upper bound is exclusive: with 3 waiting the index is 0, 1 or 2. The customer drawn
    // stays listed until ForceRemoveWaitQueue takes it out, so two calls can return the same one.
    return WaitingCustomers[size_t(Random::Range(0, int(WaitingCustomers.size())))].Get();
}

// Each search may find nothing, so this can be called at any stage of a visit. It raises no event
// and so returns no seat.
void CustomerManager::RemoveCustomer(Customer* customer) {
    if (!customer) return;
    auto queued = std::find(CustomerQueue.begin(), CustomerQueue.end(), customer);
    if (queued != CustomerQueue.end()) CustomerQueue.erase(queued);
    if (auto* person = dynamic_cast<Customer_Person*>(customer)) ForceRemoveWaitQueue(person);
}
