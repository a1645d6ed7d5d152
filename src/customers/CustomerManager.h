#pragma once
// Pairs customers with seats, first come first served: customers without a seat and seats
// without a customer queue in arrival order, and every addition to either queue pairs off
// the heads if it can. A seat comes back the moment its customer has paid (while that one
// only starts to walk away) and goes at once to the customer who has waited longest.
// Seated customers still waiting for their order are listed in WaitingCustomers, which
// serving workers pick from.
//
//   {"type": "CustomerManager", "CustomerExit": {"ref": "shop_exit"}}
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"
#include "platform/core/RingQueue.h"

class Customer;
class CustomerPoint;
class Customer_Person;

class CustomerManager : public Behaviour {
    COFFEE_COMPONENT(CustomerManager, Behaviour)

    /// The manager of the scene, set when it is created.
    static inline Ref<CustomerManager> Instance;

    Ref<Transform> CustomerExit;                         ///< where leaving customers walk to
    RingQueue<Ref<Customer>> CustomerQueue;             ///< customers without a seat, oldest first
    RingQueue<Ref<CustomerPoint>> FreeSeats;            ///< seats without a customer, oldest first
    std::vector<Ref<Customer_Person>> WaitingCustomers;  ///< seated, order not complete, in the order they sat
    Event<> OnCustomerHungry;                            ///< raised each time a customer joins WaitingCustomers

    int PeopleInWait() const { return int(CustomerQueue.size()); }

    void AddCustomer(Customer* customer);
    void AddSeat(CustomerPoint* seat);
    // Sends the oldest waiting customer to the oldest free seat; the seat comes back when
    // that customer has paid.
    void GiveSeatToCustomer();
    Transform* GetCustomerExit() const { return CustomerExit.Get(); }
    // A customer sat down and waits for its order (`requeue` has no effect).
    void AddToWaitQueue(Customer_Person* customer, bool requeue);
    void ForceRemoveWaitQueue(Customer_Person* customer);
    bool HasCustomer() const { return !WaitingCustomers.empty(); }
    // A waiting customer drawn at random; nothing (and an error line) when none waits.
    Customer_Person* GetCustomer();
    // A customer sent back to its pool before its visit ended leaves every list.
    void RemoveCustomer(Customer* customer);

    void Awake() override;
};
