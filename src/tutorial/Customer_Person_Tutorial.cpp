/*
 * Ties the customer's visit to a tutorial step. Targeting can come before it sits, while it sits
 * or after it was served, and CheckTutorialStart and served_ tell these cases apart. Seat raises a
 * start that had to wait, and the base class's OnCustomerServiced leads through Served to the
 * completion.
 */
#include "tutorial/Customer_Person_Tutorial.h"

#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"

REGISTER_COMPONENT(Customer_Person_Tutorial)
void Customer_Person_Tutorial::Reflect(TypeBuilder<Customer_Person_Tutorial>& t) {
    t.Field("StandPoint", &Customer_Person_Tutorial::StandPoint).Field("Size", &Customer_Person_Tutorial::Size);
    t.Validate([](Customer_Person_Tutorial& c, ReadContext& ctx) {
        const std::string who = spend_checks::Who(c);
        if (!c.StandPoint) ctx.Problem(who + "needs StandPoint, where the tutorial points the player to serve");
        if (c.Size.x < 0 || c.Size.y < 0) ctx.Problem(who + "Size must not be negative");
    });
}

Vec3 Customer_Person_Tutorial::BasePoint() const {
    return StandPoint ? StandPoint->Position() : transform()->Position();
}

void Customer_Person_Tutorial::StartMove() {
    Customer_Person::StartMove();
    // A new visit starts unserved; otherwise Seated() would stay false.
    served_ = false;
}

void Customer_Person_Tutorial::OnTutorialTargeted() {
    if (served_) {
        // The start goes first even here: the manager subscribes to the completion only while
        // handling it.
        OnTutorialStart.Raise();
        if (!OnTutorialComplete.Empty()) OnTutorialComplete.Raise();
        return;
    }
    const Delegate<> served(this, &Customer_Person_Tutorial::Served);
    // The Contains check keeps repeated targeting from adding Served twice.
    if (!OnCustomerServiced.Contains(served)) OnCustomerServiced.Add(served);
    // Waiting at the door for a seat is not sitting: the step would point at the entrance.
    if (Seated()) {
        CheckTutorialStart = false;
        OnTutorialStart.Raise();
    } else {
        CheckTutorialStart = true;
    }
}

void Customer_Person_Tutorial::Seat() {
    Customer_Person::Seat();
    if (!CheckTutorialStart) return;
    CheckTutorialStart = false;
    OnTutorialStart.Raise();
}

void Customer_Person_Tutorial::GotLastItem(ItemType type) {
    // Set ahead of the base call, so whatever that call sets off already finds Seated() false.
    served_ = true;
    Customer_Person::GotLastItem(type);
}

void Customer_Person_Tutorial::Served() {
    OnCustomerServiced.Remove(this, &Customer_Person_Tutorial::Served);
    if (!OnTutorialComplete.Empty()) OnTutorialComplete.Raise();
}
