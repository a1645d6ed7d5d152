#pragma once
// The drive-through window building: bought through a cash area, it serves the car at the
// window from its cup shelf (CupContainer), which the player and the drive-through worker
// stock. Cars that reach the window are served one at a time in the order they arrived; a
// pull that ran the shelf dry is taken up again 0.5 s after the next cup lands.
//
//   {"type": "DriveThrough", "CupContainer": {"ref": "window_shelf"}}

#include "platform/core/Behaviour.h"
#include "spending/ISpendable.h"
#include "spending/ITileItem.h"
#include "platform/core/RingQueue.h"

class Container;
class Customer;

class DriveThrough : public Behaviour, public ISpendable, public ITileItem {
    COFFEE_COMPONENT(DriveThrough, Behaviour)

    /// The window of the scene, set when it is created.
    static inline Ref<DriveThrough> Instance;

    Ref<Container> CupContainer;                 ///< the cup shelf the cars are served from
    Ref<Customer> CurrentCustomer;               ///< the car being served; empty when none
    bool IsDepleting = false;                    ///< a pull of cups into the car's buy area runs
    RingQueue<Ref<Customer>> ArrivedCustomers;  ///< cars at the window not yet paid, in arrival order

    // A car stopped at the window.
    void AddCustomer(Customer* car);
    // Starts a pull for the current car if none runs and a cup waits ("CheckCustomer").
    void CheckCustomer();
    // A cup landed on the shelf.
    void GotItem();

    void Unlock(bool Active) override;
    void JustUnlocked() override;
    void Upgrade(bool) override {}
    // The window is bought through its own cash area, never as part of a tile.
    void Activate(bool) override {}

    void Awake() override;
    void Start() override;

private:
    void PullEnded();
    void Paid(Customer* car);
};
