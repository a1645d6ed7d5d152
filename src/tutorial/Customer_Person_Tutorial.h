#pragma once
// The scripted first customer: placed in the level (switched off), sent by the customer
// spawner before any other while the tutorial runs. As a tutorial step ("serve the
// customer") it begins once the customer sits at its seat and is done when its order is
// complete.
//
//   {"type": "Customer_Person_Tutorial", ...the Customer_Person fields..., "MoneyAmount": 20,
//    "StandPoint": {"ref": "first_customer_stand"}, "Size": [2, 2]}
//
// StandPoint is where the player stands to serve; as a child of the customer it walks with
// it, and the marker follows.
#include "customers/Customer_Person.h"
#include "tutorial/ITutorialTarget.h"

class Customer_Person_Tutorial : public Customer_Person, public ITutorialTarget {
    COFFEE_COMPONENT(Customer_Person_Tutorial, Customer_Person)

    Ref<Transform> StandPoint;        ///< where the player stands to serve; the marker goes there
    Vec2 Size;                        ///< the marker's width and depth, metres
    bool CheckTutorialStart = false;  ///< targeted before it sat down: begin when it does

    Customer_Person_Tutorial() { initialPoolSize = 1; }

    // ---- ITutorialTarget
    Vec3 BasePoint() const override;
    Vec2 PointerAreaSize() const override { return Size; }
    // Begins at once if the customer sits at its seat, otherwise when it sits down; a
    // customer served already is done at once.
    void OnTutorialTargeted() override;
    void TutorialPrepare() override {}

    void StartMove() override;
    void Seat() override;
    void GotLastItem(ItemType type) override;

    // Sitting at its seat, waiting for its order.
    bool Seated() const { return CurrentSeat && !GoingToSeat && !IsMoving && !served_; }

private:
    void Served();
    bool served_ = false;  // the order was complete in this visit
};
