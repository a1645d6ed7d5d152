#pragma once
// A car of the drive-through. It drives the road (its PathFollower), and once the window has
// sent for it, it watches ahead: it stops dead while another car is within CarSafeDistance in
// front of it and drives on when the way is clear, and it stops and orders when it comes
// within StopDistance of the window point. Served and paid, it drives on to the end of the
// road and goes back to its pool.
//
//   {"type": "Customer_Car", "Items": [{"Type": "Cup", "Count": 3}], "ConsumeDuration": 0.5,
//    "BuyArea": {"ref": "car_buy"}, "Cash_prefab": {"template": "CashNote"}, "MoneyAmount": 25,
//    "StopDistance": 1, "CarSafeDistance": 3.5, "BlockLayer": ["Car"]}
//
// The look-ahead is a ray 1 m above the car's origin along its forward axis, against the
// solid colliders on BlockLayer (trigger volumes are not obstacles): every car needs such a
// collider reaching that height. A car throws its notes on consecutive frames.
#include "customers/Customer.h"
#include "player/LayerMask.h"

namespace PathingSystem {
class PathFollower;
}

class Customer_Car : public Customer {
    COFFEE_COMPONENT(Customer_Car, Customer)

    float StopDistance = 0;     ///< metres: the car orders when closer than this to the window point, > 0
    float CarSafeDistance = 0;  ///< metres: length of the look-ahead ray, > 0
    LayerMask BlockLayer;       ///< layers that count as a car ahead
    Ref<PathingSystem::PathFollower> Follower;  ///< found on the car when initiated
    Vec3 TargetPos;                             ///< the window point, world; set when the car is sent
    bool HasOrdered = false;                    ///< true: not watching (not yet sent, at the window, or leaving)

    void Awake() override;
    void ObjectInitiated() override;
    void Update() override;

    void StartMove() override;
    void GoToPoint(CustomerPoint* point, CashStack* pile) override;
    void GotLastItem(ItemType) override {}
    // Paid: frees the window and drives on.
    void Finished() override;
    // The end of the road: back to the pool.
    void PathFinished();

    // Metres above the car's origin the look-ahead ray starts.
    static constexpr float kRayHeight = 1.0f;

private:
    bool initiated_ = false;
};
