/*
 * Spaces cars out by sending one at once or by queueing it together with a delayed SendCustomer
 * call of its own. DrivethroughPreTime may lie in the future: it then marks the last slot already
 * given to a waiting car, and the next arrival is planned after it.
 */
#include "customers/CarManager.h"

#include "customers/CashStack.h"
#include "customers/Customer.h"
#include "customers/CustomerPoint.h"
#include "customers/DriveThrough.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"

REGISTER_COMPONENT(CarManager)
void CarManager::Reflect(TypeBuilder<CarManager>& t) {
    t.Field("DTCoolDown", &CarManager::DTCoolDown)
        .Field("driveThrough", &CarManager::driveThrough)
        .Field("DrivethroughPoint", &CarManager::DrivethroughPoint);
    t.Method("SendCustomer", &CarManager::SendCustomer);
    t.Validate([](CarManager& m, ReadContext& ctx) {
        const std::string who = spend_checks::Who(m);
        if (m.DTCoolDown < 0)
            ctx.Problem(who + "DTCoolDown must be 0 or more seconds, is " + Customer::Number(m.DTCoolDown));
        const CustomerPoint* point = m.DrivethroughPoint.Get();
        if (!point)
            ctx.Problem(who + "needs DrivethroughPoint, the CustomerPoint where cars stop at the window");
        else if (!point->DriveThrough)
            ctx.Problem(who + "its DrivethroughPoint '" + point->Name() +
                        "' is a seat: give it \"DriveThrough\": true, or it waits for walking customers");
    });
}

// The extra second matters because AddDriveThrough compares strictly: at time 0 with a cool-down
// of 4, the gap is 5, where a plain -4 would give 4 and hold the car back.
void CarManager::Awake() {
    // So the first car after the scene starts is sent at once.
    DrivethroughPreTime = -1 - DTCoolDown;
    DriveThroughQueue.clear();
}

void CarManager::AddDriveThrough(Customer* car) {
    if (!car) return;
    const float now = Time::GameTime();
    const float since = now - DrivethroughPreTime;
    if (since > DTCoolDown) {
        DrivethroughPreTime = now;
        Send(car);
        return;
    }
    // Each held-back car has its own send, so sends come exactly DTCoolDown apart.
    DriveThroughQueue.push_back(car);
    // With a cool-down of 4 and a send at 10, a car arriving at 11 waits 3 and goes at 14; one
    // arriving at 12 then has a gap of -2, waits 6 and goes at 18. The delay must be worked out
    // before the planned time moves on.
    Invoke("SendCustomer", DTCoolDown - since);
    DrivethroughPreTime += DTCoolDown;
}

void CarManager::SendCustomer() {
    // Entries whose car is gone are skipped, so the next live car takes the slot; a later call may
    // then find the queue empty and do nothing.
    while (!DriveThroughQueue.empty()) {
        Ref<Customer> next = DriveThroughQueue.front();
        DriveThroughQueue.pop_front();
        if (next) {
            Send(next.Get());
            return;
        }
    }
}

void CarManager::Send(Customer* car) {
    CustomerPoint* point = DrivethroughPoint.Get();
    if (!point) {
        Log::Error("'" + gameObject()->Path() +
                   "' (CarManager): no DrivethroughPoint; a car is not sent to the window");
        return;
    }
    car->GoToPoint(point, point->cashStack.Get());
}
