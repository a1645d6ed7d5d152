/*
 * Steers a car along its road, stops it at the window and sends it on once it has paid. GoToPoint
 * stores the target and clears HasOrdered, which makes Update measure the distance and look ahead
 * each frame. On arrival Update sets the flag again, opens the buy area and reports the car to the
 * DriveThrough. Finished then frees the window and restarts the follower, whose end-of-path event
 * calls PathFinished to switch the car off.
 */
#include "customers/Customer_Car.h"

#include "PathingSystem/PathFollower.h"
#include "customers/CarSpawner.h"
#include "customers/CashStack.h"
#include "customers/CustomerPoint.h"
#include "customers/DriveThrough.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "spending/SpendChecks.h"

REGISTER_COMPONENT(Customer_Car)
void Customer_Car::Reflect(TypeBuilder<Customer_Car>& t) {
    t.Field("StopDistance", &Customer_Car::StopDistance)
        .Field("CarSafeDistance", &Customer_Car::CarSafeDistance)
        .Field("BlockLayer", &Customer_Car::BlockLayer);
    t.Method("PathFinished", &Customer_Car::PathFinished);
    t.Validate([](Customer_Car& car, ReadContext& ctx) {
        const std::string who = spend_checks::Who(car);
        if (!car.GetComponent<PathingSystem::PathFollower>())
            ctx.Problem(who + "needs a PathFollower on its own object: it drives the road");
        if (!(car.StopDistance > 0))
            ctx.Problem(who + "StopDistance must be above 0, is " + Customer::Number(car.StopDistance));
        if (!(car.CarSafeDistance > 0))
            ctx.Problem(who + "CarSafeDistance must be above 0, is " + Customer::Number(car.CarSafeDistance));
        // Returns early because an empty mask contains no layer: the collider check below would
        // only add a second message for the same cause.
        if (car.BlockLayer.Empty()) {
            ctx.Problem(who + "BlockLayer is empty: the car would never see the car ahead of it");
            return;
        }
        // The cars ahead are copies of this one: it must be something the ray can see.
        bool seen = false;
        for (Collider* col : car.gameObject()->GetComponentsInChildren<Collider>(true))
            seen = seen || (!col->isTrigger && car.BlockLayer.Contains(col->gameObject()->Layer()));
        if (!seen)
            ctx.Problem(who + "has no solid Collider on a layer of its BlockLayer: cars behind it would drive into it");
    });
}

void Customer_Car::Awake() { ObjectInitiated(); }

void Customer_Car::ObjectInitiated() {
    // The pool and the car's own creation both come here: the follower's event is joined once.
    if (initiated_) return;
    initiated_ = true;
    Follower = GetComponent<PathingSystem::PathFollower>();
    if (PathingSystem::PathFollower* f = Follower.Get()) f->OnPathFinish.Add(this, &Customer_Car::PathFinished);
    // Keeps Update idle on a fresh car, whose TargetPos means nothing until GoToPoint sets it.
    HasOrdered = true;
}

void Customer_Car::StartMove() {
    if (PathingSystem::PathFollower* f = Follower.Get()) f->Move(true);
}

void Customer_Car::GoToPoint(CustomerPoint* point, CashStack* pile) {
    TargetStack = pile;
    // The position is copied, so a point that moves afterwards is not followed.
    if (point) TargetPos = point->transform()->Position();
    HasOrdered = false;
    if (PathingSystem::PathFollower* f = Follower.Get()) f->Move(true);
}

void Customer_Car::Update() {
    if (HasOrdered) return;
    PathingSystem::PathFollower* follower = Follower.Get();
    if (!follower) return;
    const Vec3 at = transform()->Position();
    // Tested before the ray, so a car that has reached the window orders even with another car
    // close ahead.
    if (Vec3::Distance(at, TargetPos) < StopDistance) {
        follower->Move(false);
        // Set on the first frame within range, so the buy area is armed and the car reported only
        // once per visit.
        HasOrdered = true;
        ActivateBuyArea();
        if (DriveThrough* window = DriveThrough::Instance.Get())
            window->AddCustomer(this);
        else
            Log::Error(Who() + ": at the window, but the scene has no DriveThrough; nobody serves it");
        return;
    }
    // The length counts from the car's origin, not its bumper: with 3.5 and a front 2 m ahead of
    // the origin, the gap left is about 1.5 m.
    const bool blocked =
        Physics::Raycast(at + Vec3::Up() * kRayHeight, transform()->Forward(), CarSafeDistance, BlockLayer.value, false)
            .has_value();
    // Decided afresh each frame, so a blocked car starts again by itself when the ray is clear.
    follower->Move(!blocked);
}

// HasOrdered is still true here, so Update does not look ahead and cannot stop the car as it
// leaves.
void Customer_Car::Finished() {
    ReleasePlace();
    if (PathingSystem::PathFollower* f = Follower.Get()) f->Move(true);
    if (CarSpawner* spawner = CarSpawner::Instance.Get()) spawner->RemoveFromWaitList(this);
}

void Customer_Car::PathFinished() {
    if (PathingSystem::PathFollower* f = Follower.Get()) {
        f->ResetData();
        f->Move(false);
    }
    HasOrdered = false;
    // Switched off last, after the follower is reset and stopped. The subscription made in
    // ObjectInitiated stays, so the car's next trip ends here too.
    gameObject()->SetActive(false);
}
