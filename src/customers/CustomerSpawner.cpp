/*
 * Runs a chain of timed checks that put new customers into the manager's queue. StartSpawn makes
 * the first customer and schedules CheckSpawn, which spawns or holds back and then schedules
 * itself again. SpawnCustomer rolls between the ordinary and the VIP template, using the count of
 * ordinary customers since the last VIP. The pace depends on TotalSeatCount, a static that seats
 * raise as they start. The validator rejects level data that could bring the interval down to
 * zero.
 */
#include "customers/CustomerSpawner.h"

#include <algorithm>

#include "customers/CustomerManager.h"
#include "customers/CustomerPoint.h"
#include "customers/Customer_Person.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"
#include "tutorial/Customer_Person_Tutorial.h"
#include "tutorial/TutorialManager.h"

namespace {
// While the queue is over its limit, checks come this many times as often.
constexpr float kFullQueueCheckShare = 3.0f;

// The highest chance the curve gives: it is read at whole customer counts from 0, and holds
// its last key's value beyond it.
float CurveTop(const Curve& curve) {
    // Reads whole counts only, because SpawnCustomer never asks for anything between them. The
    // loop runs one past the last key so that its held value is included: with the last key at 2.5
    // it reads 0, 1, 2 and 3, and 3 gives the value held beyond the key.
    float top = curve.Evaluate(0);
    float last = 0;
    for (const Keyframe& k : curve.Keys()) last = std::max(last, k.time);
    for (int n = 1; float(n) <= last + 1; ++n) top = std::max(top, curve.Evaluate(float(n)));
    return top;
}
}  // namespace

REGISTER_COMPONENT(CustomerSpawner)
void CustomerSpawner::Reflect(TypeBuilder<CustomerSpawner>& t) {
    t.Field("CustomerPrefab", &CustomerSpawner::CustomerPrefab)
        .Field("TutorialCustomer", &CustomerSpawner::TutorialCustomer)
        .Field("VIPPrefab", &CustomerSpawner::VIPPrefab)
        .Field("VIPChanceCurve", &CustomerSpawner::VIPChanceCurve)
        .Field("CustomerSpawnPoint", &CustomerSpawner::CustomerSpawnPoint)
        .Field("Manager", &CustomerSpawner::Manager)
        .Field("RateIncreasePerSeat", &CustomerSpawner::RateIncreasePerSeat)
        .Field("MaxPeopleInQueue", &CustomerSpawner::MaxPeopleInQueue)
        .Field("SpawnRate", &CustomerSpawner::SpawnRate);
    t.Method("StartSpawn", &CustomerSpawner::StartSpawn)
        .Method("CheckSpawn", &CustomerSpawner::CheckSpawn)
        .Method("SpawnCustomer", &CustomerSpawner::SpawnCustomer);
    t.Validate([](CustomerSpawner& s, ReadContext& ctx) {
        const std::string who = spend_checks::Who(s);
        if (!s.CustomerPrefab) ctx.Problem(who + "needs CustomerPrefab, the ordinary customer's template");
        if (s.CustomerPrefab)
            Customer::CheckNote(*s.CustomerPrefab,
                                who + "CustomerPrefab " + spend_checks::Named(s.CustomerPrefab.Get()) + ": ", ctx);
        if (s.VIPPrefab)
            Customer::CheckNote(*s.VIPPrefab, who + "VIPPrefab " + spend_checks::Named(s.VIPPrefab.Get()) + ": ", ctx);
        const float top = CurveTop(s.VIPChanceCurve);
        if (top > 0 && !s.VIPPrefab)
            ctx.Problem(who + "needs VIPPrefab: VIPChanceCurve reaches " + Customer::Number(top) + " percent");
        if (!s.CustomerSpawnPoint) ctx.Problem(who + "needs CustomerSpawnPoint, where customers appear");
        if (!s.Manager) ctx.Problem(who + "needs Manager, the CustomerManager that seats the customers");
        if (s.MaxPeopleInQueue < 0)
            ctx.Problem(who + "MaxPeopleInQueue must be 0 or more, is " + std::to_string(s.MaxPeopleInQueue));
        if (s.RateIncreasePerSeat < 0)
            ctx.Problem(who + "RateIncreasePerSeat must be 0 or more seconds, is " +
                        Customer::Number(s.RateIncreasePerSeat));
        if (s.SpawnRate.x > s.SpawnRate.y)
            ctx.Problem(who + "SpawnRate is (min, max): " + Customer::Number(s.SpawnRate.x) + " is above " +
                        Customer::Number(s.SpawnRate.y));
        // Counts every seat in the level file, bought or not, as the worst case; window points
        // never add to TotalSeatCount and are left out.
        int seats = 0;
        for (CustomerPoint* p : ctx.ComponentsInFile<CustomerPoint>()) seats += p->DriveThrough ? 0 : 1;
        // With every seat bought the interval must still be positive, or checks would run
        // every frame and the shop would flood.
        const float shortened = s.RateIncreasePerSeat * float(seats);
        // Equality is refused too, since it would allow a delay of 0. With SpawnRate min 8 and 0.5
        // per seat, 10 seats shorten by 5 and leave at least 3 seconds, while 16 seats shorten by
        // 8 and are reported.
        if (!(s.SpawnRate.x > shortened))
            ctx.Problem(who + "SpawnRate min " + Customer::Number(s.SpawnRate.x) +
                        " must be above RateIncreasePerSeat " + Customer::Number(s.RateIncreasePerSeat) +
                        " x the level's " + std::to_string(seats) + " seats = " + Customer::Number(shortened));
    });
}

void CustomerSpawner::Awake() {
    Instance = this;
    // A static outlives the scene, so the count of an earlier scene must be cleared before this
    // scene's seats add themselves in Start.
    TotalSeatCount = 0;
}

float CustomerSpawner::SpawnDelay() const {
    // With SpawnRate (8, 12), 0.5 per seat and 4 seats, the delay falls between 6 and 10 seconds.
    return Random::Range(SpawnRate.x, SpawnRate.y) - RateIncreasePerSeat * float(TotalSeatCount);
}

void CustomerSpawner::StartSpawn() {
    // A pending check means the flow is running; a second chain beside it would double the rate of
    // customers.
    if (IsInvoking("CheckSpawn")) return;
    Customer_Person* first = TutorialManager::IsInTutorial ? TutorialCustomer.Get() : nullptr;
    if (first && Manager) {
        first->gameObject()->SetActive(true);
        first->StartMove();
        first->ObjectInitiated();
        // Comes last because a free seat makes the manager call GoToPoint within this very call,
        // so the customer must already be active and set up.
        Manager->AddCustomer(first);
    } else {
        if (TutorialManager::IsInTutorial)
            Log::Error("'" + gameObject()->Path() +
                       "' (CustomerSpawner): the tutorial runs but TutorialCustomer is not set; "
                       "an ordinary customer comes first");
        SpawnCustomer();
    }
    Invoke("CheckSpawn", SpawnDelay());
}

void CustomerSpawner::CheckSpawn() {
    // The comparison is strict: with a limit of 3 a customer is still made while 3 wait, and
    // spawning pauses at 4.
    if (Manager && Manager->PeopleInWait() > MaxPeopleInQueue) {
        // Schedules before returning, or the chain would end here for good. A drawn delay of 9
        // seconds becomes 3, so a freed place is noticed soon.
        Invoke("CheckSpawn", SpawnDelay() / kFullQueueCheckShare);
        return;
    }
    SpawnCustomer();
    Invoke("CheckSpawn", SpawnDelay());
}

void CustomerSpawner::SpawnCustomer() {
    const int roll = Random::Range(0, 100);
    // Read before this customer is counted, so the first one after a VIP uses the curve's value at
    // 0.
    const float chance = VIPChanceCurve.Evaluate(float(NormalCustomerCount));
    Customer_Person* tmpl = nullptr;
    // The roll is 0 to 99, so a chance of 25 wins on 0 to 24, a chance of 0 never wins and 100
    // always does.
    if (chance > float(roll)) {
        Log::Info("VIP Incoming");
        NormalCustomerCount = 0;
        tmpl = VIPPrefab.Get();
    } else {
        tmpl = CustomerPrefab.Get();
        ++NormalCustomerCount;
    }
    CustomerManager* manager = Manager.Get();
    if (!tmpl || !manager || !CustomerSpawnPoint) {
        Log::Error("'" + gameObject()->Path() + "' (CustomerSpawner): needs " +
                   (!tmpl      ? std::string("the customer template")
                    : !manager ? "Manager"
                               : "CustomerSpawnPoint") +
                   "; no customer is made");
        return;
    }
    // Create may return nothing; then nobody is queued, and the next scheduled check tries again.
    if (Customer* customer = tmpl->Create(CustomerSpawnPoint.Get(), Vec3::Zero())) manager->AddCustomer(customer);
}
