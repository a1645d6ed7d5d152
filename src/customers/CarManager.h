#pragma once
// Sends cars on to the window no closer together in time than DTCoolDown, in arrival order;
// the first car after the scene starts goes at once.
//
//   {"type": "CarManager", "DTCoolDown": 4, "driveThrough": {"ref": "window"},
//    "DrivethroughPoint": {"ref": "window_point"}}

#include "platform/core/Behaviour.h"
#include "platform/core/RingQueue.h"

class Customer;
class CustomerPoint;
class DriveThrough;

class CarManager : public Behaviour {
    COFFEE_COMPONENT(CarManager, Behaviour)

    float DTCoolDown = 0;                  ///< seconds, >= 0: least time between two sends
    Ref<DriveThrough> driveThrough;        ///< level data; nothing reads it
    Ref<CustomerPoint> DrivethroughPoint;  ///< the window's stopping point (DriveThrough set); its pile takes the pay
    RingQueue<Ref<Customer>> DriveThroughQueue;  ///< cars held back by the cool-down
    float DrivethroughPreTime = 0;                ///< game time of the last send, or of the last send planned

    void AddDriveThrough(Customer* car);
    // Sends the oldest held-back car ("SendCustomer").
    void SendCustomer();

    void Awake() override;

private:
    void Send(Customer* car);
};
